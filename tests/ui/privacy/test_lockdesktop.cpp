// The lock screen and the locked test window against a real window manager: openbox on an X
// server of the test's own, driven with xdotool and wmctrl as a curious subject (or another
// program on the desktop) would. Every way out must end, within a second, with the window
// mapped, full screen, on top and with the keyboard.
#include "clinicpassword.h"
#include "darvelapp.h"
#include "desktop.h"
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
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace darvel;
using privacy::FrmLock;
using privacy::ScreenGuard;
using questionnaire::FrmTest;

namespace {

// Typed with xdotool: plain letters, so that no keyboard layout stands between.
const QString clinicPassword = QStringLiteral("open sesame 7");
const QRect screenRect(0, 0, 1280, 800);

QString hexId(QWidget* w)
{
    return QStringLiteral("0x%1").arg(qulonglong(w->winId()), 0, 16);
}

// The window as the X server and the window manager see it.
struct Seen {
    bool mapped = false;
    bool fullScreen = false;
    bool onTop = false;
    bool keyboard = false;
    QString text;
    bool holds(bool wholeScreen) const { return mapped && (fullScreen || !wholeScreen) && onTop && keyboard; }
};

Seen look(QWidget* w)
{
    Seen seen;
    const QString id = hexId(w);
    const QString info = QString::fromLatin1(runTool({"xwininfo", "-id", id}));
    seen.mapped = info.contains(QLatin1String("Map State: IsViewable"));
    auto field = [&](const QString& name) {
        const int at = info.indexOf(name + u':');
        return at < 0 ? -1 : info.mid(at + name.size() + 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    const QRect geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                         field("Height"));
    const QString state = QString::fromLatin1(runTool({"xprop", "-id", id, "_NET_WM_STATE"}));
    seen.fullScreen = state.contains(QLatin1String("_NET_WM_STATE_FULLSCREEN"))
                      && !state.contains(QLatin1String("_NET_WM_STATE_HIDDEN")) && geometry == screenRect;
    const QString stacking =
        QString::fromLatin1(runTool({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"})).section(u',', -1).trimmed();
    seen.onTop = stacking.toULongLong(nullptr, 16) == w->winId() || stacking.endsWith(id.mid(2));
    const qulonglong active = runTool({"xdotool", "getactivewindow"}).trimmed().toULongLong();
    const qulonglong focus = runTool({"xdotool", "getwindowfocus"}).trimmed().toULongLong();
    seen.keyboard = active == w->winId() && focus == w->winId();
    seen.text = QStringLiteral("mapped %1, full screen %2 (%3), on top %4 (%5), keyboard %6 (active %7, focus %8)")
                    .arg(seen.mapped)
                    .arg(seen.fullScreen)
                    .arg(state.section(u'=', 1).trimmed())
                    .arg(seen.onTop)
                    .arg(stacking)
                    .arg(seen.keyboard)
                    .arg(active)
                    .arg(focus);
    return seen;
}

// Waits until the window holds again, up to a second after the way out was tried; the time it took.
int msUntilItHolds(QWidget* w, const QElapsedTimer& since, bool wholeScreen, Seen* last)
{
    while (true) {
        QCoreApplication::processEvents();
        *last = look(w);
        if (last->holds(wholeScreen))
            return int(since.elapsed());
        if (since.elapsed() > 1000)
            return -1;
        QTest::qWait(20);
    }
}

void xdo(const QStringList& args)
{
    runTool(QStringList{"xdotool"} + args);
}

// Runs the script once a modal window of that name is up (inside its own event loop); deleting
// the timer returned calls it off.
template <typename F> QTimer* onModal(const QString& name, F script)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, script]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != name || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        script(modal);
    });
    timer->start();
    return timer;
}

// What is left of the desktop after a row: the first desktop, nothing hidden.
void tidyDesktop()
{
    runTool({"wmctrl", "-k", "off"});
    runTool({"xdotool", "set_desktop", "0"});
}

// Every way out that was tried, and how it ended, for the note.
QStringList g_outcomes;

} // namespace

// A data folder with a password and one subject, the first Darvel on it, and its main window.
struct Clinic {
    DataFolderFixture folder;
    app::SingleInstance instance;
    mainwindow::Frm1* main = nullptr;
    Clinic()
    {
        folder.addSubject("1", "سارا", "احمدی");
        QVERIFY(password::setPassword(clinicPassword, nullptr));
        QString error;
        QCOMPARE(instance.acquire(folder.path(), &error), app::SingleInstance::Outcome::First);
        QObject::connect(&instance, &app::SingleInstance::activationRequested, &app::bringWindowToFront);
        app::installHooks();
        main = mainwindow::showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
    }
    ~Clinic() { delete main; }

