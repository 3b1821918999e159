/*
 * Writes scorings into a real database and reads them back through the record functions and
 * through SQL, so that both the stored row and its interpretation are checked. A local append
 * builds the items and total from raw answers and hands them to appendScoring; the attention flag
 * and the list of entries are then read from what was kept. A new entry takes over the mark of
 * being the latest from the one before it, and the flag of a subject follows that entry alone. The
 * change table is computed from entries made in memory and needs no database.
 */
#include "coredata.h"
#include "history.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace darvel;

namespace {
// Thirteen answers, all equal but index 6, which is item 7, G. answers("2") thus totals 12 + 2 =
// 14, and answers("0", 2) totals 24.
QStringList answers(const QString& g, int others = 1)
{
    QStringList a(13, QString::number(others));
    a[6] = g;
    return a;
}

int historyRows(const QString& code = QString())
{
    return code.isEmpty() ? CoreData::scalar("SELECT count(*) FROM History").toInt()
                          : CoreData::scalar("SELECT count(*) FROM History WHERE Code = ?", {code}).toInt();
}

// A scoring as the scoring window hands it over: the items, the total and the band's sentence.
std::optional<bool> append(const QString& code, const QStringList& a, const QString& band,
                           const QDateTime& moment = QDateTime::currentDateTime())
{
    const record::ItemScores items = record::itemScores(a);
    int total = 0;
    // An unanswered item stays empty in items and adds 0 to the total.
    for (const std::optional<int>& s : items)
        total += s.value_or(0);
    return record::appendScoring(code, items, total, band, moment);
}
} // namespace

