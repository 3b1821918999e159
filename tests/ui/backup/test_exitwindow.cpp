/*
 * Follows the user out of the main window into the exit window and on to one of its three ends:
 * the program ends, the backup window opens, or a new main window comes back. The tests start with
 * leave(), which shows the main window, closes it in the chosen way and hands over the exit
 * window. The buttons are pairs of labels that change places under the mouse, so a test has to
 * move the mouse onto one before it can click.
 */
#include "darvelapp.h"
#include "exitpro.h"
#include "fixture.h"
#include "frm1.h"
#include "frmbackup.h"
#include "hoverbutton.h"
#include "ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace darvel;
using backup::exitpro;

namespace {

// Leaves the main window the way the user asked; returns the exit window then shown.
exitpro* leave(bool byCloseBox)
{
    app::installHooks();
    auto* main = mainwindow::showMainWindow();
    if (byCloseBox)
        main->close();
    else
        main->command("Command6")->click();
    // Anything but exactly one visible exit window gives null, so a second one counts as a failure
    // just as none does.
    const auto shown = visibleWindows<exitpro>();
    return shown.size() == 1 ? shown.first() : nullptr;
}

// Returns null when no label has that object name.
QLabel* picture(QWidget* w, const char* name)
{
    return w->findChild<QLabel*>(name);
}

} // namespace