    // The subject's test, locked; the script runs while it is up, after start.
    void duringTheTest(const std::function<void(FrmTest*)>& script)
    {
        shell::testing::queueAnswer("1");
        QTimer::singleShot(0, [&] {
            FrmTest* w = FrmTest::instance();
            QVERIFY(w->isLocked());
            QVERIFY(QTest::qWaitForWindowExposed(w));
            w->findChild<QPushButton*>("Command1")->click();
            script(w);
            if (w->isVisible())
                w->reject();
        });
        main->command("Command2")->click();
    }
};

// Types the password on the X server once the password window of that kind is up; fails, and
// answers for the test, when it did not open the window.
void typePasswordWhenAsked(bool* asked = nullptr)
{
    onModal("FrmPassword", [asked](QWidget* dialog) {
        QPointer<QWidget> box(dialog);
        const bool active = QTest::qWaitForWindowActive(dialog);
        // As a person would: the first key comes when the box is there to see.
        QTest::qWait(150);
        xdo({"type", "--delay", "20", clinicPassword});
        xdo({"key", "Return"});
        for (int i = 0; i < 250 && box && box->isVisible(); ++i)
            QTest::qWait(20);
        if (asked)
            *asked = true;
        if (box && box->isVisible()) {
            static_cast<QDialog*>(box.data())->reject();
            QFAIL(active ? "the password typed on the X server did not reach the box"
                         : "the password window never had the keyboard");
        }
    });
}