// The subject's record over time, on a real main database in a temporary folder, without a window.
class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // A database from before the history gains the empty table and keeps every row.
    void olderDatabaseGainsAnEmptyHistory()
    {
        CoreDataFolder f;
        // Dropping the table takes its indexes along, and version 2 marks the file as older, so
        // that the next open has an upgrade to do.
        f.exec("DROP TABLE History");
        f.exec("PRAGMA user_version = 2");
        f.addSubject("5", "مینا", "کاظمی", "B", answers("2"));
        f.exec("UPDATE IDE SET Kol = '14', comment = 'افسردگي متوسط(كمتر از شديد) وجود دارد'");
        store::closeAll();
        QString why;
        // The older file must pass the check even though History is not there yet.
        QVERIFY2(store::checkDatabaseFile(store::Db::Main, f.file("DBDarvel/DBDarvel.mdb"), &why), qPrintable(why));
        QVERIFY(f.open(&why));
        QCOMPARE(f.scalar("PRAGMA user_version").toInt(), 3);
        QCOMPARE(historyRows(), 0);
        // Code 5, total 14 and G's answer 2 run together: 5142.
        QCOMPARE(f.scalar("SELECT Code || Kol || \"7\" FROM IDE JOIN Answer USING (Code)").toString(), QString("5142"));
        QCOMPARE(f.column("SELECT name FROM sqlite_master WHERE tbl_name = 'History' AND type = 'index' ORDER BY name"),
                 QStringList({"History_Code", "History_Flagged"}));
        QCOMPARE(f.scalar("PRAGMA integrity_check").toString(), QString("ok"));
    }

    void eachScoringIsKeptOnceUntilTheAnswersChange()
    {
        CoreDataFolder f;
        QStringList a = answers("0");
        a[2] = QString(); // unanswered stays unanswered
        f.addSubject("8", "a", "b", "A", a);
        const QString band = QStringLiteral(" افسردگي متوسط(كمتر از شديد) وجود دارد ");
        // True means a row was added, false that the same answers were kept already.
        QCOMPARE(append("8", a, band), std::optional<bool>(true));
        QCOMPARE(append("8", a, band), std::optional<bool>(false));
        QCOMPARE(historyRows("8"), 1);
        QVERIFY(f.scalar("SELECT \"3\" FROM History").isNull());
        // Eleven items of 1, G of 0 and one blank total 11. The band is stored without its outer
        // spaces.
        QCOMPARE(f.scalar("SELECT \"4\" || '|' || Total || '|' || Band || '|' || Flag FROM History").toString(),
                 QString("1|11|افسردگي متوسط(كمتر از شديد) وجود دارد|0"));
        const QString moment = f.scalar("SELECT Moment FROM History").toString();
        QVERIFY2(QDateTime::fromString(moment, Qt::ISODate).isValid(), qPrintable(moment));
        QVERIFY(QRegularExpression("^1[34]\\d\\d/\\d\\d/\\d\\d$")
                    .match(f.scalar("SELECT SolarDate FROM History").toString())
                    .hasMatch());

        QCOMPARE(append("8", answers("0", 2), QStringLiteral(" افسردگي شديد وجود دارد ")), std::optional<bool>(true));
        QCOMPARE(historyRows("8"), 2);
        // The new total is 12 x 2 + 0 = 24, and Latest has moved from the first row to it.
        QCOMPARE(f.column("SELECT Total || ':' || Latest FROM History ORDER BY rowid"), QStringList({"11:0", "24:1"}));
        const QVector<record::HistoryEntry> kept = record::entries("8");
        QCOMPARE(kept.size(), 2);
        // Entries come oldest first, so last() is the second scoring.
        QCOMPARE(kept.last().band, QString("افسردگي شديد وجود دارد"));
        QVERIFY(!kept.first().items[2].has_value());
    }

    // A scoring just after midnight belongs to the day the clinic lives in, and its moment keeps
    // the offset it was taken at: read anywhere, it names the same instant and the same day.
    void scoringJustAfterLocalMidnightKeepsItsDayAndOffset_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("solarDate");
        QTest::addColumn<QString>("solarTime");
        // In UTC this is 20:40 on 20 March, which would give the last day of 1403 instead.
        QTest::newRow("Tehran, ten past midnight on 1 Farvardin")
            << QDateTime(QDate(2025, 3, 21), QTime(0, 10), QTimeZone("Asia/Tehran")) << "2025-03-21T00:10:00+03:30"
            << "1404/01/01"
            << "00:10:00";
        // The opposite case: in UTC it is already 06:55 on 21 March, the first day of 1404.
        QTest::newRow("west of Greenwich, late on the last day of 1403")
            << QDateTime(QDate(2025, 3, 20), QTime(23, 55), QTimeZone("America/Los_Angeles"))
            << "2025-03-20T23:55:00-07:00"
            << "1403/12/30"
            << "23:55:00";
    }
    void scoringJustAfterLocalMidnightKeepsItsDayAndOffset()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, iso);
        QFETCH(QString, solarDate);
        QFETCH(QString, solarTime);
        // An unknown zone gives an invalid moment; stopping here names the reason instead of
        // failing on a date further down.
        QVERIFY2(moment.isValid() && moment.timeZone().isValid(), "the time zone database is missing");
        CoreDataFolder f;
        f.addSubject("2");
        QVERIFY(append("2", answers("0"), QStringLiteral(" x "), moment).value_or(false));
        QCOMPARE(f.scalar("SELECT Moment FROM History").toString(), iso);
        QCOMPARE(f.scalar("SELECT SolarDate FROM History").toString(), solarDate);
        QCOMPARE(f.scalar("SELECT SolarTime FROM History").toString(), solarTime);
        const record::HistoryEntry e = record::entries("2").value(0);
        QCOMPARE(e.moment.toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
        // Compared separately, since two moments can name the same instant at different offsets.
        QCOMPARE(e.moment.offsetFromUtc(), moment.offsetFromUtc());
    }

    void attentionFlag_data()
    {
        QTest::addColumn<QString>("g");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("G unanswered") << "" << false;
        QTest::newRow("G scored 0") << "0" << false;
        QTest::newRow("G scored 1") << "1" << true;
        QTest::newRow("G scored 3") << "3" << true;
        QTest::newRow("G stored as 01, no answer") << "01" << false;
    }
    void attentionFlag()
    {
        QFETCH(QString, g);
        QFETCH(bool, flagged);
        CoreDataFolder f;
        // The other items are 0, so only G can raise the flag. The computed flag, the stored
        // column and the query must agree.
        f.addSubject("4", "a", "b", "A", answers(g, 0));
        QCOMPARE(record::needsAttention(record::itemScores(answers(g, 0))), flagged);
        QVERIFY(append("4", answers(g, 0), QStringLiteral(" x ")).value_or(false));
        QCOMPARE(f.scalar("SELECT Flag FROM History WHERE Code = '4'").toInt(), int(flagged));
        QCOMPARE(record::flaggedCodes(), flagged ? QSet<QString>{"4"} : QSet<QString>());
        QVERIFY(record::attentionText().contains("G (خود آزاررساني)"));
    }

    void onlyTheNewestEntryFlagsTheSubject()
    {
        CoreDataFolder f;
        f.addSubject("4", "a", "b", "A", answers("2"));
        append("4", answers("2"), QStringLiteral(" x "));
        QCOMPARE(record::flaggedCodes(), QSet<QString>{"4"});
        // The newest entry has G at 0, so the earlier 2 no longer counts.
        append("4", answers("0"), QStringLiteral(" x "));
        QVERIFY(record::flaggedCodes().isEmpty());
        // The condition has a placeholder for flaggedValue, so the two must be passed together.
        QCOMPARE(f.column("SELECT Code FROM IDE WHERE " + record::flaggedCondition(), {record::flaggedValue()}),
                 QStringList());
        append("4", answers("3"), QStringLiteral(" x "));
        QCOMPARE(f.column("SELECT Code FROM IDE WHERE " + record::flaggedCondition(), {record::flaggedValue()}),
                 QStringList{"4"});
    }

    void deletingTheHistoryTouchesOneSubject()
    {
        CoreDataFolder f;
        f.addSubject("1");
        f.addSubject("2");
        append("1", answers("1"), QStringLiteral(" x "));
        append("2", answers("1"), QStringLiteral(" x "));
        QVERIFY(record::deleteHistory("1"));
        QCOMPARE(f.column("SELECT Code FROM History"), QStringList{"2"});
    }

    void changeColumns_data()
    {
        QTest::addColumn<QList<int>>("totals");
        QTest::addColumn<QStringList>("fromPrevious");
        QTest::addColumn<QStringList>("fromFirst");
        QTest::addColumn<QList<int>>("directions");
        QTest::newRow("one entry") << QList<int>{9} << QStringList{"—"} << QStringList{"—"} << QList<int>{0};
        // 15 - 26 = -11, 6 - 15 = -9 and 6 - 26 = -20. 26 and 15 share a band, so the direction is
        // 0 until 6 falls into a lower one, -1.
        QTest::newRow("getting better") << QList<int>{26, 15, 6} << QStringList{"—", "−11", "−9"}
                                        << QStringList{"—", "−11", "−20"} << QList<int>{0, 0, -1};
        // 1 stands for a worse band, -1 for a better one. The repeated 4 changes nothing from the
        // previous entry but is still +1 from the first.
        QTest::newRow("worse, then back") << QList<int>{3, 4, 4, 3} << QStringList{"—", "+1", "0", "−1"}
                                          << QStringList{"—", "+1", "+1", "0"} << QList<int>{0, 1, 0, -1};
    }
    void changeColumns()
    {
        QFETCH(QList<int>, totals);
        QFETCH(QStringList, fromPrevious);
        QFETCH(QStringList, fromFirst);
        QFETCH(QList<int>, directions);
        // Bands as the scoring window names them: 3 and 4 lie in different bands, 15 and 26 in one.
        auto band = [](int t) {
            // Upper edges are 3, 7 and 14; higher totals share the last band.
            return t <= 3 ? QString("ناچيز") : t <= 7 ? QString("خفيف") : t <= 14 ? QString("متوسط") : QString("شديد");
        };
        QVector<record::HistoryEntry> entries;
        // Only the total and the band are filled in, which is all the change rows need here.
        for (int t : totals) {
            record::HistoryEntry e;
            e.total = t;
            e.band = band(t);
            entries << e;
        }
        const QVector<record::ChangeRow> rows = record::changeRows(entries);
        QCOMPARE(rows.size(), totals.size());
        // Drops the left-to-right mark from a copy, so only the visible signs are compared.
        auto plain = [](QString s) { return s.remove(QChar(0x200E)); };
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(plain(record::pointsText(rows[i].fromPrevious)), fromPrevious[i]);
            QCOMPARE(plain(record::pointsText(rows[i].fromFirst)), fromFirst[i]);
            QCOMPARE(rows[i].bandDirection, directions[i]);
        }
        // Picks out the row "worse, then back", whose steps give all three texts: worse, unchanged
        // and better.
        if (totals == QList<int>{3, 4, 4, 3}) {
            QCOMPARE(rows[1].bandChange, QString("وخامت: از «ناچيز» به «خفيف»"));
            QCOMPARE(rows[2].bandChange, QString("بدون تغییر"));
            QCOMPARE(rows[3].bandChange, QString("بهبود: از «خفيف» به «ناچيز»"));
        }
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
