/*
 * Drives the application's windows with synthetic key events and a paste, and checks what comes of
 * them: box text, notices, focus, stored rows and accessible names. The tests that need data build
 * a DataFolderFixture first and open their windows on it. The test window runs modally inside the
 * click that opens it, so the answer to its prompt is queued and a zero timer is armed before that
 * click; the timer's lambda then works the window from within. What the lambda sees is kept in
 * locals and compared once the click returns.
 */
#include "clinicpassword.h"
#include "darvelapp.h"
#include "exitpro.h"
#include "fixture.h"
#include "frm1.h"
#include "frmclinicpassword.h"
#include "frmlock.h"
#include "frmpassword.h"
#include "frmpicture.h"
#include "frmtest.h"
#include "frmupdate.h"
#include "hoverbutton.h"
#include "persian.h"
#include "progress.h"
#include "ui.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace darvel;
using questionnaire::FrmTest;

// Keys in the digit-only boxes, and the keyboard in the windows that have no mouse-free way
// out otherwise.
class TestKeyboard : public QObject {
    Q_OBJECT
private:
    static const QString& numberNotice()
    {
        static const QString text = QStringLiteral("شما بايد عدد وارد كنيد");
        return text;
    }

private slots:
    // Runs once, before the first test, so the conventions hold for the whole application in each
    // test below.
    void initTestCase() { shell::installConventions(qApp); }
    // Qt Test calls this after each data row as well, even when a failed check left the test
    // before its own delete.
    void cleanup() { closeAllWindows(); }