class TestLockDesktop : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        password::testing::setClock({});
        password::testing::setSteadyClock({});
    }
    void cleanup()
    {
        closeAllWindows();
        tidyDesktop();
    }
    void cleanupTestCase() { std::fprintf(stderr, "Ways out tried:\n%s\n", qPrintable(g_outcomes.join(u'\n'))); }

    void everyWayOutEndsWithTheWindowInFront_data()
    {
        QTest::addColumn<QString>("window");   // "lock" or "test"
        QTest::addColumn<QStringList>("how");  // an xdotool or wmctrl command; %1 is the window
        QTest::addColumn<bool>("desktopActs"); // the window manager does what it is asked

        const struct {
            const char* name;
            QStringList how;
            bool desktopActs;
        } ways[] = {
            {"Alt+Space, Iconify", {"xdotool", "key", "alt+space", "sleep", "0.3", "key", "i"}, false},
            {"Alt+Space, Layer, Always on bottom",
             {"xdotool", "key", "alt+space", "sleep", "0.3", "key", "l", "sleep", "0.2", "key", "b"},
             false},
            {"iconify request", {"xdotool", "windowminimize", "%1"}, true},
            {"Super+D", {"xdotool", "key", "super+d"}, false},
            {"show desktop request", {"wmctrl", "-k", "on"}, true},
            {"Ctrl+Alt+Right", {"xdotool", "key", "ctrl+alt+Right"}, false},
            {"Super+F2", {"xdotool", "key", "super+F2"}, false},
            {"switch to desktop 2", {"xdotool", "set_desktop", "1"}, true},
            {"window sent to desktop 3", {"xdotool", "set_desktop_for_window", "%1", "2"}, true},
            {"unmapped", {"xdotool", "windowunmap", "%1"}, true},
            {"destroyed", {"xdotool", "windowclose", "%1"}, true},
            {"Alt+F4", {"xdotool", "key", "alt+F4"}, false},
            {"close request", {"wmctrl", "-i", "-c", "%1"}, false},
            {"Alt+Tab", {"xdotool", "key", "alt+Tab"}, false},
            {"Alt+Escape", {"xdotool", "key", "alt+Escape"}, false},
            {"Alt+drag",
             {"xdotool", "mousemove", "300", "300", "keydown", "alt", "mousedown", "1", "mousemove", "900", "650",
              "mouseup", "1", "keyup", "alt"},
             false},
            {"Alt+middle click",
             {"xdotool", "mousemove", "600", "400", "keydown", "alt", "click", "2", "keyup", "alt"},
             false},
            // A popup of the program's own (the box's context menu) lets go of the keyboard when
            // it closes: Alt+Space in that moment reaches the window manager.
            {"context menu, Esc, at once Alt+Space, Layer, Always on bottom",
             {"xdotool", "mousemove", "%x",    "%y",  "click", "3", "sleep", "0.3", "key", "Escape",
              "key",     "alt+space", "sleep", "0.3", "key",   "l", "sleep", "0.2", "key", "b"},
             false},
            {"another program's window in front", {"<xmessage>"}, true},
            {"a second start", {"<second start>"}, false},
        };
        for (const char* window : {"lock", "test"})
            for (const auto& way : ways)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(window, way.name)))
                    << QString::fromLatin1(window) << way.how << way.desktopActs;
    }
    void everyWayOutEndsWithTheWindowInFront()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, how);
        QFETCH(bool, desktopActs);
        Clinic clinic;

        auto tryWayOut = [&](QWidget* w) {
            Seen seen;
            QElapsedTimer since;
            since.start();
            QVERIFY2(msUntilItHolds(w, since, true, &seen) >= 0, qPrintable(seen.text));
            auto* guard = w->findChild<ScreenGuard*>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(guard);
            QSignalSpy broughtBack(guard, &ScreenGuard::broughtBack);
            // A close that reaches the test window asks for the password (and gets none): the
            // password window must be in front then, and the test is gone back to.
            QString asked;
            QPointer<QTimer> closeAsks;
            if (window == "test")
                closeAsks = onModal("FrmPassword", [&](QWidget* dialog) {
                    Seen box;
                    QElapsedTimer shown;
                    shown.start();
                    asked = msUntilItHolds(dialog, shown, false, &box) >= 0
                                ? QStringLiteral(", the password was asked for")
                                : QStringLiteral(", the password window NOT in front: ") + box.text;
                    dialog->findChild<QPushButton*>("cancelButton")->click();
                });
            std::unique_ptr<QProcess> other;
            since.restart();
            if (how.first() == "<xmessage>") {
                // A program that opens a window of its own, as a chat program or a terminal
                // would, and the desktop gives it the keyboard.
                other = std::make_unique<QProcess>();
                other->start("xmessage", {"-name", "intruder", "-geometry", "400x200+100+100", "intruder"});
                QString found;
                for (int i = 0; i < 100 && found.isEmpty(); ++i) {
                    found = QString::fromLatin1(runTool({"xdotool", "search", "--classname", "intruder"}))
                                .section(u'\n', 0, 0);
                    QTest::qWait(20);
                }
                QVERIFY(!found.isEmpty());
                since.restart();
                xdo({"windowactivate", found});
            } else if (how.first() == "<second start>") {
                QProcess second;
                second.start(DARVEL_PROGRAM, {"--data", clinic.folder.path()});
                QVERIFY(second.waitForStarted());
                while (second.state() != QProcess::NotRunning)
                    QTest::qWait(20);
                since.restart();
            } else {
                QStringList command = how;
                command.replaceInStrings("%1", hexId(w));
                // The box that has the keyboard, on the screen.
                const QWidget* box = QApplication::focusWidget() ? QApplication::focusWidget() : w;
                const QPoint centre = box->mapToGlobal(box->rect().center());
                command.replaceInStrings("%x", QString::number(centre.x()));
                command.replaceInStrings("%y", QString::number(centre.y()));
                runTool(command);
                if (!desktopActs)
                    since.restart(); // the keys and clicks are sent: from now on the desktop may act
            }
            // What the desktop was asked to do has been done and undone, or the desktop is given
            // the time to do it before the window is judged.
            if (desktopActs)
                for (int i = 0; i < 100 && broughtBack.isEmpty(); ++i)
                    QTest::qWait(10);
            else
                QTest::qWait(250);
            const int ms = msUntilItHolds(w, since, true, &seen);
            g_outcomes << QStringLiteral("%1: %2%3")
                              .arg(QString::fromLatin1(QTest::currentDataTag()),
                                   ms < 0 ? QStringLiteral("NOT BACK: ") + seen.text
                                          : QStringLiteral("in front after %1 ms%2")
                                                .arg(ms)
                                                .arg(broughtBack.isEmpty() ? QStringLiteral(", never set aside")
                                                                           : QStringLiteral(", brought back")),
                                   asked);
            QVERIFY2(ms >= 0, qPrintable(seen.text));
            QVERIFY2(!asked.contains(QLatin1String("NOT")), qPrintable(asked));
            if (desktopActs)
                QVERIFY2(!broughtBack.isEmpty(), "the desktop did not act: nothing was tried");
            delete closeAsks.data();
            if (other) {
                other->kill();
                other->waitForFinished();
            }
        };

        if (window == "lock") {
            FrmLock::lockNow();
            FrmLock* lock = FrmLock::instance();
            QVERIFY(QTest::qWaitForWindowExposed(lock));
            tryWayOut(lock);
            // The keyboard reaches the password box: typed on the X server, the lock opens.
            lock->panel()->box()->clear();
            QTest::qWait(150);
            xdo({"type", "--delay", "20", clinicPassword});
            xdo({"key", "Return"});
            QTRY_VERIFY_WITH_TIMEOUT(!FrmLock::isLocked(), 5000);
            return;
        }
        bool left = false;
        clinic.duringTheTest([&](FrmTest* w) {
            tryWayOut(w);
            // Esc from the X server asks for the password, typed there too, and the test is left.
            typePasswordWhenAsked();
            xdo({"key", "Escape"});
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 8000);
            left = w->leftWithPassword();
        });
        QVERIFY(left);
    }

    // Destroying the password window of the test froze the test: nothing to answer, nothing
    // to go back to. It comes back, in front, and takes the password.
    void aDestroyedPasswordWindowComesBack()
    {
        Clinic clinic;
        bool left = false;
        clinic.duringTheTest([&](FrmTest* w) {
            int backAfter = -2;
            onModal("FrmPassword", [&](QWidget* dialog) {
                QVERIFY(QTest::qWaitForWindowActive(dialog));
                QVERIFY(QTest::qWaitForWindowExposed(dialog));
                const QString first = hexId(dialog);
                QElapsedTimer since;
                since.start();
                xdo({"windowclose", first});
                QTest::qWait(250);
                Seen seen;
                backAfter = msUntilItHolds(dialog, since, false, &seen);
                QVERIFY2(backAfter >= 0, qPrintable(seen.text));
                QVERIFY(hexId(dialog) != first);
                typePasswordWhenAsked();
            });
            xdo({"key", "Escape"});
            QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
            left = w->leftWithPassword();
            g_outcomes << QStringLiteral("test: password window destroyed: in front after %1 ms, then the "
                                         "password typed on the X server left the test")
                              .arg(backAfter);
        });
        QVERIFY(left);
    }

    // On GNOME and the desktops like it Enter presses the button that has the keyboard: one
    // Enter in the box is one answer, and while the program waits Enter neither answers nor
    // presses «خروج از برنامه».
    void enterIsOneAnswerAndNothingWhileItWaits_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("start") << "start";
        QTest::newRow("leave the test") << "leave";
        QTest::newRow("lock screen") << "lock";
    }
    void enterIsOneAnswerAndNothingWhileItWaits()
    {
        QFETCH(QString, window);
        DataFolderFixture f;
        QVERIFY(password::setPassword(clinicPassword, nullptr));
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
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::qWait(150);
        auto* panel = w->findChild<privacy::PasswordPanel*>();
        auto failedTries = [] {
            return DataFolderFixture::scalar("SELECT FailedTries FROM Password", {}, store::Db::Flags).toInt();
        };
        for (int i = 1; i <= password::triesBeforeWait; ++i) {
            xdo({"type", "--delay", "20", "wrong"});
            xdo({"key", "Return"});
            if (i < password::triesBeforeWait) {
                QTRY_COMPARE(failedTries(), i);
                QTest::qWait(200);
                QCOMPARE(failedTries(), i);
            }
        }
        QTRY_VERIFY(password::secondsToWait() > 20);
        QVERIFY(!panel->box()->isEnabled());
        for (const char* key : {"Return", "KP_Enter", "Return"}) {
            xdo({"key", key});
            QTest::qWait(150);
            QVERIFY2(w->isVisible(), key);
            if (dialog)
                QCOMPARE(dialog->result(), int(QDialog::Rejected));
        }
        QCOMPARE(failedTries(), 0);
        QVERIFY(password::secondsToWait() > 20);
    }
};

int main(int argc, char* argv[])
{
    const QStringList missing = Desktop::missingTools();
    if (!missing.isEmpty()) {
        std::fprintf(stderr,
                     "FAIL: this test needs a real X server and window manager and the tools that drive them; "
                     "missing: %s (tools/setup installs them)\n",
                     qPrintable(missing.join(u' ')));
        return 1;
    }
    Desktop desktop;
    QString error;
    if (!desktop.start(&error)) {
        std::fprintf(stderr, "FAIL: %s\n", qPrintable(error));
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The theme of GNOME and the desktops like it, where Enter presses the button that has the keyboard.
    setenv("QT_QPA_PLATFORMTHEME", "gnome", 1);
    QApplication app(argc, argv);
    TestLockDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lockdesktop.moc"
