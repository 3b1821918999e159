// Times the print preview of all subjects as the user feels it, on a data folder seeded with
// seed_subjects:  report_bench FOLDER [rounds=3]
//
// The real scoring window is shown (offscreen platform) and its print-all button clicked;
// the figures run from the click to the preview's first paint, to the first page of the
// table painted, and to the whole PDF shown. The anchor, measured in the same round, is the
// report's query read to its last row. Run under /usr/bin/time -v for the peak memory; the
// memory held before, during and after the preview is printed from /proc.
#include "darvelapp.h"
#include "database.h"
#include "frmklid.h"
#include "paintwatch.h"
#include "tablepreview.h"
#include "ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace darvel;
using bench::PaintWatch;

using bench::residentKilobytes;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_bench FOLDER [rounds]  (FOLDER seeded with seed_subjects)\n");
        return 2;
    }
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setQuitOnLastWindowClosed(false);
    shell::installFonts();
    shell::testing::setScripted(true);
    QString error;
    for (store::Db db : {store::Db::Main, store::Db::Flags, store::Db::Logo})
        if (!store::openDatabase(db, QDir::currentPath(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    app::installHooks();
    QSqlDatabase floorDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    floorDb.setDatabaseName(store::filePath(store::Db::Main, QDir::currentPath()));
    floorDb.open();
    int subjects = 0;
    {
        QSqlQuery q(floorDb);
        q.exec(QStringLiteral("SELECT count(*) FROM IDE"));
        subjects = q.next() ? q.value(0).toInt() : 0;
    }

    auto* scoring = new scoring::FrmkLID;
    scoring->show();
    QTest::qWaitForWindowExposed(scoring);
    const long before = residentKilobytes();
    long during = 0, shownMost = 0, after = 0;
    QVector<bench::Pair> pairs{{"click to the preview window painted", "the report's query, every row"},
                               {"click to the first page of the table painted", "the report's query, every row"},
                               {"click to the whole PDF shown", "the report's query, every row"}};
    int pages = 0;
    PaintWatch watch;
    for (int round = 0; round < rounds; ++round) {
        scoring::ReportPreview* preview = nullptr;
        QElapsedTimer clock;
        clock.start();
        const double shown = watch.measure(PaintWatch::inWindow("ReportPreview"), [&] {
            QTest::mouseClick(scoring->findChild<QPushButton*>("Command3"), Qt::LeftButton);
        });
        preview = scoring->findChild<scoring::ReportPreview*>();
        auto* first = preview->findChild<QLabel*>("FirstPage");
        double firstPage = -1;
        while (firstPage < 0 && preview->isWriting()) {
            if (first->pixmap().isNull()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                continue;
            }
            // the page is in the label; its paint follows within the next pass of the loop
            const double set = clock.nsecsElapsed() / 1e6;
            firstPage = set + watch.measure([first](QWidget* w) { return w == first; }, [first] { first->update(); });
        }
        // Wait as the event loop does, not in a busy loop: a spinning reader of /proc takes a
        // core and the kernel's memory locks from the thread being timed.
        // The preview's progress timer wakes the loop a few times a second.
        while (preview->isWriting()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            during = std::max(during, residentKilobytes());
        }
        const double whole = clock.nsecsElapsed() / 1e6;
        auto* view = preview->findChild<QWidget*>("PdfView");
        const double viewPaint =
            watch.measure([view](QWidget* w) { return w->window() == view->window(); }, [view] { view->update(); });
        pages = preview->pageCount();
        const double floor =
            bench::floorQuery(floorDb, "SELECT Code, \"Group\", Sen, Jens, Taahol, Tahsil, Kol, comment "
                                       "FROM IDE ORDER BY \"Group\", rowid");
        pairs[0].ours << shown;
        pairs[1].ours << (firstPage < 0 ? whole : firstPage);
        pairs[2].ours << whole + viewPaint;
        for (bench::Pair& p : pairs)
            p.floor << floor;
        // The whole table shown, scrolled from its first page to its last.
        auto* bar = view->findChild<QScrollBar*>();
        for (int step = 0; bar && step <= 20; ++step) {
            bar->setValue(bar->maximum() * step / 20);
            QCoreApplication::processEvents();
            shownMost = std::max(shownMost, residentKilobytes());
        }
        preview->close();
        QTest::qWait(50);
        after = residentKilobytes();
    }
    bench::printPairs(pairs, subjects);
    std::printf("pages: %d\n", pages);
    std::printf("memory held: %ld MB before the preview, at most %ld MB while the table was written, at most %ld MB "
                "while it was shown and scrolled through, %ld MB after it closed\n",
                before / 1024, during / 1024, shownMost / 1024, after / 1024);
    std::fflush(stdout);
    std::_Exit(0);
}
