/*
 * Exercises two information windows, About and Frmravansanji, through their accessors and named
 * child widgets. The About tests call scrollTick and creditTick themselves, so the animation
 * advances by loop count and not by elapsed time. The Frmravansanji tests put the theme row or the
 * digit setting in place before they build the window, then read label texts or grabbed pixels. A
 * slot ending in _data supplies the rows for the slot of the same base name.
 */
#include "about.h"
#include "fixture.h"
#include "frmravansanji.h"
#include "persian.h"
#include "pictures.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace darvel::mainwindow;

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
        for (int tick = 0; tick < 2000 && entered.size() < 12; ++tick) {
            const int before = w.lineCounter();
            w.scrollTick();
            // A changed counter marks the tick on which a line came in; the label standing at 5685
            // right after it is the one that received it.
            if (w.lineCounter() != before)
                for (int i = 0; i < 4; ++i)
                    if (w.labelTop(i) == 5700 - 15)
                        entered << w.label(i)->text();
        }
        // From index 4 the order is 4, 5, 6, 7, one empty text, then 0 and 1: the blank comes once
        // per round, at the wrap.
        QCOMPARE(entered.mid(0, 7),
                 QStringList({lines[4], lines[5], lines[6], lines[7], QString(), lines[0], lines[1]}));
    }

    void reopeningStartsAfresh()
    {
        {
            // The first window is destroyed before the second is built, so any position or counter
            // kept outside the object would show in the checks below.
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
        // The 5000 is only a bound against an endless loop; the loop normally stops on the tick
        // that removes the last space.
        for (int i = 0; i < 5000 && credit->text().contains(' '); ++i)
            w.creditTick();
        QCOMPARE(credit->text(), QString("Designed.and.programmed.by.Darvel.Software"));
        for (int i = 0; i < 100; ++i)
            w.creditTick();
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
        // The expected text goes through displayDigits too, so the check holds under either digit
        // setting.
        QCOMPARE(texts.last(), darvel::base::displayDigits("15به بالا"));
        QCOMPARE(w.property("skin").toString(), QString("chizh.skn"));
    }

    // The panel takes the skin's colours, so a dark theme gets a dark panel, and its paragraphs and
    // table read plainly on it; only the plain look keeps the light blue.
    void introductionPanelFollowsTheTheme_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("plain") << "0";
        for (int n = 1; n <= 11; ++n)
            QTest::newRow(qPrintable(QString::number(n))) << QString::number(n);
    }
    void introductionPanelFollowsTheTheme()
    {
        QFETCH(QString, theme);
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = ?", {theme});
        Frmravansanji w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage panel = w.findChild<QFrame*>("panel")->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Strokes cover fewer pixels than the surface behind them, so the most frequent colour is
        // the background.
        const QRgb ground = mostCommonColour(panel);
        const bool lavender = ground == qRgb(192, 192, 255);
        // Compares two truth values: lavender is required for theme "0" and forbidden for 1 to 11.
        QCOMPARE(lavender, theme == "0");
        for (const char* name : {"SkinLabel2", "SkinLabel4", "SkinLabel5", "SkinLabel3_9"}) {
            auto* label = w.findChild<QLabel*>(name);
            // Cut from the panel's grab and not from the label's own, so that the background is
            // what the panel really shows behind the text.
            const QImage text = panel.copy(QRect(label->mapTo(w.findChild<QFrame*>("panel"), QPoint()), label->size()));
            QCOMPARE(mostCommonColour(text), ground);
            double ink = 0;
            // Antialiased edges blend into the ground, so the highest contrast found stands for
            // the solid part of the strokes.
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x)
                    ink = qMax(ink, contrast(text.pixel(x, y), ground));
            QVERIFY2(ink >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(ink)));
        }
    }

    void introductionParagraphsFollowTheDigitSetting_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("highest");
        QTest::newRow("Persian") << false << QString("(فرم ۱۳ سؤالی)") << QString("کل پرسش‌نامه ۳۹");
        QTest::newRow("Latin") << true << QString("(فرم 13 سؤالی)") << QString("کل پرسش‌نامه 39");
    }

    void introductionParagraphsFollowTheDigitSetting()
    {
        QFETCH(bool, latin);
        QFETCH(QString, heading);
        QFETCH(QString, highest);
        DataFolderFixture f;
        darvel::base::setLatinDigits(latin);
        Frmravansanji w;
        // Put back before the checks, because a failing QVERIFY returns at once and would leave
        // Latin digits to later tests. The labels must therefore have taken their digits while the
        // window was built.
        darvel::base::setLatinDigits(false);
        QVERIFY(w.findChild<QLabel*>("SkinLabel2")->text().contains(heading));
        QVERIFY(w.findChild<QLabel*>("SkinLabel1")->text().contains(highest));
    }
};

QTEST_MAIN(TestInfoWindows)
#include "test_infowindows.moc"
