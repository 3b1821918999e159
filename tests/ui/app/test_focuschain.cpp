#include "darvelapp.h"
#include "database.h"
#include "exitpro.h"
#include "fixture.h"
#include "frm1.h"
#include "frmbackup.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmtest.h"
#include "itembank.h"
#include "itemeditor.h"
#include "persian.h"
#include "progress.h"
#include "report.h"
#include "reportpreview.h"
#include "ui.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFrame>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

using namespace darvel;

// Where Tab, Shift+Tab and the window's own keys take the focus, window by window: every stop
// can be seen, none is hidden or covered, and none keeps the keyboard to itself.
class TestFocusChain : public QObject {
    Q_OBJECT
private:
    static QString focusName()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
    // The names the focus visits on `count` presses of `key`, starting where it is now.
    static QStringList walk(int count, Qt::Key key = Qt::Key_Tab, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            names << focusName();
        }
        return names;
    }

private slots:
    void initTestCase() { shell::installConventions(qApp); }
    void cleanup() { closeAllWindows(); }

    void tabLeavesTheSubjectGridAndReadsTheWindowInOrder()
    {
        DataFolderFixture f;
        f.addSubject("1", "علی", "کریمی");
        f.addSubject("2", "سارا", "نوری");
        subjects::FrmCode w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = w.findChild<QTableView*>("DataGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Arrows still move in the grid.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
        QCOMPARE(focusName(), QString("DataGrid1"));
        // From the grid at the right, down the boxes and buttons beside it, and round again.
        const QStringList reading{"DataCombo6", "DataCombo1",   "Combo3",        "CheckAttention", "Text5",
                                  "Command2",   "CheckHistory", "CommandExport", "Command6",       "DataGrid1"};
        QCOMPARE(walk(reading.size()), reading);
        QStringList back = reading;
        std::reverse(back.begin(), back.end());
        back = back.mid(1) << QStringLiteral("DataGrid1");
        QCOMPARE(walk(back.size(), Qt::Key_Backtab), back);
        QCOMPARE(grid->currentIndex().row(), 1); // Tab moved no cell
        // Ctrl+Tab and Ctrl+Shift+Tab leave the grid too.
        QCOMPARE(walk(1, Qt::Key_Tab, Qt::ControlModifier), QStringList({"DataCombo6"}));
        grid->setFocus();
        QCOMPARE(walk(1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), QStringList({"Command6"}));
        QCOMPARE(grid->currentIndex().row(), 1);
    }

    void tabInTheItemTextsMovesOnAndPastesPlainText()
    {
        DataFolderFixture f(false);
        QVERIFY(store::openDatabase(store::Db::Main, f.path(), nullptr, itembank::qusRows()));
        QVERIFY(store::openDatabase(store::Db::Flags, f.path(), nullptr));
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        questionnaire::openItemEditor(main);
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << main->findChild<QTextEdit*>(QStringLiteral("Text18_%1").arg(i))->toPlainText();
        main->findChild<QTextEdit*>("Text18_0")->setFocus();
        QCOMPARE(walk(5), QStringList({"Text18_1", "Text18_2", "Text18_3", "Text18_4", "Command16"}));
        QCOMPARE(walk(5, Qt::Key_Backtab), QStringList({"Text18_4", "Text18_3", "Text18_2", "Text18_1", "Text18_0"}));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(main->findChild<QTextEdit*>(QStringLiteral("Text18_%1").arg(i))->toPlainText(), texts[i]);

        // Text copied from a web page or a word processor arrives as its words alone.
        auto* box = main->findChild<QTextEdit*>("Text18_2");
        auto* mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b style=\"color:red\">پررنگ</b> <i>کج</i>"));
        mime->setText(QStringLiteral("پررنگ کج"));
        QApplication::clipboard()->setMimeData(mime);
        box->clear();
        box->setFocus();
        box->paste();
        QCOMPARE(box->toPlainText(), QString("پررنگ کج"));
        QTextCursor cursor(box->document());
        cursor.movePosition(QTextCursor::NextCharacter);
        QVERIFY(!cursor.charFormat().font().bold());
        QVERIFY(!cursor.charFormat().hasProperty(QTextFormat::ForegroundBrush));
        delete main;
    }

    void helpFramesKeepTheKeyboardWhileOpen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("close");
        QTest::newRow("backup") << "backup"
                                << "Command3"
                                << "Frame1"
                                << "Command2";
        QTest::newRow("scoring") << "scoring"
                                 << "Command5"
                                 << "Frame2"
                                 << "Command7";
    }
    void helpFramesKeepTheKeyboardWhileOpen()
    {
        QFETCH(QString, window);
        QFETCH(QString, opener);
        QFETCH(QString, frame);
        QFETCH(QString, close);
        DataFolderFixture f;
        f.addSubject("1");
        QWidget* w = window == "backup" ? static_cast<QWidget*>(new backup::Frmbackup) : new scoring::FrmkLID;
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto* open = w->findChild<QPushButton*>(opener);
        auto* help = w->findChild<QFrame*>(frame);
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        QVERIFY(help->isVisible());
        // The focus is on the help text, and Tab and Shift+Tab go between it and its own
        // button only: nothing under the frame is reached.
        QWidget* text = QApplication::focusWidget();
        QVERIFY(text && help->isAncestorOf(text));
        QVERIFY(qobject_cast<QTextEdit*>(text) || qobject_cast<QPlainTextEdit*>(text));
        QCOMPARE(walk(4), QStringList({close, text->objectName(), close, text->objectName()}));
        QCOMPARE(walk(2, Qt::Key_Backtab), QStringList({close, text->objectName()}));
        walk(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!help->isVisible());
        QVERIFY(w->isVisible());
        QCOMPARE(focusName(), opener);
        // The window's own chain is whole again.
        QTest::keyClick(open, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY(next && next != open && !help->isAncestorOf(next));
        // A second opening covers the same again.
        open->setFocus();
        QTest::keyClick(open, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), text);
        walk(1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(focusName(), opener);
        delete w;
    }

    void exitConfirmationHasOnlyItsThreeStops()
    {
        DataFolderFixture f;
        shell::testing::setEndProgramHandler([] {});
        auto* w = backup::exitpro::instance();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(focusName(), QString("Check1"));
        QCOMPARE(walk(6), QStringList({"k2", "C2", "Check1", "k2", "C2", "Check1"}));
        QCOMPARE(walk(3, Qt::Key_Backtab), QStringList({"C2", "k2", "Check1"}));
        QCOMPARE(shell::testing::endProgramCalls(), 0);
        shell::testing::setEndProgramHandler(nullptr);
        delete w;
    }

    // The banner opens the site on Space or Enter, so it is a stop, and its focus shows.
    void bannerShowsItsFocus_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("theme 1") << "1";
        QTest::newRow("theme 7") << "7";
    }
    void bannerShowsItsFocus()
    {
        QFETCH(QString, theme);
        DataFolderFixture f;
        QVERIFY(DataFolderFixture::exec("UPDATE Theme SET TH = ?", {theme}));
        app::installHooks();
        auto* main = mainwindow::showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        auto* banner = main->findChild<QPushButton*>("Picture1");
        QVERIFY(banner->focusPolicy() & Qt::TabFocus);
        main->findChild<QWidget*>("Command1")->setFocus();
        const QImage plain = banner->grab().toImage();
        banner->setFocus(Qt::TabFocusReason);
        const QImage focused = banner->grab().toImage();
        // The mark is a ring at the edge; the address in the middle is the same picture.
        int changed = 0;
        for (int x = 0; x < plain.width(); ++x)
            for (int y : {0, 1, plain.height() - 2, plain.height() - 1})
                changed += plain.pixel(x, y) != focused.pixel(x, y);
        QVERIFY2(changed > plain.width(), qPrintable(QString::number(changed)));
        const QPoint middle(plain.width() / 2, plain.height() / 2);
        QCOMPARE(plain.pixel(middle), focused.pixel(middle));
        delete main;
    }

    // Every stop of the sheet's preview is a button that shows its focus; the page is none,
    // and the window's keys work from wherever the focus is.
    void previewStopsAreItsButtons()
    {
        score::Report report =
            score::resultSheet({"1", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, "9",
                               QStringLiteral(" افسردگي متوسط(بيشتر از خفيف) وجود دارد "), {}, {});
        scoring::SheetPreview preview(report, nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowActive(&preview));
        QCOMPARE(focusName(), QString("SheetPrint"));
        QStringList stops;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            QVERIFY2(qobject_cast<QPushButton*>(w) && w->isVisible(), qPrintable(w->metaObject()->className()));
            stops << w->objectName();
        }
        QVERIFY(!stops.contains("SheetView"));
        const QString zoom = preview.zoomText();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus);
        QVERIFY(preview.zoomText() != zoom);
    }

    // The desktop is asked for a close button only; a desktop that honours the request shows
    // neither minimise nor maximise.
    void windowsWithoutMinimiseOrMaximise_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("test window") << "FrmTest";
        QTest::newRow("updater") << "Progress";
    }
    void windowsWithoutMinimiseOrMaximise()
    {
        QFETCH(QString, window);
        DataFolderFixture f;
        std::unique_ptr<QWidget> w;
        if (window == "FrmTest")
            w.reset(new questionnaire::FrmTest);
        else
            w.reset(new updater::Progress);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const Qt::WindowFlags flags = w->windowHandle()->flags();
        QVERIFY(flags & Qt::CustomizeWindowHint); // without it the platform adds its own buttons
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w->minimumSize(), w->maximumSize()); // a fixed size: nothing to maximise
    }
};

QTEST_MAIN(TestFocusChain)
#include "test_focuschain.moc"
