/*
 * Runs the password window, the lock screen, the idle lock and the locked test inside one process,
 * with synthetic keys and direct clicks, and checks what is shown, stored and counted. Modal
 * windows hold the caller in their own event loop, so a test queues its script first, then makes
 * the call that opens the window, and judges the captured results once that call returns. Password
 * time comes from two variables that the tests move by hand, while timers still run in real time.
 * Tests that touch records or passwords build a data folder of their own, and cleanup closes the
 * windows between rows.
 */
#include "clinicpassword.h"
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "frmlock.h"
#include "frmpassword.h"
#include "frmtest.h"
#include "passwordpanel.h"
#include "screenguard.h"
#include "singleinstance.h"
#include "ui.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace darvel;
using privacy::FrmLock;
using privacy::IdleLock;
using questionnaire::FrmTest;

namespace {

// Persian letters, a space and an emoji, which takes two QChars. The answer helper puts it in the
// box whole; the type helper below would split the emoji into two key events.
const QString clinicPassword = QStringLiteral("رمز کلینیک 🙂");
// Wall clock in seconds, beside a steady clock in milliseconds. A test that lets time pass moves
// both by the same amount (30 and 30'000), and neither is set back between tests.
qint64 g_now = 1'900'000'000;
qint64 g_steadyMs = 1'000'000;

// Runs the script once a modal window of that name is up (inside its own event loop).
template <typename F> void onModal(const QString& name, F script)
{
    // The timer has no parent and ends itself only after a match, so call this only where the
    // window is sure to come up; otherwise it goes on polling into later rows.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, script]() mutable {
        // A modal window of another name is passed over, and the next tick looks again.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isVisible())
            return;
        // Stopped before the script runs: the script may spin the event loop itself, and another
        // tick would then start it a second time. deleteLater, because the timer is still emitting
        // the signal that runs this code.
        timer->stop();
        timer->deleteLater();
        script(modal);
    });
    timer->start();
}

void answer(QWidget* window, const QString& password)
{
    // Works on whatever window holds a PasswordPanel, so the password dialog and the lock screen
    // are answered alike. The click acts before it returns, but a disabled button ignores it, so
    // during a wait this sends no answer.
    auto* panel = window->findChild<privacy::PasswordPanel*>();
    QVERIFY(panel);
    panel->box()->setText(password);
    panel->okButton()->click();
}

// Types text as key presses, Persian letters included.
void type(QWidget* widget, const QString& text)
{
    // Each QChar goes out as one press and one release carrying its text, with no key code to
    // match. The events go straight to the widget given, so the keyboard focus does not matter.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString status(QWidget* window)
{
    return window->findChild<QLabel*>("statusLabel")->text();
}

int mainWindows()
{
    // Windows already handed to deleteLater are destroyed first; they would otherwise still be
    // listed as top-level widgets and be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<mainwindow::Frm1*>(w) != nullptr;
    return n;
}

} // namespace

