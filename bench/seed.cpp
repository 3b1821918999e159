#include "seed.h"

#include "bands.h"
#include "database.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

bool seedSubjects(int n, QString* error)
{
    using namespace darvel::store;
    const QStringList first{"علی", "مریم", "رضا", "سارا", "حسین", "زهرا", "محمد", "فاطمه", "نرگس", "امیر"};
    const QStringList last{"احمدی", "کریمی", "رضایی", "موسوی", "حسینی", "صالحی", "نوری", "کاظمی"};
    QRandomGenerator rng(1405);
    Transaction t(Db::Main);
    QSqlQuery ide(database(Db::Main)), answer(database(Db::Main));
    ide.prepare(QString("INSERT INTO IDE (Code, FName, LName, Sen, Jens, Taahol, Tahsil, Date, Time, %1, Kol, comment) "
                        "VALUES (?, ?, ?, ?, ?, 'متأهل', 'کارشناسی', '1405/09/27', '10:00:00', ?, ?, ?)")
                    .arg(quoted(Db::Main, "Group")));
    // Named columns: on a server the table also has its key column.
    QStringList marks, answerColumns;
    for (const QString& c : columns(Db::Main, "Answer")) {
        answerColumns << quoted(Db::Main, c);
        marks << "?";
    }
    answer.prepare("INSERT INTO Answer (" + answerColumns.join(',') + ") VALUES (" + marks.join(',') + ")");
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
        for (int item = 0; item < 13; ++item) {
            const int score = rng.bounded(4);
            total += score;
            answer.addBindValue(QString::number(score));
        }
        // Eight subjects in nine have been scored, as in a clinic's working table.
        const bool scored = i % 9 != 0;
        ide.addBindValue(scored ? QString::number(total) : QString());
        ide.addBindValue(scored ? darvel::score::bandSentence(total).trimmed() : QString());
        if (!ide.exec() || !answer.exec()) {
            if (error)
                *error = ide.lastError().text() + answer.lastError().text();
            return false;
        }
    }
    return t.commit(error);
}