class TestExitWindow : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { closeAllWindows(); }

    void bothWaysOutOfTheMainWindowLeadHere_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("exit command") << false;
        QTest::newRow("close box") << true;
    }
    void bothWaysOutOfTheMainWindowLeadHere()
    {
        QFETCH(bool, closeBox);
        DataFolderFixture f;
        exitpro* w = leave(closeBox);
        QVERIFY(w);
        QVERIFY(visibleWindows<mainwindow::Frm1>().isEmpty());
        QCOMPARE(w->pos(), QPoint(shell::twips(5000), shell::twips(1500)));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::Tool);
        // A point near the corner, clear of the controls, shows the background colour.
        QCOMPARE(w->grab().toImage().pixelColor(5, 5), QColor(0, 192, 192));
        QCOMPARE(picture(w, "Label1")->text(), QString("آيا براي خروج از برنامه اطمينان داريد"));
        QVERIFY(!w->backupBox()->isChecked());
        QCOMPARE(w->backupBox()->text(), QString("تهيه نسخه پشتيبان"));
        // The confirm button stands at the right, the cancel button at the left.
        QVERIFY(picture(w, "k1")->x() > picture(w, "C1")->x());
        // Reaching the confirmation must not end the program yet.
        QCOMPARE(shell::testing::endProgramCalls(), 0);
    }

    void hoverButtons()
    {
        DataFolderFixture f;
        exitpro* w = leave(false);
        QLabel *k1 = picture(w, "k1"), *k2 = picture(w, "k2"), *c1 = picture(w, "C1"), *c2 = picture(w, "C2");
        QVERIFY(k1->isVisible() && !k2->isVisible() && c1->isVisible() && !c2->isVisible());
        QCOMPARE(k1->size(), QSize(shell::twips(1440), shell::twips(525)));
        // Both pictures of a button cover the same rectangle, so the swap does not move it from
        // under the mouse.
        QCOMPARE(k2->geometry(), k1->geometry());
        QCOMPARE(c2->geometry(), c1->geometry());
        QCOMPARE(k1->cursor().shape(), Qt::PointingHandCursor);

        QTest::mouseClick(k1, Qt::LeftButton); // the normal picture does not react
        QTest::mouseClick(c1, Qt::LeftButton);
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        QVERIFY(w->isVisible());

        QTest::mouseMove(k1, k1->rect().center());
        // Moving onto the normal picture hides it and shows its partner, which is the one that
        // takes clicks.
        QVERIFY(!k1->isVisible() && k2->isVisible());
        QTest::mouseMove(c1, c1->rect().center());
        QVERIFY(!c1->isVisible() && c2->isVisible());
        QVERIFY(k2->isVisible()); // stays until the mouse is over the background
        // One move over the bare background puts both buttons back.
        QTest::mouseMove(w, QPoint(3, 3));
        QVERIFY(k1->isVisible() && !k2->isVisible() && c1->isVisible() && !c2->isVisible());
    }

    void checkBoxTextBlinksWithTheCaption()
    {
        DataFolderFixture f;
        exitpro* w = leave(false);
        QCheckBox* box = w->backupBox();
        box->setChecked(true);
        // Collects the distinct texts, looked at every 50 ms for 2.2 s, so the order and exact
        // moment of the changes do not matter.
        QSet<QString> seen;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2200) {
            QTest::qWait(50);
            seen.insert(box->text());
            // The blinking changes the text and must leave the user's tick alone.
            QVERIFY(box->isChecked());
        }
        // The leading space tells this blink text from the one the box opens with, so finding it
        // shows that the text was really changed.
        QVERIFY(seen.contains(" تهيه نسخه پشتيبان"));
        QVERIFY(seen.contains("پشتيبان گيري"));
        // The opening text is allowed too, because the first samples may come before the first
        // change.
        for (const QString& text : seen)
            QVERIFY2(QStringList({"تهيه نسخه پشتيبان", " تهيه نسخه پشتيبان", "پشتيبان گيري"}).contains(text),
                     qPrintable(text));
    }

    void confirm_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("escape");
        // Esc counts as confirming, not as cancelling: unticked it ends the program, ticked it
        // leads to the backup window.
        QTest::newRow("Esc, unticked") << false << true;
        QTest::newRow("Esc, ticked") << true << true;
        QTest::newRow("confirm picture, unticked") << false << false;
        QTest::newRow("confirm picture, ticked") << true << false;
    }
    void confirm()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, escape);
        DataFolderFixture f;
        exitpro* w = leave(false);
        w->backupBox()->setChecked(ticked);
        if (escape) {
            QTest::keyClick(w, Qt::Key_Escape);
        } else {
            // The move has to come first: it brings up the second picture, and the normal one
            // ignores clicks.
            QTest::mouseMove(picture(w, "k1"), QPoint(5, 5));
            QTest::mouseClick(picture(w, "k2"), Qt::LeftButton);
        }
        if (ticked) {
            // With the box ticked the program must go on, because the backup has still to be made;
            // the backup window takes over from here.
            QCOMPARE(shell::testing::endProgramCalls(), 0);
            QCOMPARE(visibleWindows<backup::Frmbackup>().size(), 1);
            QVERIFY(!w->isVisible());
        } else {
            QCOMPARE(shell::testing::endProgramCalls(), 1);
            QVERIFY(visibleWindows<backup::Frmbackup>().isEmpty());
        }
        QVERIFY(visibleWindows<mainwindow::Frm1>().isEmpty());
    }

    void cancelBringsBackANewMainWindow()
    {
        DataFolderFixture f;
        // Stored before leaving, so the new main window is expected with the skin of theme 3,
        // galaxy.skn.
        f.exec("UPDATE Theme SET TH = '3'");
        exitpro* w = leave(true);
        QTest::mouseMove(picture(w, "C1"), QPoint(5, 5));
        QTest::mouseClick(picture(w, "C2"), Qt::LeftButton);
        // Asked for again before the cancelled one is deleted: a new one.
        exitpro* next = exitpro::instance();
        // The old window still exists at this point, so a different address really means a
        // different object.
        QVERIFY(next != w);
        QVERIFY(!next->isVisible());
        QVERIFY(visibleWindows<exitpro>().isEmpty());
        const auto mains = visibleWindows<mainwindow::Frm1>();
        QCOMPARE(mains.size(), 1);
        // The new main window must ask again when it is closed, as the first one did.
        QCOMPARE(mains.first()->closeMode(), mainwindow::Frm1::CloseMode::Confirm);
        QCOMPARE(mains.first()->property("skin").toString(), QString("galaxy.skn"));
        QCOMPARE(shell::testing::endProgramCalls(), 0);

        // The next exit, even before the old confirmation is deleted, starts with a
        // fresh, unticked one.
        mains.first()->command("Command6")->click();
        const auto again = visibleWindows<exitpro>();
        // The cancelled window must not show up beside the new one.
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.first()->backupBox()->isChecked());
    }
};

QTEST_MAIN(TestExitWindow)
#include "test_exitwindow.moc"
