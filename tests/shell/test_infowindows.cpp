/*
 * Checks the two information windows. The About window is moved on by calling its tick methods
 * directly, so positions and texts are known after a given number of steps without waiting for
 * time to pass. The introduction window is built on a data folder, and its labels are compared
 * with the digit setting in force at that moment.
 */
#include "about.h"
#include "fixture.h"
#include "frmravansanji.h"
#include "persian.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace darvel::shell;

class TestInfoWindows : public QObject {
    Q_OBJECT
private slots:
    void aboutLinesCycleWithAnEmptyLineBeforeTheFirst()
    {
        About w;
        const QStringList lines = About::aboutLines();
        QCOMPARE(w.label(0)->text(), lines[0]);
        QCOMPARE(w.label(3)->text(), lines[3]);
        QCOMPARE(w.lineCounter(), 4);
        QStringList entered;
        // The limit of 2000 ticks ends the test with a failed comparison if the lines stop moving.
        for (int tick = 0; tick < 2000 && entered.size() < 12; ++tick) {
            // A changed counter means that this tick brought in the next line; the label at the
            // entry height is the one that carries it.
            const int before = w.lineCounter();
            w.scrollTick();
            if (w.lineCounter() != before)
                for (int i = 0; i < 4; ++i)
                    if (w.labelTop(i) == 5700 - 15)
                        entered << w.label(i)->text();
        }
        QCOMPARE(entered.mid(0, 7),
                 QStringList({lines[4], lines[5], lines[6], lines[7], QString(), lines[0], lines[1]}));
    }

    void reopeningStartsAfresh()
    {
        {
            // This window is moved well away from its start and destroyed, so any state kept
            // outside the object would show in the next one.
            About w;
            for (int i = 0; i < 300; ++i) {
                w.scrollTick();
                w.creditTick();
            }
        }
        About w;
        QCOMPARE(w.labelTop(0), 1920);
        QCOMPARE(w.lineCounter(), 4);
        QCOMPARE(w.findChild<QLineEdit*>("Text1")->text(), About::spreadCredit());
    }

    void creditClosesUpThenDotsTurnIntoSpaces()
    {
        About w;
        auto* credit = w.findChild<QLineEdit*>("Text1");
        for (int i = 0; i < 5000 && credit->text().contains(' '); ++i)
            w.creditTick();
        QCOMPARE(credit->text(), QString("Designed.and.programmed.by.Darvel.Software"));
        for (int i = 0; i < 100; ++i)
            w.creditTick();
        // The dots change in later ticks, after the last space has closed up; 100 are enough to
        // finish.
        QCOMPARE(credit->text(), QString("Designed and programmed by Darvel Software"));
    }

    void introductionShowsTheBandTable()
    {
        DataFolderFixture f;
        Frmravansanji w;
        QCOMPARE(w.windowTitle(), QString("معرفي پرسشنامه"));
        QStringList texts;
        for (int i = 1; i <= 17; ++i)
            texts << w.findChild<QLabel*>(QStringLiteral("SkinLabel3_%1").arg(i))->text();
        QCOMPARE(texts.first(), QString("جدول تعيين درجه افسردگي بر اساس هنجار هاي ايراني"));
        QCOMPARE(texts.last(), displayDigits("15به بالا"));
        QCOMPARE(w.property("skin").toString(), QString("chizh.skn"));
    }

    void introductionParagraphsFollowTheDigitSetting_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("highest");
        // The highest total is 13 items times 3, which is 39.
        QTest::newRow("Persian") << false << QString("(فرم ۱۳ سؤالی)") << QString("کل پرسش‌نامه ۳۹");
        QTest::newRow("Latin") << true << QString("(فرم 13 سؤالی)") << QString("کل پرسش‌نامه 39");
    }

    void introductionParagraphsFollowTheDigitSetting()
    {
        QFETCH(bool, latin);
        QFETCH(QString, heading);
        QFETCH(QString, highest);
        DataFolderFixture f;
        setLatinDigits(latin);
        Frmravansanji w;
        // The setting is shared by the whole process, so it is put back before the checks: a
        // failing one returns at once. The labels keep the text they got in the constructor.
        setLatinDigits(false);
        QVERIFY(w.findChild<QLabel*>("SkinLabel2")->text().contains(heading));
        QVERIFY(w.findChild<QLabel*>("SkinLabel1")->text().contains(highest));
    }
};

QTEST_MAIN(TestInfoWindows)
#include "test_infowindows.moc"
