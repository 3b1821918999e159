// Times the subject windows as the user feels them, on a data folder seeded with
// seed_subjects:  subjects_bench FOLDER [rounds=7]
//
// The real main window, subject list and scoring window are shown (offscreen platform) and
// driven with input events; each figure runs from the event until the window it changes has
// painted. Beside each stands its floor: the least SQLite work that answers the same
// question, timed on its own connection in the same round, right after it.
#include "darvelapp.h"
#include "database.h"
#include "frm1.h"
#include "paintwatch.h"
#include "ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>

using namespace darvel;
using bench::PaintWatch;

namespace {

// Hidden windows of the same name are passed over, so after the scoring window closes this finds
// the main window on show rather than an earlier one. Gives null when no visible top-level window
// bears the name.
QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Searches the whole tree below w, not just its direct children. Both the name and the type must
// match, otherwise the result is null, and callers use it unchecked.
template <typename T> T* child(QWidget* w, const char* name)
{
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Press and release at the widget's centre, handled before this returns. A button whose handler
// runs a modal window therefore keeps click waiting until that window has closed.
void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// Presses the scroll bar's thumb, moves it to a share of the bar's length (0 the top, 1 the
// bottom) and lets it go: the mouse as the user moves it.
void dragThumb(QScrollBar* bar, double share)
{
    // The option is filled by hand because QScrollBar's own initStyleOption is protected. The
    // style needs range, position and page step to work out where the thumb lies.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    option.upsideDown = bar->invertedAppearance();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    const QPoint from = thumb.center();
    // The pointer is held at the thumb's centre, so the centre can travel only the groove's height
    // less the thumb's. With a groove of 200 from top 0 and a thumb of 20, share 0.5 gives 10 + 90
    // = 100 and share 1 gives 190.
    const int y = groove.top() + thumb.height() / 2 + int(share * (groove.height() - thumb.height()));
    // At the bottom the pointer goes one thumb height further, 210 in that example, so rounding
    // cannot leave the bar a step short; the bar stops at its maximum.
    const QPoint to(from.x(), y + (share >= 1 ? thumb.height() : 0));
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    // A move has no changed button but must name the left one as held: QScrollBar ignores moves
    // without it, and the thumb would stay where it was.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

} // namespace

// Starts the real program on the folder, opens a second connection for the floors, then walks the
// same tour of windows in each round and prints the collected pairs. The order within a round
// matters: the subject registered first is the one deleted from the list later, and the main
// window is looked up anew at the end.
int main(int argc, char* argv[])
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: subjects_bench FOLDER [rounds]  (FOLDER seeded with seed_subjects)\n");
        return 2;
    }
    const int rounds = argc > 2 ? atoi(argv[2]) : 7;
    // The floor's SQLite file is looked for in the current folder further down, so this comes
    // first. A relative FOLDER is resolved here once.
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The rounds close windows and carry on; with Qt's default, closing the last visible one would
    // ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::installFonts();
    shell::testing::setScripted(true);
    shell::testing::setNoticeDelayFactor(0);
    QString error;
    if (!app::startDarvel(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // With the records on a server (darvel.ini), the floor is the same statements on a
    // connection of its own to that server.
    const bool onServer = store::isOnServer(store::Db::Main);
    // cloneDatabase copies the settings of the program's connection, so startDarvel must have
    // registered that one already. The copy is not open until open() below, and it has
    // transactions of its own.
    QSqlDatabase floorDb =
        onServer ? QSqlDatabase::cloneDatabase(store::connectionName(store::Db::Main), QStringLiteral("floor"))
                 : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    if (!onServer)
        floorDb.setDatabaseName(store::filePath(store::Db::Main, QDir::currentPath()));
    floorDb.open();
    // GROUP is an SQL keyword, so the column name has to stay quoted in each statement it is put
    // into.
    const QString groupName = onServer ? QStringLiteral("\"group\"") : QStringLiteral("\"Group\"");
    int subjects = 0;
    {
        // The inner block ends the query before the rounds begin; a SELECT left unfinished on this
        // connection could hold a read lock against the writes that follow.
        QSqlQuery q(floorDb);
        q.exec(QStringLiteral("SELECT count(*) FROM IDE"));
        subjects = q.next() ? q.value(0).toInt() : 0;
    }
    // A code from the middle of the seeded range: 9000 subjects give 4500. With none or one the
    // half is 0, and qMax lifts it to 1.
    const QString someCode = QString::number(qMax(1, subjects / 2));
    // %1 takes a WHERE clause or nothing, %2 the quoted group column. Both are filled by one arg
    // call, so text put in for one is not searched again for the other.
    const QString gridFloor =
        QStringLiteral("SELECT rowid, Code, FName, LName, %2 FROM IDE%1 ORDER BY rowid LIMIT 257");

    // The position of a row is the index given to add, 0 to 12, so a row inserted or moved here
    // means renumbering the calls below. Row 2 is filled without add, after the list has closed.
    QVector<bench::Pair> pairs{
        {"open the registration panel", "last code + lookup of the next"},
        {"save a registration", "insert subject and answer rows, commit"},
        {"open the subject list", "first 257 rows of IDE"},
        {"narrowing keystroke (group)", "first 257 rows of one group"},
        {"open the last-name drop-down", "SELECT DISTINCT LName FROM IDE"},
        {"open the first-name drop-down", "SELECT DISTINCT FName FROM IDE"},
        {"delete a subject", "delete both rows by code, commit"},
        {"open the scoring window", "first rows of IDE, Answer, Theme"},
        {"select a subject (score and store)", "both rows by code, update, commit"},
        {"Ctrl+End in the subject list", "last 257 rows of IDE by key"},
        {"scroll thumb dragged to the bottom", "last 257 rows of IDE by key"},
        {"scroll thumb dragged to the middle", "257 rows of IDE from the middle by key"},
        {"open the progress window (50 entries)", "the subject's history and row by code"},
    };
    auto add = [&](int i, double ours, double floor) {
        pairs[i].ours << ours;
        pairs[i].floor << floor;
    };
    // The same values are bound to each statement in turn, so all statements of one call need the
    // same number of placeholders. Preparing, binding and the commit are all inside the timed
    // part.
    auto floorWrite = [&](const QStringList& statements, const QVariantList& values) {
        return bench::timed([&] {
            floorDb.transaction();
            for (const QString& sql : statements) {
                QSqlQuery q(floorDb);
                q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                q.exec();
            }
            floorDb.commit();
        });
    };

    // Walks the key backwards from the end, so it reads 257 rows however large the table is; an
    // OFFSET would step over all the rows before them.
    const QString gridFromEnd =
        QStringLiteral("SELECT rowid, Code, FName, LName, %1 FROM IDE ORDER BY rowid DESC LIMIT 257");
    qint64 middleId = 0;
    {
        QSqlQuery q(floorDb);
        // Finds the key of the middle row once, outside the timings, because OFFSET steps over
        // half the table: 9000 subjects mean 4500 rows skipped. The timed floor then starts
        // straight from the key.
        q.exec(QStringLiteral("SELECT rowid FROM IDE ORDER BY rowid LIMIT 1 OFFSET %1").arg(subjects / 2));
        middleId = q.next() ? q.value(0).toLongLong() : 0;
    }
    long listBefore = 0, listMost = 0, listAfter = 0;
    // Read afresh on each call, since the rounds add rows to IDE themselves, the floor's own
    // bench-floor row among them.
    auto lastCode = [&] {
        QSqlQuery q(floorDb);
        q.exec(QStringLiteral("SELECT Code FROM IDE ORDER BY rowid DESC LIMIT 1"));
        return q.next() ? q.value(0).toString() : QString();
    };

    PaintWatch watch;
    auto* main = static_cast<mainwindow::Frm1*>(shownWindow(QStringLiteral("Frm1")));
    // Without this wait the window's very first painting could be taken for the answer to the
    // first click.
    QTest::qWaitForWindowExposed(main);
    for (int round = 0; round < rounds; ++round) {
        // Registration.
        add(0, watch.measure(PaintWatch::inWindow("Frm1"), [&] { click(main->command("Command1")); }),
            bench::floorQuery(floorDb, "SELECT Code FROM IDE ORDER BY rowid DESC LIMIT 1")
                + bench::floorQuery(floorDb, "SELECT rowid FROM IDE WHERE Code = ?", {"x"}));
        // Kept for the rest of the round: the code the panel offers here names the subject deleted
        // from the list below.
        const QString code = child<QLineEdit>(main, "Text11")->text();
        child<QLineEdit>(main, "Text6")->setText("نام");
        child<QLineEdit>(main, "Text4")->setText("خانواده");
        child<QComboBox>(main, "Combo2")->setCurrentIndex(0);
        child<QLineEdit>(main, "Text5")->setText("30");
        child<QComboBox>(main, "Combo1")->setCurrentIndex(0);
        child<QComboBox>(main, "Combo3")->setCurrentIndex(0);
        child<QLineEdit>(main, "Text7")->setText("دیپلم");
        // The floor inserts its own subject under the code bench-floor in both tables; the floor
        // of the delete step removes it again, so each round begins without it.
        add(1, watch.measure(PaintWatch::inWindow("Frm1"), [&] { click(child<QPushButton>(main, "Command8")); }),
            floorWrite({"INSERT INTO IDE (Code, FName, LName) VALUES (?, 'نام', 'خانواده')",
                        "INSERT INTO Answer (Code) VALUES (?)"},
                       {"bench-floor"}));

        // The subject list, modal: everything in it runs inside its own loop.
        if (round == 0)
            listBefore = bench::residentKilobytes();
        // The last argument runs while the list is open, and measure comes back only after
        // Command6 at its end has let the list go. The figure itself still covers just the time
        // until the list painted.
        const double open = watch.measure(
            PaintWatch::inWindow("FrmCode"), [&] { click(main->command("Command4")); },
            [&] {
                QWidget* list = shownWindow(QStringLiteral("FrmCode"));
                // The list's end: Ctrl+End, then the scroll thumb dragged to the bottom and, after
                // the moment a hand takes to reach it, to the middle.
                auto* grid = child<QTableView>(list, "DataGrid1");
                // Key events are sent to the grid directly, but it is given the focus first, as it
                // would have under a user's hand.
                grid->setFocus();
                // A hand reaches the keys or the thumb a moment after the list has shown.
                QTest::qWait(150);
                add(9,
                    watch.measure(PaintWatch::inWindow("FrmCode"),
                                  [&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); }),
                    bench::floorQuery(floorDb, gridFromEnd.arg(groupName)));
                // A wrong row is reported on stderr and the figure is kept, so a run with this
                // message has timed something other than reaching the end.
                if (grid->currentIndex().siblingAtColumn(0).data().toString() != lastCode())
                    std::fprintf(stderr, "Ctrl+End did not show the last subject\n");
                listMost = std::max(listMost, bench::residentKilobytes());
                // Back to the first row, untimed, so the drag to the bottom has the whole list to
                // cross.
                QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
                QScrollBar* bar = grid->verticalScrollBar();
                add(10, watch.measure(PaintWatch::inWindow("FrmCode"), [&] { dragThumb(bar, 1.0); }),
                    bench::floorQuery(floorDb, gridFromEnd.arg(groupName)));
                // In the right-to-left layout column 0 lies at the right edge, so the point two
                // pixels in from the bottom right corner falls on the code of the lowest visible
                // row. Beyond the last row the index is invalid and its text empty, which counts
                // as a mismatch.
                if (grid->indexAt(QPoint(grid->viewport()->width() - 2, grid->viewport()->height() - 2))
                        .data()
                        .toString()
                    != lastCode())
                    std::fprintf(stderr, "the thumb at the bottom did not show the last subject\n");
                QTest::qWait(250);
                // This drag starts from the bottom, where the previous one ended. Its floor begins
                // just after middleId, by key and without an OFFSET.
                add(11, watch.measure(PaintWatch::inWindow("FrmCode"), [&] { dragThumb(bar, 0.5); }),
                    bench::floorQuery(floorDb,
                                      QStringLiteral("SELECT rowid, Code, FName, LName, %1 FROM IDE WHERE rowid > ? "
                                                     "ORDER BY rowid LIMIT 257")
                                          .arg(groupName),
                                      {middleId}));
                listMost = std::max(listMost, bench::residentKilobytes());
                auto* group = child<QComboBox>(list, "Combo3");
                add(3, watch.measure(PaintWatch::inWindow("FrmCode"), [&] { QTest::keyClick(group->lineEdit(), 'C'); }),
                    bench::floorQuery(floorDb,
                                      gridFloor.arg(QStringLiteral(" WHERE %1 = 'C'").arg(groupName), groupName)));
                // The row index, the combo box and the column of its floor go together; F4 is the
                // key that opens a combo box's list.
                for (const auto& [index, name, field] :
                     {std::tuple{4, "DataCombo1", "LName"}, std::tuple{5, "DataCombo6", "FName"}}) {
                    auto* names = child<QComboBox>(list, name);
                    // The drop-down is a top-level window of its own, so the paint is awaited in
                    // the window holding the view, not in FrmCode.
                    add(index,
                        watch.measure(PaintWatch::inWindowOf(names->view()),
                                      [&] { QTest::keyClick(names, Qt::Key_F4); }),
                        bench::floorQuery(floorDb, QStringLiteral("SELECT DISTINCT %1 FROM IDE").arg(field)));
                    names->hidePopup();
                    // Lets the closing of the drop-down finish before the next measurement starts.
                    QCoreApplication::processEvents();
                }
                child<QLineEdit>(list, "Text5")->setText(code);
                // Queued before the click: the question is answered from the queue while the click
                // is still being handled, so there is no later moment to reply.
                shell::testing::queueAnswer(true);
                const double ours = watch.measure(PaintWatch::inWindow("FrmCode"),
                                                  [&] { click(child<QPushButton>(list, "Command2")); });
                add(6, ours,
                    floorWrite({"DELETE FROM IDE WHERE Code = ?", "DELETE FROM Answer WHERE Code = ?"},
                               {"bench-floor"}));
                click(child<QPushButton>(list, "Command6"));
            });
        pairs[2].ours << open;
        pairs[2].floor << bench::floorQuery(floorDb, gridFloor.arg(QString(), groupName));
        // main never enters exec(), so objects given to deleteLater could linger; they are deleted
        // here so that the memory read next no longer includes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Overwritten in each round, so the last round's value is printed; listBefore comes from
        // round 0 only, and listMost is the highest reading of all rounds.
        listAfter = bench::residentKilobytes();

        // The scoring window; closing it brings a new main window.
        add(7, watch.measure(PaintWatch::inWindow("FrmkLID"), [&] { click(main->command("Command3")); }),
            bench::floorQuery(floorDb, "SELECT * FROM IDE ORDER BY rowid LIMIT 1")
                + bench::floorQuery(floorDb, "SELECT * FROM Answer ORDER BY rowid LIMIT 1")
                + bench::floorQuery(floorDb, "SELECT * FROM Theme LIMIT 1"));
        QWidget* scoring = shownWindow(QStringLiteral("FrmkLID"));
        shell::testing::queueAnswer(someCode);
        const double select =
            watch.measure(PaintWatch::inWindow("FrmkLID"), [&] { click(child<QPushButton>(scoring, "Command1")); });
        // The floor adds two reads and one committed write. The UPDATE sets the columns to their
        // own values, so it costs a write without altering the subject.
        add(8, select,
            bench::floorQuery(floorDb, "SELECT * FROM Answer WHERE Code = ?", {someCode})
                + bench::floorQuery(floorDb, "SELECT * FROM IDE WHERE Code = ?", {someCode})
                + floorWrite({"UPDATE IDE SET Kol = Kol, comment = comment WHERE Code = ?"}, {someCode}));
        // The progress window of subject 1, scored fifty times by the seed.
        shell::testing::queueAnswer(QStringLiteral("1"));
        // Choosing subject 1 is not timed; events it leaves behind are processed before the clock
        // starts for the progress window.
        click(child<QPushButton>(scoring, "Command1"));
        QCoreApplication::processEvents();
        add(12,
            watch.measure(
                PaintWatch::inWindow("FrmRavand"), [&] { click(child<QPushButton>(scoring, "CommandRavand")); },
                [&] { shownWindow(QStringLiteral("FrmRavand"))->close(); }),
            bench::floorQuery(floorDb, "SELECT * FROM History WHERE Code = ? ORDER BY rowid", {"1"})
                + bench::floorQuery(floorDb, "SELECT * FROM IDE WHERE Code = ?", {"1"}));
        click(child<QPushButton>(scoring, "Command4"));
        QCoreApplication::processEvents();
        // The pointer from before the scoring window must not be used again, as another main
        // window has taken its place.
        main = static_cast<mainwindow::Frm1*>(shownWindow(QStringLiteral("Frm1")));
        QTest::qWaitForWindowExposed(main);
        // Answers left in the queue would otherwise be given to the questions of the next round.
        shell::testing::clear();
    }
    bench::printPairs(pairs, subjects);
    // The readings are in kilobytes and the division drops the remainder: 204,900 prints as 200
    // MB.
    std::printf("memory held: %ld MB before the subject list, at most %ld MB while it was scrolled, %ld MB after it "
                "closed\n",
                listBefore / 1024, listMost / 1024, listAfter / 1024);
    // _Exit neither flushes the C streams nor runs destructors, so without this a report sent to a
    // pipe or file could be lost.
    std::fflush(stdout);
    // The windows go with the process; the data folder is as it was (the subject added is deleted).
    std::_Exit(0);
}
