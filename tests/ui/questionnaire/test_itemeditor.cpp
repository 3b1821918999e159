/*
 * Drives the item editor inside the real main window, finding its boxes and buttons by object
 * name. Each test opens the Main and Flags databases in a fixture folder, installs the hooks,
 * shows the main window and only then opens the editor. Results are read from the boxes, and in
 * the saving test also by SQL from the QUS table. The digit setting and open windows would outlast
 * a test, so cleanup resets both.
 */
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "itembank.h"
#include "itemeditor.h"
#include "persian.h"
#include "persiantext.h"
#include "ui.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace darvel;

class TestItemEditor : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        closeAllWindows();
        base::setLatinDigits(false);
    }

    // On opening, and after each step, the number box plainly shows the item shown, in the reader's
    // digits and not hidden under a selection.
    void numberBoxShowsTheItemShown_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("Persian digits") << false << QString("۱") << QString("۲");
        QTest::newRow("Latin digits") << true << QString("1") << QString("2");
    }
    void numberBoxShowsTheItemShown()
    {
        QFETCH(bool, latin);
        QFETCH(QString, first);
        QFETCH(QString, second);
        DataFolderFixture f(false);
        QVERIFY(store::openDatabase(store::Db::Main, f.path(), nullptr, itembank::qusRows()));
        QVERIFY(store::openDatabase(store::Db::Flags, f.path(), nullptr));
        app::installHooks();
        base::setLatinDigits(latin);
        auto* w = mainwindow::showMainWindow();
        // QApplication::focusWidget() is null while none of the program's windows is active, so
        // the focus check below needs this wait.
        QVERIFY(QTest::qWaitForWindowActive(w));
        questionnaire::openItemEditor(w);
        auto* number = w->findChild<QLineEdit*>("Text21");
        QCOMPARE(QApplication::focusWidget(), number);
        QCOMPARE(number->text(), first);
        QVERIFY(!number->hasSelectedText());
        QCOMPARE(w->findChild<QTextEdit*>("Text18_0")->toPlainText(), itembank::heading(1));
        w->findChild<QPushButton*>("Command14")->click();
        QCOMPARE(number->text(), second);
        // The editor opens again at item 1, shown the same way.
        w->findChild<QPushButton*>("Command15")->click();
        // The pointer to the number box was taken before the editor closed, so the box must
        // survive closing and reopening.
        questionnaire::openItemEditor(w);
        QCOMPARE(number->text(), first);
        QVERIFY(!number->hasSelectedText());
    }

    void boundsAndSave()
    {
        DataFolderFixture f(false);
        QVERIFY(store::openDatabase(store::Db::Main, f.path(), nullptr, itembank::qusRows()));
        QVERIFY(store::openDatabase(store::Db::Flags, f.path(), nullptr));
        app::installHooks();
        auto* w = mainwindow::showMainWindow();
        questionnaire::openItemEditor(w);
        QFrame* frame = w->panel("Frame1");
        QVERIFY(frame->isVisible());
        auto* number = w->findChild<QLineEdit*>("Text21");
        auto* headingBox = w->findChild<QTextEdit*>("Text18_0");
        // The number reads in Persian digits; what it selects is the ASCII number.
        QCOMPARE(number->text(), QString("۱"));
        QCOMPARE(headingBox->toPlainText(), itembank::heading(1));
        // Twelve clicks lead from item 1 to 13; the thirteenth must stop at the bound.
        for (int i = 0; i < 13; ++i)
            w->findChild<QPushButton*>("Command14")->click();
        QCOMPARE(base::asciiDigits(number->text()), QString("13"));
        QCOMPARE(headingBox->toPlainText(), itembank::heading(13));
        // Each of these entries ends at 1. Setting 7 first moves the box away, so the 1 read
        // afterwards comes from the entry and not from the round before.
        for (const char* typed : {"0", "-4", ""}) {
            number->setText("7");
            number->setText(typed);
            QCOMPARE(base::asciiDigits(number->text()), QString("1"));
        }
        w->findChild<QPushButton*>("Command18")->click();
        QCOMPARE(base::asciiDigits(number->text()), QString("1"));
        number->setText("20");
        QCOMPARE(base::asciiDigits(number->text()), QString("13"));
        // 2.5 lies within the bounds, so it is not pulled to 1 or 13 as 0 and 20 are, yet no item
        // has that number.
        number->setText("2.5");
        QVERIFY(headingBox->toPlainText().isEmpty());
        // Nothing is shown there, so nothing is saved, and the notice says so.
        const QString before =
            f.scalar("SELECT group_concat(QU1 || QU2 || QU3 || QU4 || QU5, '|') FROM QUS").toString();
        w->findChild<QTextEdit*>("Text18_0")->setPlainText("نوشته‌ای که جایی ندارد");
        w->findChild<QPushButton*>("Command16")->click();
        QCOMPARE(shell::testing::shownTexts("notice").size(), 1);
        QVERIFY(shell::testing::shownTexts("notice").first().contains("چیزی ذخیره نشد"));
        QCOMPARE(f.scalar("SELECT group_concat(QU1 || QU2 || QU3 || QU4 || QU5, '|') FROM QUS").toString(), before);
        // The step adds one to the number as it stands, without rounding it to an item first.
        w->findChild<QPushButton*>("Command14")->click();
        QCOMPARE(base::asciiDigits(number->text()), QString("3.5"));
        // The refusal recorded above would otherwise stand beside the success message and break
        // the exact list comparison below.
        shell::testing::clear();

        number->setText("5");
        QCOMPARE(number->text(), QString("۵"));
        // Box suffixes count from 0 and columns from 1: Text18_2 is stored in QU3, in the row
        // whose ID is the number shown.
        w->findChild<QTextEdit*>("Text18_2")->setPlainText("جمله‌ی تازه");
        w->findChild<QPushButton*>("Command16")->click();
        QCOMPARE(shell::testing::shownTexts("notice"), QStringList{"تغييرات با موفقيت ذخيره شد"});
        QCOMPARE(f.scalar("SELECT QU3 FROM QUS WHERE ID = 5").toString(), QString("جمله‌ی تازه"));
        QVERIFY(itembank::statement(5, 2) != "جمله‌ی تازه"); // the test keeps the built-in text
        w->findChild<QPushButton*>("Command15")->click();
        QVERIFY(!frame->isVisible());
    }
};

QTEST_MAIN(TestItemEditor)
#include "test_itemeditor.moc"
