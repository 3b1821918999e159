/*
 * Drives the main window's settings panel and the panels opened from it, using clicks and key
 * events, and checks what shows on screen against what the database holds. Each test first builds
 * a DataFolderFixture and only then opens the window, so the window starts from that fixture's
 * data; some tests change the Theme table in between. Two databases are involved: check1 is read
 * from the Theme table in store::Db::Flags, while Name, Adress and TH are read from the Theme
 * table in the default one. Widgets are found by object name through small helpers, so renaming
 * one breaks tests at run time and not at compile time. The last test follows a theme choice
 * through a change of windows: the main window goes, a confirmation takes its place, and a new
 * main window follows.
 */
#include "darvelapp.h"
#include "fixture.h"
#include "frm1.h"
#include "frmskin.h"
#include "hoverbutton.h"
#include "persiantext.h"
#include "ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace darvel;

namespace {

// Installs the hooks before the first window shows. Tests that reopen the window later call
// showMainWindow() directly, so the hooks are installed once per test function.
mainwindow::Frm1* openMain()
{
    app::installHooks();
    return mainwindow::showMainWindow();
}

// Takes the window as an argument because a reopened window has a check box of its own; a pointer
// from the closed window must not be reused.
QCheckBox* flagBox(mainwindow::Frm1* w)
{
    return w->findChild<QCheckBox*>("Check1");
}
// findChild() searches all levels, so a field is found whichever panel holds it. It gives null for
// an unknown name, and callers use the result unchecked, so the name must exist.
QLineEdit* box(mainwindow::Frm1* w, const char* name)
{
    return w->findChild<QLineEdit*>(name);
}
// The tests compare this label with Theme.Name, and with the name field while it is being edited.
QString header(mainwindow::Frm1* w)
{
    return w->findChild<QLabel*>("SkinLabel1")->text();
}

// Leaves Frame8 open. Buttons such as Command67 and Command68 are reached this way, so the tests
// call this before clicking them.
void openSettings(mainwindow::Frm1* w)
{
    w->command("Command9")->click();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also when a check failed and
    // returned early. Without it a leftover window would be counted by visibleWindows() in the
    // next test. The fixture is a local of the test, so it is already destroyed when the windows
    // are closed here.
    void cleanup() { closeAllWindows(); }

    void settingsPanelHoldsItsCommands()
    {
        DataFolderFixture f;
        auto* w = openMain();
        openSettings(w);
        QFrame* panel = w->panel("Frame8");
        QVERIFY(panel->isVisible());
        // Captions are compared exactly: the leading space in two of them is part of the expected
        // text.
        const QList<QPair<const char*, QString>> captions = {
            {"Command68", "تغيير تم برنامه"},
            {"Command67", " تعريف نام کلينيک"},
            {"Command66", " ويرايش سوالات"},
            {"Command65", "انتخاب آرم کلينيک"},
            {"Command69", "خروج"},
        };
        // The search starts at the panel and not at the window, so a button with the right caption
        // but placed elsewhere gives null here.
        for (const auto& [name, caption] : captions)
            QCOMPARE(panel->findChild<QPushButton*>(name)->text(), caption);
        QCOMPARE(panel->findChild<QLabel*>("SkinLabel21_8")->text(), QString("وضعيت نمايش آرم را مشخص نمائيد"));
        QCOMPARE(flagBox(w)->layoutDirection(), Qt::RightToLeft);

        // The item editor opens while the settings panel stays, so two panels are visible at once.
        // The exit button then has to close both.
        panel->findChild<QPushButton*>("Command66")->click();
        QVERIFY(w->panel("Frame1")->isVisible());
        QVERIFY(panel->isVisible());

        panel->findChild<QPushButton*>("Command69")->click();
        QVERIFY(!panel->isVisible());
        QVERIFY(!w->panel("Frame1")->isVisible());
    }

    void flagCaptionFollowsTheStoredValueBothWays()
    {
        DataFolderFixture f;
        auto* w = openMain();
        openSettings(w);
        QCheckBox* flag = flagBox(w);
        // A new fixture is expected to start with the flag off; the test goes from 0 to 1 and back
        // to 0.
        QVERIFY(!flag->isChecked());
        QCOMPARE(flag->text(), QString("آرم را نمايش نمي دهد"));

        QTest::mouseClick(flag, Qt::LeftButton);
        QCOMPARE(flag->text(), QString("آرم را نمايش مي دهد"));
        // The click alone stores the value: no save button is pressed before this read.
        QCOMPARE(f.scalar("SELECT check1 FROM Theme", {}, store::Db::Flags).toInt(), 1);

        // A new main window shows the stored state with its caption.
        w->close();
        auto* again = mainwindow::showMainWindow();
        openSettings(again);
        QVERIFY(flagBox(again)->isChecked());
        QCOMPARE(flagBox(again)->text(), QString("آرم را نمايش مي دهد"));

        QTest::mouseClick(flagBox(again), Qt::LeftButton);
        QCOMPARE(flagBox(again)->text(), QString("آرم را نمايش نمي دهد"));
        QCOMPARE(f.scalar("SELECT check1 FROM Theme", {}, store::Db::Flags).toInt(), 0);
    }

    void flagThatCannotBeWrittenStillChangesTheCaption()
    {
        DataFolderFixture f;
        auto* w = openMain();
        // The table goes after the window is built but before the panel opens, so both the opening
        // and the click run without it. The single expected message covers both steps.
        f.exec("DROP TABLE Theme", {}, store::Db::Flags);
        openSettings(w);
        QTest::mouseClick(flagBox(w), Qt::LeftButton);
        QCOMPARE(flagBox(w)->text(), QString("آرم را نمايش مي دهد"));
        // the settings database that lost its table says so, once, and in Persian
        const QStringList shown = shell::testing::shownTexts();
        QCOMPARE(shown.size(), 1);
        // The text has two parts: a Persian opening for the user, and the database engine's own
        // error kept inside it.
        QVERIFY2(shown.first().startsWith("پایگاه داده ناقص است") && shown.first().contains("no such table"),
                 qPrintable(shown.first()));
    }

    void clinicNameReachesTheHeaderLetterByLetterAndIsSavedWithAnEmptyAddress()
    {
        DataFolderFixture f;
        // Set before the window opens, because the header is expected to show the stored name from
        // the start.
        f.exec("UPDATE Theme SET Name = ?, Adress = ?", {"کلینیک قدیم", "تهران"});
        auto* w = openMain();
        QCOMPARE(header(w), QString("کلینیک قدیم"));
        openSettings(w);
        w->findChild<QPushButton*>("Command67")->click();
        QFrame* clinic = w->panel("Frame9");
        QVERIFY(clinic->isVisible());
        QVERIFY(w->panel("Frame8")->isVisible());
        // The expected place is given in twips, 1440 to the inch; twipsRect() turns it into widget
        // coordinates.
        QCOMPARE(clinic->geometry(), shell::twipsRect(1620, 840, 6075, 2295));
        QCOMPARE(box(w, "Text2")->text(), QString("کلینیک قدیم"));
        QCOMPARE(box(w, "Text14")->text(), QString("تهران"));

        QLineEdit* name = box(w, "Text2");
        name->clear();
        // The header follows the field at once, even to an empty name, before anything is saved.
        QCOMPARE(header(w), QString());
        const QString typed = QStringLiteral("مهر");
        QString sofar;
        for (const QChar c : typed) {
            // The letter travels as the event's text with Key_unknown, because keyClick() takes
            // only a key code or a plain char. After the three events the header must read م, then
            // مه, then مهر.
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
            sofar += c;
            QCOMPARE(header(w), sofar);
        }
        box(w, "Text14")->clear();
        // The header already shows the new name here, but the table must keep the old one until
        // Command64 is clicked.
        QCOMPARE(f.scalar("SELECT Name FROM Theme").toString(), QString("کلینیک قدیم"));
        w->findChild<QPushButton*>("Command64")->click();
        QVERIFY(!clinic->isVisible());
        QVERIFY(w->panel("Frame8")->isVisible());
        QCOMPARE(f.scalar("SELECT Name FROM Theme").toString(), typed);
        // toString() gives an empty text for an SQL NULL as well as for '', so this accepts
        // either.
        QCOMPARE(f.scalar("SELECT Adress FROM Theme").toString(), QString());
        // Saving has to change the existing row; a save that inserted a second one would give 2.
        QCOMPARE(f.scalar("SELECT count(*) FROM Theme").toInt(), 1);

        w->close();
        QCOMPARE(header(mainwindow::showMainWindow()), typed);
    }

    void cancelWritesNothingAndPutsTheStoredNameBack()
    {
        DataFolderFixture f;
        f.exec("UPDATE Theme SET Name = ?", {"دارا"});
        auto* w = openMain();
        openSettings(w);
        w->findChild<QPushButton*>("Command67")->click();
        // setText() emits textChanged but not textEdited, so the header has to follow changes made
        // by code as well as typed ones.
        box(w, "Text2")->setText("چیز دیگر");
        QCOMPARE(header(w), QString("چیز دیگر"));
        w->findChild<QPushButton*>("Command7")->click();
        QVERIFY(!w->panel("Frame9")->isVisible());
        QCOMPARE(f.scalar("SELECT Name FROM Theme").toString(), QString("دارا"));
        // The header was already changed by the edit above, so leaving the table alone is not
        // enough: cancelling has to put the stored name back on screen too.
        QCOMPARE(header(w), QString("دارا"));
    }

    void logoCommandStartsTheLogoToolOrSaysWhy()
    {
        DataFolderFixture f;
        auto* w = openMain();
        openSettings(w);
        QStringList started;
        // Stands in for the real launch, so no program is started. Each call adds two entries,
        // program and folder, and returns true to report success. It refers to the local list, so
        // it must not be called once this function has returned; the empty starter set further
        // down replaces it.
        shell::testing::setProgramStarter([&](const QString& program, const QString& dir) {
            started << program << dir;
            return true;
        });
        w->findChild<QPushButton*>("Command65")->click();
        QCOMPARE(started.size(), 2);
        QCOMPARE(QFileInfo(started[0]).fileName(), QString("logostore"));
        // The tool is expected beside the running executable, and the fixture's folder is handed
        // to it. Canonical paths are compared for the folder, so a temporary folder reached
        // through a symbolic link still matches.
        QCOMPARE(QFileInfo(started[0]).absolutePath(), QCoreApplication::applicationDirPath());
        QCOMPARE(QFileInfo(started[1]).canonicalFilePath(), QFileInfo(f.path()).canonicalFilePath());
        QVERIFY(w->panel("Frame8")->isVisible());
        QVERIFY(shell::testing::shownTexts("message").isEmpty());

        // With an empty starter the same click must end in one message that names the program.
        shell::testing::setProgramStarter({});
        w->findChild<QPushButton*>("Command65")->click();
        const QStringList messages = shell::testing::shownTexts("message");
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].contains("logostore"));
    }

    void themeListHoldsElevenThemesAndItsExit()
    {
        DataFolderFixture f;
        auto* w = openMain();
        openSettings(w);
        w->findChild<QPushButton*>("Command68")->click();
        QFrame* list = w->panel("Frame6");
        QVERIFY(list->isVisible());
        QVERIFY(w->panel("Frame8")->isVisible());
        QCOMPARE(list->geometry(), shell::twipsRect(3420, 780, 2595, 7575));
        // Listed from top to bottom as they stand on screen, not by number: entry i pairs with
        // caption i, so theme 4 is Command42 and theme 5 is Command50. The last entry, Command46,
        // is the exit.
        const QStringList names = {"Command45", "Command44", "Command43", "Command42", "Command50", "Command49",
                                   "Command48", "Command47", "Command41", "Command52", "Command53", "Command46"};
        const QStringList captions = {" تم شماره 1", "تم شماره 2",   "تم شماره 3",  "تم شماره 4",
                                      " تم شماره 5", "تم شماره 6",   "تم شماره 7",  "تم شماره 8",
                                      "تم شماره 9",  "تم شماره 10 ", "تم شماره 11", "خروج"};
        // Starts below zero so that a first button at top 0 passes. The strict comparison then
        // rejects two buttons at the same height.
        int lastTop = -1;
        for (int i = 0; i < names.size(); ++i) {
            auto* b = list->findChild<QPushButton*>(names[i]);
            QVERIFY2(b, qPrintable(names[i]));
            // Theme numbers are shown in the reader's digits, so the expected caption goes through
            // the same conversion.
            QCOMPARE(b->text(), base::displayDigits(captions[i]));
            QVERIFY(b->geometry().top() > lastTop);
            // A button's geometry is relative to its parent, so this comparison relies on the
            // buttons being direct children of the list.
            QVERIFY(list->rect().contains(b->geometry()));
            lastTop = b->geometry().top();
        }
        list->findChild<QPushButton*>("Command46")->click();
        QVERIFY(!list->isVisible());
        QVERIFY(w->panel("Frame8")->isVisible());
    }

    // What the user types after opening a panel lands in that panel, not in the button that opened it.
    void openedPanelsTakeTheKeyboard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("panel");
        QTest::newRow("settings") << "Command9"
                                  << "Frame8";
        QTest::newRow("clinic") << "Command67"
                                << "Frame9";
        QTest::newRow("themes") << "Command68"
                                << "Frame6";
        QTest::newRow("item editor") << "Command66"
                                     << "Frame1";
    }
    void openedPanelsTakeTheKeyboard()
    {
        QFETCH(QString, command);
        QFETCH(QString, panel);
        DataFolderFixture f;
        auto* w = openMain();
        // focusWidget() gives null while no window of the program has the focus, so the check has
        // to wait for activation.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Command9 opens the settings panel itself; the other commands lie on that panel and need
        // it open first.
        if (command != "Command9")
            openSettings(w);
        w->findChild<QPushButton*>(command)->click();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(w->panel(panel)->isAncestorOf(focused), qPrintable(focused->objectName()));
    }

    // The title line under the clinic name stays in sight whichever panel is open.
    void noPanelHidesTheTitleLine_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("panel");
        QTest::newRow("registration") << "Command1"
                                      << "Frame10";
        QTest::newRow("settings") << "Command9"
                                  << "Frame8";
        QTest::newRow("clinic") << "Command67"
                                << "Frame9";
        QTest::newRow("themes") << "Command68"
                                << "Frame6";
        QTest::newRow("item editor") << "Command66"
                                     << "Frame1";
    }
    void noPanelHidesTheTitleLine()
    {
        QFETCH(QString, command);
        QFETCH(QString, panel);
        DataFolderFixture f;
        // Gives the header a real line of text: an empty label would pass the height check
        // whatever its size.
        f.exec("UPDATE Theme SET Name = 'کلینیک روان‌شناسی مهر'");
        auto* w = openMain();
        if (command != "Command9" && command != "Command1")
            openSettings(w);
        w->findChild<QPushButton*>(command)->click();
        QVERIFY(w->panel(panel)->isVisible());
        for (const char* name : {"SkinLabel9", "SkinLabel1"}) {
            auto* line = w->findChild<QLabel*>(name);
            // The whole line of text fits in its label, and no open panel lies over the label.
            QVERIFY(line->fontMetrics().tightBoundingRect(line->text()).height() <= line->contentsRect().height());
            // All five panels are checked and not just the one opened, because the settings panel
            // stays visible behind those opened from it. Both geometries are relative to a parent,
            // so labels and panels must share one.
            for (const char* other : {"Frame10", "Frame1", "Frame6", "Frame8", "Frame9"})
                if (w->panel(other)->isVisible())
                    QVERIFY2(!w->panel(other)->geometry().intersects(line->geometry()), other);
        }
        QVERIFY(!w->findChild<QLabel*>("SkinLabel1")
                     ->geometry()
                     .intersects(w->findChild<QLabel*>("SkinLabel9")->geometry()));
    }

    void choosingATheme_data()
    {
        QTest::addColumn<int>("key"); // 0: the confirm picture is clicked
        QTest::newRow("confirm picture") << 0;
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // Follows one choice from the button to the new main window. The rows differ only in how the
    // confirmation is dismissed; all four must lead to the same end.
    void choosingATheme()
    {
        QFETCH(int, key);
        DataFolderFixture f;
        f.addSubject("1");
        auto* w = openMain();
        w->command("Command1")->click();
        QVERIFY(w->panel("Frame10")->isVisible());
        // Leaves a registration half filled in. Changing the theme must not save it: the count of
        // IDE below has to stay at the one subject added above.
        w->findChild<QLineEdit*>("Text6")->setText("نیمه‌کاره");
        openSettings(w);
        w->findChild<QPushButton*>("Command68")->click();
        QVERIFY(!w->panel("Frame10")->isVisible());
        // Command42 is theme 4, hence the "4" expected in TH and later in Text1 of the new main
        // window.
        w->findChild<QPushButton*>("Command42")->click();

        QCOMPARE(f.scalar("SELECT TH FROM Theme").toString(), QString("4"));
        QCOMPARE(f.scalar("SELECT count(*) FROM IDE").toInt(), 1);
        QVERIFY(visibleWindows<mainwindow::Frm1>().isEmpty());
        QVERIFY(shell::testing::shownTexts().isEmpty());
        // For a moment no main window is visible; that must not end the program.
        QCOMPARE(shell::testing::endProgramCalls(), 0);

        const auto confirmations = visibleWindows<settings::Frmskin>();
        QCOMPARE(confirmations.size(), 1);
        settings::Frmskin* skin = confirmations[0];
        QVERIFY(skin->windowFlags() & Qt::FramelessWindowHint);
        // This name carries no theme number, so the colour check below is what ties the window to
        // theme 4.
        QCOMPARE(skin->property("skin").toString(), QString("_temp.skn"));
        // drawn in the new theme: the top of theme 4's window gradient, not one fixed colour
        const QColor corner = skin->grab().toImage().pixelColor(3, 3);
        // Each channel may differ by up to 5, which allows for the gradient: red 0xdf is 223, so
        // 218 to 228 passes.
        QVERIFY2(qAbs(corner.red() - 0xdf) < 6 && qAbs(corner.green() - 0xf5) < 6 && qAbs(corner.blue() - 0xf5) < 6,
                 qPrintable(corner.name()));
        QCOMPARE(skin->findChild<QLabel*>("Label3_1")->text(), QString("تعويض تم"));
        QCOMPARE(skin->findChild<QLabel*>("Label3_0")->text(), QString("تغييرات با موفقيت به پايان رسيد"));

        if (key) {
            QTest::keyClick(skin, Qt::Key(key));
        } else {
            QLabel* k1 = skin->findChild<QLabel*>("k1");
            QLabel* k2 = skin->findChild<QLabel*>("k2");
            QVERIFY(k1->isVisible() && !k2->isVisible());
            QTest::mouseClick(k1, Qt::LeftButton); // the normal picture does not react
            QCOMPARE(visibleWindows<mainwindow::Frm1>().size(), 0);
            QTest::mouseMove(k1, k1->rect().center());
            QVERIFY(!k1->isVisible() && k2->isVisible());
            // A point in the window's corner, away from the pictures, so the hover ends and the
            // first picture returns. Hovering swaps the two, and only a click on the second closes
            // the window, hence the further move before the last click.
            QTest::mouseMove(skin, QPoint(2, 2));
            QVERIFY(k1->isVisible() && !k2->isVisible());
            QTest::mouseMove(k1, k1->rect().center());
            QTest::mouseClick(k2, Qt::LeftButton);
        }
        QVERIFY(visibleWindows<settings::Frmskin>().isEmpty());
        const auto mains = visibleWindows<mainwindow::Frm1>();
        QCOMPARE(mains.size(), 1);
        QCOMPARE(mains[0]->property("skin").toString(), QString("_temp.skn"));
        QCOMPARE(mains[0]->closeMode(), mainwindow::Frm1::CloseMode::Confirm);
        QCOMPARE(mains[0]->findChild<QLineEdit*>("Text1")->text(), QString("4"));
    }
};

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