class TestLockWindows : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // The lambdas read the variables at every call, so adding to them is enough to move time
        // for the password code; nothing has to be installed again.
        password::testing::setClock([] { return g_now; });
        password::testing::setSteadyClock([] { return g_steadyMs; });
    }
    void cleanup()
    {
        closeAllWindows();
        // A minute is 60,000 ms again after tests that shortened it to 100 or 150. The setting is
        // static and would carry over into the next test.
        IdleLock::setMinuteForTesting(60 * 1000);
        if (IdleLock* idle = IdleLock::instance())
            idle->reload(); // the data folder is gone: the idle lock is off
    }

    void startAsksForThePasswordBeforeAnyRecordIsShown_data()
    {
        // The second answer, given after a wrong one; an empty string means pressing the cancel
        // button instead.
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("started");
        QTest::newRow("wrong, then right") << clinicPassword << true;
        QTest::newRow("wrong, then leave") << QString() << false;
    }
    void startAsksForThePasswordBeforeAnyRecordIsShown()
    {
        QFETCH(QString, then);
        QFETCH(bool, started);
        DataFolderFixture f;
        f.addSubject("1");
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        // Starts at -1 so that the comparison with 0 fails if the password window never came up
        // and the script never ran.
        int windowsMeanwhile = -1;
        QString wrongStatus;
        onModal("FrmPassword", [&](QWidget* dialog) {
            windowsMeanwhile = mainWindows();
            // The right password without its last space and emoji: a matching beginning must not
            // be enough.
            answer(dialog, QStringLiteral("رمز کلینیک"));
            wrongStatus = status(dialog);
            QVERIFY(dialog->isVisible());
            if (then.isEmpty())
                dialog->findChild<QPushButton*>("cancelButton")->click();
            else
                answer(dialog, then);
        });
        // Filled beforehand, so that the empty error expected after leaving shows that startDarvel
        // cleared it.
        QString error = QStringLiteral("untouched");
        QCOMPARE(app::startDarvel(&error), started);
        QCOMPARE(windowsMeanwhile, 0);
        QCOMPARE(wrongStatus, QStringLiteral("رمز نادرست است."));
        QCOMPARE(mainWindows(), started ? 1 : 0);
        if (!started)
            QVERIFY(error.isEmpty()); // leaving is not an error
    }

    void withoutAPasswordStartAsksNothing()
    {
        DataFolderFixture f;
        QString error;
        // No script is queued here: a password window would find nobody to answer it and would
        // hold this call.
        QVERIFY(app::startDarvel(&error));
        QCOMPARE(mainWindows(), 1);
        // The idle lock object must exist even without a password, since it is used here
        // unchecked; only its armed state is off.
        QVERIFY(!IdleLock::instance()->isArmed());
    }

    void threeWrongAnswersMakeTheDialogWait()
    {
        DataFolderFixture f;
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        privacy::FrmPassword dialog(nullptr, "t", "p", "c");
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // Shown with show(), not exec(), so the test keeps control and can answer from here.
        dialog.show();
        auto* panel = dialog.panel();
        // Three tries bring on the wait, so the empty answer and the single space must each count
        // as a wrong one. If the empty one were skipped, the count would stop at two and the box
        // would stay enabled.
        for (const QString& wrong : {QString(), QStringLiteral(" "), QStringLiteral("رمز")})
            answer(&dialog, wrong);
        QVERIFY(!panel->box()->isEnabled());
        QVERIFY(!panel->okButton()->isEnabled());
        // The status must name the 30 seconds in Persian digits.
        QVERIFY2(status(&dialog).contains(QStringLiteral("۳۰")), qPrintable(status(&dialog)));
        // The box takes text from code even while disabled. The disabled button would swallow a
        // click, so submit() is called directly to reach the panel's own refusal.
        panel->box()->setText(clinicPassword);
        panel->submit(); // refused while it waits
        QCOMPARE(accepted.count(), 0);
        g_now += 30;
        g_steadyMs += 30'000;
        // The clocks have jumped, but the panel notices only when its real timer ticks, hence the
        // wait of up to three real seconds.
        QTRY_VERIFY_WITH_TIMEOUT(panel->box()->isEnabled(), 3000); // the next tick of the countdown
        QVERIFY(status(&dialog).isEmpty());
        answer(&dialog, clinicPassword);
        QCOMPARE(accepted.count(), 1);
    }

    void oneEnterIsOneAnswerAndEnterDuringTheWaitDoesNothing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("start") << "start";
        QTest::newRow("leave the test") << "leave";
        QTest::newRow("lock screen") << "lock";
    }
    void oneEnterIsOneAnswerAndEnterDuringTheWaitDoesNothing()
    {
        QFETCH(QString, window);
        DataFolderFixture f;
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        // Owns the dialog in the two dialog rows. It stays empty for the lock screen, which
        // FrmLock hands out itself, so later checks on the dialog's result are skipped there.
        std::unique_ptr<privacy::FrmPassword> dialog;
        QWidget* w = nullptr;
        if (window == "lock") {
            FrmLock::lockNow();
            w = FrmLock::instance();
        } else {
            dialog = std::make_unique<privacy::FrmPassword>(nullptr, "t", "p",
                                                            window == "start" ? "خروج از برنامه" : "بازگشت به آزمون");
            w = dialog.get();
            w->show();
        }
        QSignalSpy rejected(w, SIGNAL(destroyed()));
        // Keys are sent to the application's focus widget below, and there is none until the
        // window is active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* panel = w->findChild<privacy::PasswordPanel*>();
        for (int i = 1; i <= 3; ++i) {
            // Shows that one Enter counts once. If it counted twice, the first pass would make two
            // wrong tries and the second would reach three, so the third pass would find a wait
            // here.
            QCOMPARE(password::secondsToWait(), 0);
            QVERIFY2(panel->box()->isEnabled(), qPrintable(QString::number(i)));
            panel->box()->setFocus();
            QTest::keyClicks(panel->box(), "wrong");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QVERIFY(password::secondsToWait() > 0);
        QVERIFY(!panel->box()->isEnabled());
        // Enter and the keypad's Enter while it waits: the window stays, nothing is counted.
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Disabling the box may leave no widget with the focus; the key then goes to the
            // window itself.
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : w, Qt::Key(key));
            QVERIFY(w->isVisible());
            if (dialog)
                QCOMPARE(dialog->result(), 0);
        }
        // Exactly 30, because neither clock has moved since the third wrong answer. Thirty seconds
        // later the wait is over, with no extra second at the boundary.
        QCOMPARE(password::secondsToWait(), 30);
        g_now += 30;
        g_steadyMs += 30'000;
        QCOMPARE(password::secondsToWait(), 0);
    }

    void leavingTheLockedTestWindow_data()
    {
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("answers"); // to the password window, in turn
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("lockedAfter"); // a window the subject did not leave is closed by the test: as a finish
        QTest::newRow("no password: Esc leaves") << false << "esc" << QStringList() << true << false;
        QTest::newRow("Esc, right password") << true << "esc" << QStringList{clinicPassword} << true << false;
        QTest::newRow("Esc, wrong then back") << true << "esc" << QStringList{"x", "<cancel>"} << false << true;
        QTest::newRow("Esc, empty then right") << true << "esc" << QStringList{"", clinicPassword} << true << false;
        QTest::newRow("close box, right password") << true << "close" << QStringList{clinicPassword} << true << false;
        QTest::newRow("close box, back to the test") << true << "close" << QStringList{"<cancel>"} << false << true;
        // Finishing by the button asks for no password, but it leaves the program locked behind
        // the subject; leaving with the right password does not.
        QTest::newRow("save and exit ends the test, program locked")
            << true << "finish" << QStringList() << true << true;
    }
    void leavingTheLockedTestWindow()
    {
        QFETCH(bool, passwordSet);
        QFETCH(QString, how);
        QFETCH(QStringList, answers);
        QFETCH(bool, leaves);
        QFETCH(bool, lockedAfter);
        DataFolderFixture f;
        f.addSubject("1", "سارا", "احمدی");
        f.addSubject("2", "رضا", "کریمی");
        if (passwordSet)
            QVERIFY(password::setPassword(clinicPassword, nullptr));
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        // Queued before the click on Command2, which asks for the subject; the answer picks code 1
        // of the two subjects.
        shell::testing::queueAnswer("1");
        bool stillShown = false;
        int asked = 0;
        // Must be queued before the click below: the click returns only when the test window
        // closes, and this script runs inside that window's event loop.
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            QVERIFY(w && w->isVisible());
            QCOMPARE(w->isLocked(), passwordSet);
            QCOMPARE(bool(w->windowState() & Qt::WindowFullScreen), passwordSet);
            w->findChild<QPushButton*>("Command1")->click();
            // The one record on screen is the subject's own.
            QVERIFY(w->findChild<QFrame*>("Frame1")->isVisible());
            QCOMPARE(w->findChild<QLineEdit*>("Text3")->text(), QString("سارا"));
            // Set up only where the password window is expected. In the other rows the polling
            // timer would outlive the row and could answer a window of a later one.
            if (passwordSet && !answers.isEmpty())
                onModal("FrmPassword", [&](QWidget* dialog) {
                    // Counts windows, not answers: the row with "x" and then cancel gives two
                    // answers but must end with a count of 1.
                    ++asked;
                    // A wrong answer leaves the same window up for the next one.
                    for (const QString& a : answers) {
                        if (a == "<cancel>")
                            dialog->findChild<QPushButton*>("cancelButton")->click();
                        else
                            answer(dialog, a);
                    }
                });
            // Each of these calls comes back only after the password window, if any, has been
            // answered, so the visibility read below is already the outcome.
            if (how == "esc")
                QTest::keyClick(w, Qt::Key_Escape);
            else if (how == "close")
                w->close();
            else
                w->findChild<QPushButton*>("Command5")->click();
            stillShown = w->isVisible();
            // A row that went back to the test still has its window open; it is closed here so
            // that the click on Command2 can return.
            if (w->isVisible())
                w->reject();
        });
        main->command("Command2")->click();
        QCOMPARE(!stillShown, leaves);
        QCOMPARE(asked, passwordSet && how != "finish" ? 1 : 0);
        QCOMPARE(FrmLock::isLocked(), lockedAfter);
        delete main;
    }

    void detailsAreReadOnlyInTheLockedTestAlone_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked: the subject reads them") << true;
        QTest::newRow("open: the clinician corrects them") << false;
    }
    void detailsAreReadOnlyInTheLockedTestAlone()
    {
        QFETCH(bool, locked);
        DataFolderFixture f;
        f.addSubject("1", "سارا", "احمدی");
        if (locked)
            QVERIFY(password::setPassword(clinicPassword, nullptr));
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        shell::testing::queueAnswer("1");
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            w->findChild<QPushButton*>("Command1")->click();
            for (const char* name : {"Text3", "Text5"}) {
                auto* box = w->findChild<QLineEdit*>(name);
                box->setFocus();
                QTest::keyClick(box, Qt::Key_End);
                // Compared through QByteArray so that the characters count and not the addresses
                // of the two literals.
                type(box, name == QByteArray("Text3") ? QStringLiteral("ی") : QStringLiteral("1"));
            }
            // Saves and closes the window, so the row read below is what the test left in the data
            // folder.
            w->findChild<QPushButton*>("Command5")->click();
        });
        main->command("Command2")->click();
        const QStringList stored = DataFolderFixture::column("SELECT FName || '|' || Sen FROM IDE WHERE Code = '1'");
        // The typing lands at the end of each field: an open test turns سارا into سارای and 30
        // into 301, while a locked one keeps both as they were.
        QCOMPARE(stored, QStringList{locked ? "سارا|30" : "سارای|301"});
        delete main;
    }

    void idleLock_data()
    {
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("locks");
        QTest::newRow("password, one minute") << true << 1 << true;
        QTest::newRow("no password") << false << 1 << false;
        QTest::newRow("password, minutes 0 = off") << true << 0 << false;
    }
    void idleLock()
    {
        QFETCH(bool, passwordSet);
        QFETCH(int, minutes);
        QFETCH(bool, locks);
        DataFolderFixture f;
        if (passwordSet)
            QVERIFY(password::setPassword(clinicPassword, nullptr));
        QVERIFY(password::setIdleMinutes(minutes, nullptr));
        // One minute lasts 150 ms here, so the rows that must not lock wait 400 ms, more than two
        // such minutes.
        IdleLock::setMinuteForTesting(150);
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        IdleLock::install();
        main->command("Command1")->click();
        auto* first = main->panel("Frame10")->findChild<QLineEdit*>("Text6");
        QVERIFY(first && first->isVisible());
        first->setFocus();
        // A name left unfinished on purpose: its last letter is typed after unlocking, to show
        // that the text and the cursor's place both survived.
        type(first, QStringLiteral("علی رض"));
        if (!locks) {
            QTest::qWait(400);
            QVERIFY(!FrmLock::isLocked());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(FrmLock::isLocked(), 3000);
        FrmLock* lock = FrmLock::instance();
        QVERIFY(lock->windowState() & Qt::WindowFullScreen);
        // Neither closing nor Esc nor a wrong password opens it.
        lock->close();
        QVERIFY(FrmLock::isLocked());
        QTest::keyClick(lock, Qt::Key_Escape);
        QVERIFY(FrmLock::isLocked());
        answer(lock, QStringLiteral("رمز"));
        QVERIFY(FrmLock::isLocked());
        // Only one wrong answer went before, fewer than the three that start a wait, so the right
        // one is taken at once.
        answer(lock, clinicPassword);
        QVERIFY(!FrmLock::isLocked());
        // Everything typed is where it was.
        QVERIFY(main->isVisible());
        QVERIFY(first->isVisible());
        QCOMPARE(first->text(), QStringLiteral("علی رض"));
        type(first, QStringLiteral("ا"));
        QCOMPARE(first->text(), QStringLiteral("علی رضا"));
    }

    void aSecondStartBringsUpTheLockScreen()
    {
        DataFolderFixture f;
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        FrmLock::lockNow();
        QVERIFY(FrmLock::isLocked());
        // Asks for the main window in front first, so that the lock screen has to be brought
        // forward over it.
        main->activateWindow();
        // What the first Darvel does when another start asks it to come forward.
        app::bringWindowToFront();
        // Activation arrives through the event loop, hence the retry. The cast gives both sides
        // the same type, which QCOMPARE needs.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(FrmLock::instance()));
        QVERIFY(FrmLock::isLocked());
        delete main;
    }

    void idleLockSparesARunningTest()
    {
        DataFolderFixture f;
        f.addSubject("1");
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        QVERIFY(password::setIdleMinutes(1, nullptr));
        IdleLock::setMinuteForTesting(100);
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        IdleLock::install();
        shell::testing::queueAnswer("1");
        // Starts as true, so the test fails if the script never ran.
        bool lockedDuringTest = true;
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            // Four idle minutes of 100 ms pass inside the test's event loop, where the idle timer
            // could fire. The state is read before the window closes, because ending the test
            // locks the program anyway.
            QTest::qWait(400);
            lockedDuringTest = FrmLock::isLocked();
            w->reject();
        });
        main->command("Command2")->click();
        QVERIFY(!lockedDuringTest);
        delete main;
    }

    // A window that cannot be put on the screen again (here: one that never reaches it) is
    // given up after a while, once, and the owner is told, to end the program.
    void aWindowThatCannotBeShownAgainIsGivenUp()
    {
        privacy::ScreenGuard::setGiveUpForTesting(300);
        QWidget cover;
        // Qt treats the widget as shown but never puts it on the screen, so every attempt to bring
        // it back must fail.
        cover.setAttribute(Qt::WA_DontShowOnScreen);
        auto* guard = new privacy::ScreenGuard(&cover, privacy::ScreenGuard::Input::Held);
        int lost = 0;
        guard->setOnLost([&] { ++lost; });
        QSignalSpy broughtBack(guard, &privacy::ScreenGuard::broughtBack);
        cover.showFullScreen();
        QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 5000);
        QVERIFY(!broughtBack.isEmpty()); // it was tried first
        // One more full give-up period, in which a second report would show up in the count.
        QTest::qWait(300);
        QCOMPARE(lost, 1);
        QVERIFY(!guard->holds());
        // The limit is static, so it is raised again for whatever runs next.
        privacy::ScreenGuard::setGiveUpForTesting(10000);
    }

    void passwordIsSetChangedAndRemovedInTheSettings()
    {
        DataFolderFixture f;
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        main->command("Command9")->click();
        auto* open = main->panel("Frame8")->findChild<QPushButton*>("Command70");
        QVERIFY(open && open->isVisible());
        auto line = [](QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); };
        auto click = [](QWidget* w, const char* name) { w->findChild<QPushButton*>(name)->click(); };

        // Set: no current password to give.
        onModal("FrmClinicPassword", [&](QWidget* w) {
            QVERIFY(!line(w, "currentPassword")->isVisible());
            QVERIFY(!w->findChild<QPushButton*>("removePassword")->isEnabled());
            // The two entries differ only by a trailing space, so a repeat that was trimmed before
            // comparing would wrongly pass.
            line(w, "newPassword")->setText("یک");
            line(w, "repeatPassword")->setText("یک ");
            click(w, "savePassword");
            QVERIFY(w->isVisible()); // the repeat differs
            line(w, "repeatPassword")->setText("یک");
            w->findChild<QSpinBox*>("idleMinutes")->setValue(3);
            // The save succeeds this time and closes the window, which lets the click that opened
            // it return.
            click(w, "savePassword");
        });
        open->click();
        QVERIFY(password::isPasswordSet());
        QCOMPARE(password::tryPassword("یک"), password::Attempt::Right);
        QCOMPARE(password::idleMinutes(), 3);

        // Change: the current password first.
        onModal("FrmClinicPassword", [&](QWidget* w) {
            QVERIFY(line(w, "currentPassword")->isVisible());
            // The new password and its repeat agree here, so only the wrong current password can
            // stop the save.
            line(w, "currentPassword")->setText("دو");
            line(w, "newPassword")->setText("دو");
            line(w, "repeatPassword")->setText("دو");
            click(w, "savePassword");
            QVERIFY(w->isVisible());
            line(w, "currentPassword")->setText("یک");
            // All the fields are filled again, so the test does not depend on what the window
            // keeps after a refusal.
            line(w, "newPassword")->setText("دو");
            line(w, "repeatPassword")->setText("دو");
            click(w, "savePassword");
        });
        open->click();
        // The old password must stop working as soon as the new one is stored. This single wrong
        // try starts no wait, so the next check can succeed.
        QCOMPARE(password::tryPassword("یک"), password::Attempt::Wrong);
        QCOMPARE(password::tryPassword("دو"), password::Attempt::Right);

        // Remove: the current password again.
        onModal("FrmClinicPassword", [&](QWidget* w) {
            line(w, "currentPassword")->setText("دو");
            click(w, "removePassword");
        });
        open->click();
        QVERIFY(!password::isPasswordSet());
        // In order: the repeat that differed in the first window, then the wrong current password
        // in the second.
        QCOMPARE(shell::testing::shownTexts("message"),
                 QStringList({"رمز و تکرار آن یکسان نیستند.", "رمز فعلی نادرست است."}));
        // One notice for each change that went through, in order: set, changed, removed. The
        // refused attempts add none.
        QCOMPARE(shell::testing::shownTexts("notice"),
                 QStringList({"رمز کلینیک ذخیره شد.", "رمز کلینیک ذخیره شد.", "رمز کلینیک برداشته شد."}));
        delete main;
    }
};

// Supplies main() with a QApplication. The generated moc source is included after it because the
// Q_OBJECT class is declared in a .cpp file, not in a header.
QTEST_MAIN(TestLockWindows)
#include "test_lockwindows.moc"
