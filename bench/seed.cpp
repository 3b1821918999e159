/*
 * Fills the Main database with n generated subjects: a row each in IDE and Answer, and History
 * rows for those who are scored. For each subject the loop draws thirteen answers, sums them,
 * turns the total into a sentence with bandSentence and hands the scores to addHistory, which
 * writes one dated scoring. The values are bound by position, so the binding calls must follow the
 * column order of the three prepared statements. The Main database must be open before the call.
 */
#include "seed.h"

#include "bands.h"
#include "database.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

bool seedSubjects(int n, QString* error)
{
    using namespace darvel::store;
    const QStringList first{"علی", "مریم", "رضا", "سارا", "حسین", "زهرا", "محمد", "فاطمه", "نرگس", "امیر"};
    const QStringList last{"احمدی", "کریمی", "رضایی", "موسوی", "حسینی", "صالحی", "نوری", "کاظمی"};
    // The fixed seed gives the same subjects on every run. An added or moved draw changes all that
    // come after it.
    QRandomGenerator rng(1405);
    // One transaction for all rows: on SQLite each insert would otherwise be a commit of its own,
    // which is far slower. A failed row returns before the commit.
    Transaction t(Db::Main);
    QSqlQuery ide(database(Db::Main)), answer(database(Db::Main));
    ide.prepare(QString("INSERT INTO IDE (Code, FName, LName, Sen, Jens, Taahol, Tahsil, Date, Time, %1, Kol, comment) "
                        "VALUES (?, ?, ?, ?, ?, 'متأهل', 'کارشناسی', '1405/09/27', '10:00:00', ?, ?, ?)")
                    .arg(quoted(Db::Main, "Group")));
    // Named columns: on a server the table also has its key column.
    QStringList marks, answerColumns;
    // The loop below binds the code and then thirteen scores, so the columns must come in that
    // order and number fourteen.
    for (const QString& c : columns(Db::Main, "Answer")) {
        answerColumns << quoted(Db::Main, c);
        marks << "?";
    }
    answer.prepare("INSERT INTO Answer (" + answerColumns.join(',') + ") VALUES (" + marks.join(',') + ")");
    // Every scored subject has its scoring in the history, a tenth of them flagged; subject 1
    // has been scored fifty times, weekly, for the progress window.
    QSqlQuery history(database(Db::Main));
    QStringList historyItems, historyMarks;
    for (int item = 1; item <= 13; ++item) {
        historyItems << quoted(Db::Main, QString::number(item));
        historyMarks << "?";
    }
    history.prepare("INSERT INTO History (Code, Moment, SolarDate, SolarTime, " + historyItems.join(',')
                    + ", Total, Band, Flag, Latest) VALUES (?, ?, ?, '10:00:00', " + historyMarks.join(',')
                    + ", ?, ?, ?, ?)");
    auto addHistory = [&](const QString& code, int week, int weeks, const QVector<int>& scores, int total, bool flag) {
        const QDate day = QDate(2025, 1, 4).addDays(7 * week);
        history.addBindValue(code);
        history.addBindValue(QDateTime(day, QTime(10, 0)).toString(Qt::ISODate) + "+03:30");
        // Week 5 gives month 10 + 1 and day 1 + 7, so 1403/11/08. Months stay within 10 to 12 and
        // days within 1 to 22.
        history.addBindValue(QStringLiteral("1403/%1/%2")
                                 .arg(10 + week / 4 % 3, 2, 10, QChar('0'))
                                 .arg(1 + week % 4 * 7, 2, 10, QChar('0')));
        for (int s : scores)
            history.addBindValue(s);
        history.addBindValue(total);
        history.addBindValue(darvel::score::bandSentence(total).trimmed());
        history.addBindValue(flag ? 1 : 0);
        history.addBindValue(week == weeks - 1 ? 1 : 0);
        return history.exec();
    };
    for (int i = 1; i <= n; ++i) {
        const QString code = QString::number(i);
        ide.addBindValue(code);
        ide.addBindValue(first.at(rng.bounded(first.size())) + QString::number(i % 97));
        ide.addBindValue(last.at(rng.bounded(last.size())));
        ide.addBindValue(QString::number(18 + rng.bounded(60)));
        ide.addBindValue(i % 2 ? "زن" : "مرد");
        ide.addBindValue(QString(QChar('A' + rng.bounded(7))));
        answer.addBindValue(code);
        int total = 0;
        QVector<int> scores;
        // Each item scores 0 to 3, so a total lies between 0 and 39.
        for (int item = 0; item < 13; ++item) {
            const int score = rng.bounded(4);
            total += score;
            scores << score;
            answer.addBindValue(QString::number(score));
        }
        // Eight subjects in nine have been scored, as in a clinic's working table.
        const bool scored = i % 9 != 0;
        // Subjects 9, 18, 27 and so on get neither total nor sentence, and the loop below writes
        // them no History.
        ide.addBindValue(scored ? QString::number(total) : QString());
        ide.addBindValue(scored ? darvel::score::bandSentence(total).trimmed() : QString());
        bool ok = ide.exec() && answer.exec();
        const int weeks = i == 1 ? 50 : 1;
        for (int week = 0; ok && scored && week < weeks; ++week) {
            QVector<int> these = scores;
            // Earlier weeks are shifted so that the progress varies: a 3 in week 2 becomes (3 + 2)
            // % 4 = 1. The last week keeps the real answers, so the row marked Latest agrees with
            // Kol in IDE.
            if (week < weeks - 1)
                for (int& s : these)
                    s = (s + week) % 4;
            // Summed again because the shifted scores no longer add up to total.
            int sum = 0;
            for (int s : these)
                sum += s;
            ok = addHistory(code, week, weeks, these, sum, i % 10 == 0);
        }
        if (!ok) {
            if (error)
                *error = ide.lastError().text() + answer.lastError().text() + history.lastError().text();
            return false;
        }
    }
    return t.commit(error);
}