    // Three boxes by five keys give 15 rows; only the letter rows expect the notice.
    void keysInTheDigitBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("notice");
        for (const char* box : {"registration age", "test age", "item number"}) {
            QTest::addRow("%s: Tab", box) << box << int(Qt::Key_Tab) << false;
            QTest::addRow("%s: Esc", box) << box << int(Qt::Key_Escape) << false;
            QTest::addRow("%s: Enter", box) << box << int(Qt::Key_Return) << false;
            QTest::addRow("%s: Backspace", box) << box << int(Qt::Key_Backspace) << false;
            QTest::addRow("%s: letter", box) << box << int(Qt::Key_X) << true;
        }
    }
    void keysInTheDigitBoxes()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(bool, notice);
        DataFolderFixture f;
        f.addSubject("7", "ندا", "صالحی");
        // A known stored age lets the Esc row for the test age box expect exactly 3 in the
        // database afterwards.
        DataFolderFixture::exec("UPDATE IDE SET Sen = '3' WHERE Code = '7'");
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        const bool inTest = box != QLatin1String("registration age");
        bool closed = false;
        QString after;
        // A failed QCOMPARE or QVERIFY returns from this lambda only, not from the test: the
        // failure is recorded, but the caller carries on and the variable after stays empty.
        auto press = [&](QLineEdit* edit) {
            edit->setFocus();
            // With the cursor at the end, Backspace takes the last digit, which is what chopped(1)
            // predicts.
            edit->setCursorPosition(edit->text().size());
            const QString before = edit->text();
            QTest::keyClick(edit, Qt::Key(key), Qt::NoModifier);
            // The whole list is compared, so a letter must raise the notice exactly once and the
            // other keys must raise none.
            QCOMPARE(shell::testing::shownTexts("notice"), notice ? QStringList{numberNotice()} : QStringList());
            if (key == Qt::Key_X)
                QCOMPARE(edit->text(), before); // refused: nothing changes
            // The registration age was typed as 4, so one Backspace must leave it empty; a
            // one-digit item number must show 1 instead.
            if (key == Qt::Key_Backspace)       // an emptied item number goes back to item 1
                QCOMPARE(edit->text(), before.size() == 1 && box == QLatin1String("item number")
                                           ? base::displayDigits("1")
                                           : before.chopped(1));
            if (key == Qt::Key_Tab)
                QVERIFY(!edit->hasFocus()); // Tab leaves the box
            // Read at once, while the window and its box still exist; the check after the click
            // uses this copy.
            after = edit->text();
        };
        // The registration box lies in the main window, not in a modal one, so it needs neither
        // timer nor queued answer and ends here.
        if (!inTest) {
            main->command("Command1")->click();
            auto* age = main->findChild<QLineEdit*>("Text5");
            QTest::keyClicks(age, "4");
            press(age);
            delete main;
            return;
        }
        shell::testing::queueAnswer(QStringLiteral("7"));
        // Armed before the click below, which does not return until the test window closes. The
        // captured locals outlive the lambda because the click happens in this same function.
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            QVERIFY(w && w->isVisible());
            w->findChild<QPushButton*>("Command1")->click();
            auto* edit = w->findChild<QLineEdit*>(box == QLatin1String("item number") ? "Text6" : "Text5");
            press(edit);
            // Noted before the fallback reject, so that only a close caused by the key counts. The
            // reject is needed for the other keys, or the click would never return.
            closed = !w->isVisible();
            if (w->isVisible())
                w->reject();
        });
        main->command("Command2")->click();
        // Esc saves and closes the test window from either box; Enter presses next from the
        // item-number box.
        QCOMPARE(closed, key == Qt::Key_Escape);
        // The box shows digits in the reader's form, so they are turned to ASCII before comparing:
        // Enter on item 1 must lead to item 2.
        if (box == QLatin1String("item number") && key == Qt::Key_Return)
            QCOMPARE(base::asciiDigits(after), QString("2"));
        if (key == Qt::Key_Escape && box == QLatin1String("test age"))
            QCOMPARE(DataFolderFixture::scalar("SELECT Sen FROM IDE").toString(), QString("3"));
        delete main;
    }

    void persianDigitsTypedInTheAgeBoxAreStoredAscii()
    {
        DataFolderFixture f;
        f.addSubject("7");
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        shell::testing::queueAnswer(QStringLiteral("۷")); // the code in Persian digits finds "7"
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            QVERIFY(w && w->isVisible());
            w->findChild<QPushButton*>("Command1")->click();
            auto* age = w->findChild<QLineEdit*>("Text5");
            age->clear();
            age->setFocus();
            // The two characters come from different sets, a Persian 4 (U+06F4) and an
            // Arabic-Indic 2 (U+0662). The events are built by hand with an unknown key code, so
            // the box has only their text to go by; both must end up in the one display form of
            // 42.
            for (const QChar c : QString("۴٢")) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(age, &press);
            }
            QCOMPARE(age->text(), base::displayDigits("42"));
            // Esc saves and closes the window, which lets the click below return; the query after
            // it then reads the saved age.
            QTest::keyClick(age, Qt::Key_Escape);
        });
        main->command("Command2")->click();
        QCOMPARE(DataFolderFixture::scalar("SELECT Sen FROM IDE").toString(), QString("42"));
        delete main;
    }

    // The buttons sit in a plain QWidget, not a QDialog, so Qt does not make them auto-default.
    void enterPressesTheFocusedButton()
    {
        QWidget window;
        auto* first = new QPushButton("a", &window);
        auto* second = new QPushButton("b", &window);
        second->move(0, 40);
        int pressed = 0;
        connect(second, &QPushButton::clicked, [&] { ++pressed; });
        // The unequal steps tell the buttons apart: two presses of the second give 2, while one
        // press going to the first would give 11.
        connect(first, &QPushButton::clicked, [&] { pressed += 10; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        second->setFocus();
        QTest::keyClick(second, Qt::Key_Return);
        // The keypad's Enter is a separate key code from Return, so it is tried on its own.
        QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed, 2);
    }

    void exitConfirmationFromTheKeyboard_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ended");
        // the window opens on its backup box, so Space ticks it at once
        QTest::newRow("Tab Enter: confirm") << 1 << int(Qt::Key_Return) << true;
        QTest::newRow("Tab Space: confirm") << 1 << int(Qt::Key_Space) << true;
        QTest::newRow("Tab Tab Enter: cancel") << 2 << int(Qt::Key_Return) << false;
        QTest::newRow("Esc: confirm") << 0 << int(Qt::Key_Escape) << true;
    }
    void exitConfirmationFromTheKeyboard()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, ended);
        DataFolderFixture f;
        // An empty handler takes the place of ending the program, so the test process lives on and
        // the calls can be counted.
        shell::testing::setEndProgramHandler([] {});
        auto* w = backup::exitpro::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The focused widget is asked for again on each turn, since each Tab moves the focus:
        // Check1, then k2, then C2.
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (tabs == 0)
            QCOMPARE(focused->objectName(), QString("Check1"));
        if (tabs == 1)
            QCOMPARE(focused->objectName(), QString("k2")); // the confirm picture, highlighted
        if (tabs == 2)
            QCOMPARE(focused->objectName(), QString("C2"));
        // The two widgets reached by Tab must have an accessible name; the backup box, focused at
        // zero tabs, is exempt here.
        QVERIFY(!focused->accessibleName().isEmpty() || tabs == 0);
        QTest::keyClick(focused, Qt::Key(key));
        QCOMPARE(shell::testing::endProgramCalls(), ended ? 1 : 0);
        if (!ended)
            QVERIFY(!visibleWindows<mainwindow::Frm1>().isEmpty()); // the main window is back
        shell::testing::setEndProgramHandler(nullptr);
    }

    // The rows also fix how blanks join: a break with its surrounding spaces becomes one space,
    // and a trailing CR LF leaves one space at the end.
    void pastedControlCharactersAreRemoved_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // A line break or a tab parts two words, as it did where the text was copied from.
        QTest::newRow("line breaks") << "مریم\nاحمدی\r\n"
                                     << "مریم احمدی ";
        QTest::newRow("line break with blanks around") << "مریم \r\n احمدی"
                                                       << "مریم احمدی";
        // The NUL vanishes without a space while the tab becomes one, so a, NUL, b, tab, c gives
        // "ab c". It is added as a QChar because a C string literal would end at it.
        QTest::newRow("NUL and tab") << QString("a") + QChar(0) + "b\tc"
                                     << "ab c";
        QTest::newRow("paragraph separator") << QString("x") + QChar(0x2029) + "y"
                                             << "x y";
        QTest::newRow("plain text stays") << "کیان ۱۲"
                                          << "کیان ۱۲";
    }
    void pastedControlCharactersAreRemoved()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        DataFolderFixture f;
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        main->command("Command1")->click();
        auto* first = main->findChild<QLineEdit*>("Text6");
        QApplication::clipboard()->setText(pasted);
        first->setFocus();
        first->paste();
        QCOMPARE(first->text(), kept);
        delete main;
    }

    // A screen reader names a box from its accessible name or its label's buddy, a button
    // from its caption; a picture button or a bare box has neither unless it is given one.
    void everyInputBoxAndPictureButtonHasAName_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"registration panel", "logo tool", "update window", "updater", "clinic password",
                              "start password", "lock screen"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void everyInputBoxAndPictureButtonHasAName()
    {
        QFETCH(QString, window);
        DataFolderFixture f;
        f.addSubject("7");
        app::installHooks();
        QWidget* shown = nullptr;
        if (window == "registration panel") {
            auto* main = mainwindow::showMainWindow();
            main->command("Command1")->click();
            shown = main->panel("Frame10");
        } else if (window == "logo tool") {
            shown = new logotool::Frmpicture;
        } else if (window == "update window") {
            shown = new update::FrmUpdate;
        } else if (window == "updater") {
            shown = new updater::Progress;
        } else if (window == "clinic password") {
            QVERIFY(password::setPassword(QStringLiteral("رمز درست"), nullptr));
            shown = new privacy::FrmClinicPassword; // with the current password's box too
        } else if (window == "start password") {
            shown = new privacy::FrmPassword(nullptr, QStringLiteral("رمز کلینیک"), QStringLiteral("رمز را وارد کنید"),
                                             QStringLiteral("خروج"));
        } else {
            QVERIFY(password::setPassword(QStringLiteral("رمز درست"), nullptr));
            privacy::FrmLock::lockNow();
            shown = privacy::FrmLock::instance();
        }
        QVERIFY(shown);
        // For the registration panel this shows the main window around it; the other windows are
        // their own top level.
        shown->window()->show();
        QStringList unnamed;
        // Searches all descendants, however deeply nested, and gathers the failures, so one run
        // lists every unnamed control by its object name.
        for (QWidget* w : shown->findChildren<QWidget*>()) {
            const bool box = qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)
                             || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w);
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (!box && !button)
                continue;
            // The line edit inside a spin box or a drop-down is named through its owner.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << w->objectName();
        }
        QCOMPARE(unnamed, QStringList());
        // The lock screen is deleted here and must be left out of the delete below, or it would be
        // freed twice. The registration panel is left out too, because it belongs to the main
        // window, which cleanup closes.
        if (privacy::FrmLock::isLocked())
            delete privacy::FrmLock::instance();
        if (window != "registration panel" && window != "lock screen")
            delete shown;
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
