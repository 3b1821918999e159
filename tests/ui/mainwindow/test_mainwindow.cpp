/*
 * Clicks through the main window Frm1 and checks the effects by way of hook counters, the shell's
 * test recorders and the fixture's database. Before each test, init installs hooks that count
 * their calls and hand out plain widgets as the scoring and exit windows; cleanup deletes those
 * widgets and any Frm1 still open. Tests in which the window goes away hold it in a QPointer and
 * poll with QTRY_VERIFY, which keeps events running until the deletion has happened.
 */
#include "fixture.h"
#include "frm1.h"
#include "persiantext.h"
#include "ui.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace darvel;
using mainwindow::Frm1;

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // How often each hook has run since init; a fresh value is assigned before every test.
    struct Calls {
        int runTest = 0, scoring = 0, subjectList = 0, exitWindow = 0;
    } m_calls;
    // A QPointer turns null when its widget is deleted elsewhere, so cleanup can delete it
    // regardless and the hook knows when to make a new one.
    QPointer<QWidget> m_exit;
    QPointer<QWidget> m_scoring;
    bool m_scoringOpens = true; // false: as when the scoring window cannot be loaded

    void installCountingHooks()
    {
        m_calls = {};
        mainwindow::MainWindowHooks h;
        h.runTest = [this](Frm1*) { ++m_calls.runTest; };
        // The call is counted even when no window is returned, so a test can tell a refused
        // command from one that was tried and failed.
        h.scoring = [this](Frm1*) -> QWidget* {
            ++m_calls.scoring;
            if (m_scoringOpens && !m_scoring)
                m_scoring = new QWidget;
            return m_scoringOpens ? m_scoring.data() : nullptr;
        };
        h.subjectList = [this](Frm1*) { ++m_calls.subjectList; };
        // One widget serves repeated requests, while the counter still rises with each of them.
        h.exitWindow = [this]() -> QWidget* {
            ++m_calls.exitWindow;
            if (!m_exit)
                m_exit = new QWidget;
            return m_exit;
        };
        Frm1::setHooks(h);
    }

private slots:
    void init()
    {
        m_scoringOpens = true;
        // The hooks belong to the class and not to one window, so they outlast a test; this undoes
        // a test that installed none.
        installCountingHooks();
    }
    void cleanup()
    {
        delete m_exit;
        delete m_scoring;
        // topLevelWidgets returns a list of its own, so deleting windows inside the loop does not
        // disturb the iteration.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frm1*>(w))
                delete w;
    }

    void loadStep()
    {
        DataFolderFixture f;
        // The name is changed first, so the title check below also shows that the title does not
        // come from this column.
        f.exec("UPDATE Theme SET Name = 'کلینیک مهر'");
        Frm1* w = mainwindow::showMainWindow();
        QCOMPARE(w->windowTitle(), QString("Darvel"));
        QCOMPARE(w->findChild<QLabel*>("SkinLabel9")->text(), QString("Darvel 2.3"));
        QCOMPARE(w->closeMode(), mainwindow::Frm1::CloseMode::Confirm);
        QCOMPARE(w->pos(), QPoint(156, 51));
        QCOMPARE(w->size(), QSize(711, 566));
        QCOMPARE(w->property("skin").toString(), QString("chizh.skn"));
        QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
        for (const char* p : {"Frame10", "Frame1", "Frame6", "Frame8", "Frame9"})
            QVERIFY(!w->panel(p)->isVisible());
        const QStringList names{"Command1", "Command2", "Command3",  "Command4",  "Command11",
                                "Command5", "Command9", "Command12", "Command17", "Command6"};
        // Starting at -1 lets a first button at y = 0 pass; the strict comparison then requires
        // each command to lie below the one before, in the order listed and not by number.
        int lastTop = -1;
        for (const QString& n : names) {
            QPushButton* b = w->command(n);
            QVERIFY2(b, qPrintable(n));
            QVERIFY(b->y() > lastTop);
            lastTop = b->y();
        }
        QCOMPARE(w->command("Command19")->text(), QString("دانلود ليست نرم افزار "));
    }

    void guardedCommandsDoNothingWithoutSubjects()
    {
        DataFolderFixture f;
        Frm1* w = mainwindow::showMainWindow();
        w->command("Command2")->click();
        w->command("Command3")->click();
        w->command("Command4")->click();
        w->command("Command12")->click();
        // Counters cannot go below zero, so a sum of 0 means that none of the three hooks ran.
        // Command12 has no counter here; it is covered by the two checks that follow.
        QCOMPARE(m_calls.runTest + m_calls.scoring + m_calls.subjectList, 0);
        QVERIFY(w->isVisible());
        // The refusal is silent: no message was recorded either.
        QVERIFY(shell::testing::shown().isEmpty());
    }

    void guardUsesTheViewReadAtCreation()
    {
        DataFolderFixture f;
        f.addSubject("1");
        QPointer<Frm1> w = mainwindow::showMainWindow();
        // The window has already read its subjects, so emptying the tables now must not stop the
        // commands.
        f.exec("DELETE FROM Answer");
        f.exec("DELETE FROM IDE");
        w->command("Command2")->click();
        w->command("Command4")->click();
        QCOMPARE(m_calls.runTest, 1);
        QCOMPARE(m_calls.subjectList, 1);
        // the scoring command closes the main window quietly
        w->command("Command3")->click();
        QCOMPARE(m_calls.scoring, 1);
        QTRY_VERIFY(!w);
        // The window is gone without the exit hook having run, which is what sets this close apart
        // from the user's own.
        QCOMPARE(m_calls.exitWindow, 0);
    }

    void mainWindowStaysWhenTheScoringWindowCannotOpen()
    {
        DataFolderFixture f;
        f.addSubject("1");
        m_scoringOpens = false;
        QPointer<Frm1> w = mainwindow::showMainWindow();
        w->command("Command3")->click();
        QCOMPARE(m_calls.scoring, 1);
        // Closing takes effect through the event loop, so a check straight after the click could
        // pass too early; 50 ms gives a wrong close time to happen.
        QTest::qWait(50);
        QVERIFY(w && w->isVisible());
    }

    void closePanelsDropsThePendingRegistration()
    {
        DataFolderFixture f;
        f.addSubject("1");
        Frm1* w = mainwindow::showMainWindow();
        // Sets up a half-finished registration by hand: panel open, its command disabled and an
        // added row that has not been saved.
        w->panel("Frame10")->show();
        w->command("Command1")->setEnabled(false);
        w->subjectView().addRow();
        w->subjectView().setValue("Code", "2");
        w->command("Command9")->click(); // settings closes the panels first
        QVERIFY(!w->panel("Frame10")->isVisible());
        QVERIFY(w->panel("Frame8")->isVisible());
        QCOMPARE(w->panel("Frame8")->geometry(), QRect(177, 234, 370, 230));
        QVERIFY(w->command("Command1")->isEnabled());
        QVERIFY(!w->subjectView().isAdding());
        // Only subject "1" is stored; the pending row with code "2" was dropped and not written.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM IDE").toInt(), 1);
    }

    void exitCommandHandsOverToTheExitWindow()
    {
        DataFolderFixture f;
        QPointer<Frm1> w = mainwindow::showMainWindow();
        w->command("Command6")->click();
        QTRY_VERIFY(!w);
        QVERIFY(m_exit && m_exit->isVisible());
        // At 15 units to the pixel, 5000 / 15 gives 333 and 1500 / 15 gives 100.
        QCOMPARE(m_exit->pos(), QPoint(333, 100)); // left 5000, top 1500
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void closeBoxAndEscape()
    {
        DataFolderFixture f;
        QPointer<Frm1> w = mainwindow::showMainWindow();
        w->close();
        QTRY_VERIFY(!w);
        QCOMPARE(m_calls.exitWindow, 1);
        m_exit->hide();
        w = mainwindow::showMainWindow();
        // The count already stands at 1 from the close above, so Escape accounts for two more
        // calls.
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!w);
        QCOMPARE(m_calls.exitWindow, 3); // the exit command, then the close step
    }

    void quietCloseShowsNoExitWindow()
    {
        DataFolderFixture f;
        QPointer<Frm1> w = mainwindow::showMainWindow();
        // Text3 mirrors the close mode: "2" while it is Confirm, the mode a new window starts in,
        // and "1" once it is Quiet.
        QCOMPARE(w->findChild<QLineEdit*>("Text3")->text(), QString("2"));
        w->setCloseMode(Frm1::CloseMode::Quiet);
        QCOMPARE(w->findChild<QLineEdit*>("Text3")->text(), QString("1"));
        w->close();
        QTRY_VERIFY(!w);
        QCOMPARE(m_calls.exitWindow, 0);
    }

    void withoutAnExitWindowLeavingEndsTheProgram()
    {
        DataFolderFixture f;
        // Must come before the window is used: with no exit hook there is nothing to hand over to,
        // and leaving ends the program itself.
        Frm1::setHooks({});
        QPointer<Frm1> w = mainwindow::showMainWindow();
        w->command("Command6")->click();
        QTRY_VERIFY(!w);
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    void hints()
    {
        DataFolderFixture f;
        Frm1* w = mainwindow::showMainWindow();
        auto* strip = w->findChild<QLabel*>("SkinLabel2");
        QVERIFY(!strip->isVisible());
        // The events are sent straight to the widgets, so the test does not depend on where the
        // real pointer is.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(w->command("Command4"), &enter);
        QVERIFY(strip->isVisible());
        QVERIFY(strip->text().startsWith(" درصورتيکه کد آزمودني"));
        // a button without a hint leaves the strip as it is
        QApplication::sendEvent(w->command("Command5"), &enter);
        QVERIFY(strip->text().startsWith(" درصورتيکه کد آزمودني"));
        // the menu column's background clears it
        QWidget* menu = w->findChild<QFrame*>("Frame7");
        // The position (2, 2) is in the frame's own coordinates. Sending the event to the frame
        // itself makes it count as its background, whatever buttons lie on top.
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), menu->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(menu, &move);
        QVERIFY(!strip->isVisible());
        QVERIFY(strip->text().isEmpty());
        QApplication::sendEvent(w->command("Command9"), &enter);
        QVERIFY(strip->text().startsWith("با کليک بر روي اين دکمه"));
    }

    void linksOpenTheirAddresses()
    {
        DataFolderFixture f;
        QStringList opened;
        bool browser = true;
        // The opener's result says whether a browser took the address. The flag is captured by
        // reference, so changing it later changes the answer without installing a new opener.
        shell::testing::setAddressOpener([&](const QString& a) {
            opened << a;
            return browser;
        });
        Frm1* w = mainwindow::showMainWindow();
        w->findChild<QPushButton*>("CmdHelp")->click();
        w->findChild<QPushButton*>("Command19")->click();
        w->findChild<QPushButton*>("Picture1")->click();
        // Three clicks give four addresses, so at least one button opens more than one.
        QCOMPARE(opened.size(), 4);
        QVERIFY(opened[0].endsWith("software/psychological-2/darvel-inventory-short-form.html"));
        QVERIFY(opened[1].endsWith("/Soft/soft-list2.pdf"));
        QVERIFY(shell::testing::shownTexts("message").isEmpty());

        // Without a browser the user is told once, with the address isolated to open by hand.
        browser = false;
        // Cleared so that opened[0] below is the address from this click.
        opened.clear();
        w->findChild<QPushButton*>("Picture1")->click();
        QCOMPARE(opened.size(), 1);
        const QStringList told = shell::testing::shownTexts("message");
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains(base::isolate(opened[0])), qPrintable(told[0]));
    }

    void calculatorFromTheSettingOrAClearMessage()
    {
        DataFolderFixture f;
        QStringList started;
        shell::testing::setProgramStarter([&](const QString& p, const QString&) {
            started << p;
            return true;
        });
        {
            // The inner block closes the file, which puts its contents on disk before the window
            // and the command can look for the setting.
            QFile ini(f.file("darvel.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[programs]\ncalculator=/bin/true\n");
        }
        Frm1* w = mainwindow::showMainWindow();
        w->command("Command5")->click();
        QCOMPARE(started, QStringList({"/bin/true"}));
        QFile::remove(f.file("darvel.ini"));
        // With the setting gone and every start reported as failed, the command has nothing left
        // but to tell the user.
        shell::testing::setProgramStarter([&](const QString&, const QString&) { return false; });
        w->command("Command5")->click();
        // The recorder covers both clicks, so a size of 1 also shows that the successful start
        // gave no message.
        QCOMPARE(shell::testing::shownTexts("message").size(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
