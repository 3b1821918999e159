/*
 * Exercises the table preview and the sheet preview through button clicks and key presses, then
 * reads back their texts, scroll positions, pixels and saved files. openTable fills the main store
 * with subjects and waits for the table to be written, while twoPageSheet gives the sheet preview
 * its report; the tests build on these two. Controls are found by object name, "Report" or "Sheet"
 * plus a shared suffix, so one check can serve both windows. The fixture has to exist before the
 * store is used, and dialogs are answered from a queue that must be filled before the click that
 * opens them. The last test works on PagesView alone, with a PDF it paints itself.
 */
#include "database.h"
#include "fixture.h"
#include "pagesview.h"
#include "pdfsaving.h"
#include "persian.h"
#include "report.h"
#include "reportpreview.h"
#include "tablepreview.h"
#include "ui.h"

#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

using namespace darvel;

namespace {
// The suffixes of the controls' object names, in their order from the right edge leftwards;
// tableBarIsTheSheetsBar walks them in this order, so moving one here changes what the test
// demands.
const char* const barControls[] = {"Page",    "Previous", "Next",  "ZoomOut", "Zoom", "ZoomIn",
                                   "FitPage", "FitWidth", "Print", "Save",    "Close"};

// The code 3 and the two names given here come back in the file name that
// pdfSaveOffersItsNameInTheFolderUsedLast expects, so the two must change together.
score::Report twoPageSheet()
{
    score::Report sheet =
        score::resultSheet({"3", "مینا", "کاظمی", "زن", "34", "متأهل", "کارشناسی", "1405/09/27", "10:15:00"}, "9",
                           QStringLiteral(" افسردگي خفيف وجود دارد "), QStringLiteral("تهران، خیابان آزادی"), {});
    sheet.pages << sheet.pages.first();
    return sheet;
}

// The table of all subjects over three pages, open and written.
scoring::ReportPreview* openTable(DataFolderFixture& f)
{
    // The fixture is not read; taking it as a parameter makes every caller construct one before
    // the store is touched.
    Q_UNUSED(f);
    // One transaction around all the inserts spares a commit for each subject.
    store::database(store::Db::Main).transaction();
    // The number of rows decides the number of pages: tableKeysPageZoomAndClose expects these 80
    // to fill exactly three.
    for (int i = 1; i <= 80; ++i)
        DataFolderFixture::addSubject(QString::number(i), QStringLiteral("مینا"), QStringLiteral("کاظمی"), "A");
    store::database(store::Db::Main).commit();
    score::TableJob job;
    job.databasePath = store::database(store::Db::Main).databaseName();
    auto* preview = scoring::previewSubjectTable(job, nullptr);
    // A window that never appears gives null, which is why callers test the pointer before
    // anything else.
    if (!QTest::qWaitForWindowExposed(preview))
        return nullptr;
    QElapsedTimer t;
    t.start();
    // qWait keeps the event loop running while the table is written. After 20 seconds the loop
    // gives up and the preview is returned still writing, so callers also check isWriting.
    while (preview->isWriting() && t.elapsed() < 20000)
        QTest::qWait(20);
    return preview;
}

// Turns a shown zoom into a number that can be compared in either kind of digits: "۸۵٪" becomes
// 85. The sign at the end is one character and is cut unread, and a text that is no number gives
// 0.
int percent(const QString& zoomText)
{
    return base::asciiDigits(zoomText).chopped(1).toInt();
}
} // namespace

// The two report previews page, zoom and scroll alike, with the keyboard too.
class TestPreviewControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        shell::installFonts();
        shell::installConventions(qApp);
    }
    // Runs after every data row, failed ones included. A failing check returns from its test at
    // once, so the digits setting and any window left open are put right here, before the next row
    // starts.
    void cleanup()
    {
        base::setLatinDigits(false);
        closeAllWindows();
    }

    // The table's bar is the sheet's: the same controls, texts and order, from the right edge.
    void tableBarIsTheSheetsBar()
    {
        DataFolderFixture f;
        QPointer<scoring::ReportPreview> table = openTable(f);
        QVERIFY(table && !table->isWriting());
        scoring::SheetPreview sheet(twoPageSheet(), nullptr);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // One more than the width lets the first control reach the very edge, and also marks it as
        // the first. In a window 1000 wide its right edge must lie from 961 to 1000; after that
        // previousRight is the left edge of the control before.
        int previousRight = table->width() + 1;
        for (const char* control : barControls) {
            auto* inTable = table->findChild<QWidget*>(QStringLiteral("Report") + control);
            auto* inSheet = sheet.findChild<QWidget*>(QStringLiteral("Sheet") + control);
            QVERIFY2(inTable && inSheet, control);
            // Only push buttons have their texts compared; for the other controls it is enough
            // that both windows have them. Positions are measured in the table's window alone.
            if (auto* button = qobject_cast<QPushButton*>(inTable))
                QCOMPARE(button->text(), qobject_cast<QPushButton*>(inSheet)->text());
            // each one left of the one before, the first at the right edge
            const QRect at(inTable->mapTo(table, QPoint(0, 0)), inTable->size());
            // Strictly less, so neighbours may neither overlap nor share a column of pixels.
            QVERIFY2(at.right() < previousRight, control);
            if (previousRight > table->width())
                QVERIFY2(at.right() > table->width() - 40, qPrintable(QString::number(at.right())));
            previousRight = at.left();
        }
        QVERIFY2(previousRight < table->width() / 4, "the bar does not reach the left end");
    }

    // + − PgUp PgDn Esc, in both kinds of digits; the page and the zoom in the reader's digits.
    void tableKeysPageZoomAndClose_data()
    {
        QTest::addColumn<bool>("latin");
        QTest::newRow("Persian digits") << false;
        QTest::newRow("Latin digits") << true;
    }
    void tableKeysPageZoomAndClose()
    {
        QFETCH(bool, latin);
        base::setLatinDigits(latin);
        DataFolderFixture f;
        QPointer<scoring::ReportPreview> preview = openTable(f);
        QVERIFY(preview && !preview->isWriting());
        QCOMPARE(preview->pageCount(), 3);
        // The total is written out as 3 in both kinds of digits, which holds because the page
        // count was compared just before.
        auto pageOf = [latin](int n) {
            const QString three = latin ? QStringLiteral("3") : QStringLiteral("۳");
            return QStringLiteral("صفحه‌ی %1 از %2")
                .arg(latin ? QString::number(n) : base::displayNumber(n), three);
        };
        QCOMPARE(preview->pageText(), pageOf(1));
        // The anchors leave room for one kind of digit and its own percent sign only, so a text
        // that mixes the two kinds fails.
        QVERIFY2(QRegularExpression(latin ? "^[0-9]+%$" : "^[۰-۹]+\u066A$").match(preview->zoomText()).hasMatch(),
                 qPrintable(preview->zoomText()));
        QWidget* view = preview->view()->viewport();
        QTest::keyClick(view, Qt::Key_PageDown);
        // The text may change a little after the key press, so the comparison is repeated while
        // events are handled.
        QTRY_COMPARE(preview->pageText(), pageOf(2));
        QTest::keyClick(view, Qt::Key_PageDown);
        QTRY_COMPARE(preview->pageText(), pageOf(3));
        QVERIFY(!preview->findChild<QPushButton*>("ReportNext")->isEnabled());
        QTest::keyClick(view, Qt::Key_PageUp);
        QTRY_COMPARE(preview->pageText(), pageOf(2));
        // The zoom the window opened with is the measure for the steps below: one plus must go
        // above it, two minuses below it, and fitting to the width must bring back the same
        // number.
        const int fitted = percent(preview->zoomText());
        QTest::keyClick(view, Qt::Key_Plus);
        QVERIFY2(percent(preview->zoomText()) > fitted, qPrintable(preview->zoomText()));
        QCOMPARE(preview->pageText(), pageOf(2)); // the zoom keeps the page in view
        QTest::keyClick(view, Qt::Key_Minus);
        QTest::keyClick(view, Qt::Key_Minus);
        QVERIFY2(percent(preview->zoomText()) < fitted, qPrintable(preview->zoomText()));
        preview->findChild<QPushButton*>("ReportFitWidth")->click();
        QCOMPARE(percent(preview->zoomText()), fitted);
        QTest::keyClick(view, Qt::Key_Escape);
        // The QPointer turns null only when the window is destroyed, so a window that Esc merely
        // hides would fail here. The deletion may come with a later event, hence the retry.
        QTRY_VERIFY(!preview);
    }

    // Zoomed in, a page wider than the view shows its right edge, where each line begins.
    void zoomKeepsTheRightEdgeInView_data()
    {
        QTest::addColumn<bool>("table");
        QTest::newRow("sheet") << false;
        QTest::newRow("table") << true;
    }
    void zoomKeepsTheRightEdgeInView()
    {
        QFETCH(bool, table);
        DataFolderFixture f;
        // Only one of these is filled in a row: the sheet is owned here, the table's preview is
        // merely watched. The plain window pointer lets both share the clicks below.
        std::unique_ptr<scoring::SheetPreview> sheet;
        QPointer<scoring::ReportPreview> preview;
        QWidget* window = nullptr;
        if (table) {
            preview = openTable(f);
            QVERIFY(preview && !preview->isWriting());
            window = preview;
        } else {
            sheet = std::make_unique<scoring::SheetPreview>(twoPageSheet(), nullptr);
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
            window = sheet.get();
        }
        const QString prefix = table ? QStringLiteral("Report") : QStringLiteral("Sheet");
        for (int i = 0; i < 4; ++i)
            window->findChild<QPushButton*>(prefix + "ZoomIn")->click();
        // Pending layout and scroll range changes are handled before the bars are read.
        QApplication::processEvents();
        if (table) {
            auto* view = preview->view();
            QScrollBar* bar = view->horizontalScrollBar();
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->maximum());
            // the white page runs up to the view's margin at its right edge
            const QImage seen = view->viewport()->grab().toImage();
            // Two points at half height are compared, one just inside the page and one in the
            // margin beyond it. In an image 500 wide with a margin of 6, x = 491 must be white and
            // x = 498 must not.
            const int y = seen.height() / 2, right = seen.width() - 1 - view->documentMargins().right() - 2;
            QCOMPARE(QColor(seen.pixel(right, y)), QColor(Qt::white));
            QVERIFY(QColor(seen.pixel(seen.width() - 2, y)) != QColor(Qt::white));
        } else {
            // The sheet's pages are items in a graphics view inside its preview widget, so that
            // view has to be looked up among the children.
            auto* view = sheet->view()->findChild<QGraphicsView*>();
            QVERIFY(view && view->horizontalScrollBar()->maximum() > 0);
            QRectF page;
            // The widest item is taken for the page; narrower ones are passed over.
            for (QGraphicsItem* item : view->scene()->items())
                if (item->sceneBoundingRect().width() > page.width())
                    page = item->sceneBoundingRect();
            // Mapped to the viewport, the page's right edge must fall inside it while its left
            // edge is negative, which together show that the view stands at the right end of a
            // page too wide for it.
            const int right = view->mapFromScene(page.topRight()).x();
            QVERIFY2(right > 0 && right <= view->viewport()->width(),
                     qPrintable(QStringLiteral("%1 of %2").arg(right).arg(view->viewport()->width())));
            QVERIFY(view->mapFromScene(page.topLeft()).x() < 0); // wider than the view
        }
    }

    // A day's name in the reader's digits, and nothing a file name cannot hold.
    void pdfFileNameIsValidAndDated_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<bool>("latin");
        QTest::addColumn<QString>("name");
        QTest::newRow("table") << "فهرست آزمودنی‌ها" << false
                               << "فهرست آزمودنی‌ها ۱۴۰۵-۰۹-۲۷.pdf";
        QTest::newRow("table, Latin digits")
            << "فهرست آزمودنی‌ها" << true << "فهرست آزمودنی‌ها 1405-09-27.pdf";
        // Each forbidden character becomes a space and the line break at the end leaves nothing
        // behind. The stem's own digits stay as they were, even where the date is in Persian ones.
        QTest::newRow("slash, colon and a line break")
            << "نتیجه‌ی علی/رضا کد 1:2\n"
            << false << "نتیجه‌ی علی رضا کد 1 2 ۱۴۰۵-۰۹-۲۷.pdf";
        QTest::newRow("nothing left") << "/" << false << "۱۴۰۵-۰۹-۲۷.pdf";
    }
    void pdfFileNameIsValidAndDated()
    {
        QFETCH(QString, stem);
        QFETCH(bool, latin);
        QFETCH(QString, name);
        base::setLatinDigits(latin);
        QCOMPARE(scoring::pdfFileName(stem, QDate(2026, 12, 18)), name);
        // The limit is counted in bytes: this letter takes two in UTF-8, so the uncut stem alone
        // would need 800.
        QVERIFY(scoring::pdfFileName(QString(400, QChar(0x0645)), QDate(2026, 12, 18)).toUtf8().size() < 255);
    }

    // Both saves offer a name of their own in the user's folders, then in the folder used last;
    // a file already there is replaced only when the user says so.
    void pdfSaveOffersItsNameInTheFolderUsedLast()
    {
        QTemporaryDir home;
        // The guard puts HOME back on every way out, including the early return of a failed check.
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        DataFolderFixture f;
        // An empty stem leaves the date and ".pdf"; cutting those four characters gives the day as
        // the offered names carry it.
        const QString day = scoring::pdfFileName(QString()).chopped(4);
        // Returns the path a save dialog proposes without saving anything: the queued empty answer
        // cancels it. The recorded text is split at "|" and its first part is the path; no dialog
        // at all gives an empty string.
        auto offered = [](QWidget* preview, const QString& button) {
            shell::testing::clear();
            shell::testing::queueAnswer(QString()); // cancelled
            preview->findChild<QPushButton*>(button)->click();
            const QStringList saves = shell::testing::shownTexts("save");
            return saves.isEmpty() ? QString() : saves.first().section('|', 0, 0);
        };
        QPointer<scoring::ReportPreview> table = openTable(f);
        QVERIFY(table && !table->isWriting());
        scoring::SheetPreview sheet(twoPageSheet(), nullptr);
        // no Documents folder: home; then Documents
        QCOMPARE(offered(&sheet, "SheetSave"),
                 QDir(home.path()).filePath("نتیجه‌ی مینا کاظمی کد 3 " + day + ".pdf"));
        // Made only after the sheet's offer was read, since that offer must still be the home
        // folder.
        QVERIFY(QDir(home.path()).mkdir("Documents"));
        const QString documents = QDir(home.path()).filePath("Documents");
        QCOMPARE(offered(table, "ReportSave"),
                 QDir(documents).filePath("فهرست آزمودنی‌ها " + day + ".pdf"));
        // saved elsewhere: both offer that folder next
        const QString elsewhere = QDir(home.path()).filePath("clinic");
        QVERIFY(QDir().mkpath(elsewhere));
        shell::testing::clear();
        shell::testing::queueAnswer(QDir(elsewhere).filePath("table")); // ".pdf" is added
        table->findChild<QPushButton*>("ReportSave")->click();
        QVERIFY(QFileInfo::exists(QDir(elsewhere).filePath("table.pdf")));
        // The mask covers the rights of the group and of others, so the saved file may be open to
        // its owner alone.
        QCOMPARE(QFileInfo(QDir(elsewhere).filePath("table.pdf")).permissions() & 0x0077, QFileDevice::Permissions());
        // The table was saved, yet the sheet must follow it: both read the folder from one stored
        // value, compared two lines further down.
        QCOMPARE(QFileInfo(offered(&sheet, "SheetSave")).absolutePath(), elsewhere);
        QCOMPARE(QFileInfo(offered(table, "ReportSave")).absolutePath(), elsewhere);
        QCOMPARE(store::workstationValue("reports/pdfFolder").toString(), elsewhere);
        // over the file saved before: asked, and left alone on No
        const qint64 size = QFileInfo(QDir(elsewhere).filePath("table.pdf")).size();
        shell::testing::clear();
        // Answers are taken in the order of the questions: first the path, then No to replacing
        // the file.
        shell::testing::queueAnswer(QDir(elsewhere).filePath("table.pdf"));
        shell::testing::queueAnswer(false);
        sheet.findChild<QPushButton*>("SheetSave")->click();
        QCOMPARE(shell::testing::shownTexts("question").size(), 1);
        // Declining is a choice and not a failure, so no notice may appear.
        QVERIFY(shell::testing::shownTexts("notice").isEmpty());
        QCOMPARE(QFileInfo(QDir(elsewhere).filePath("table.pdf")).size(), size);
    }

    // A long table's pages are rendered as they come into view, and only a few are kept however
    // far it is scrolled; the end is reached in one step.
    void longTableKeepsFewPagesRendered()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.pdf");
        {
            // The inner block ends the painter first and the writer after it, so the file is
            // complete before the view loads it.
            QPdfWriter writer(path);
            QPainter p(&writer);
            for (int n = 0; n < 60; ++n) {
                // A new writer already stands on its first page; a call for n = 0 would leave a
                // blank page and make 61.
                if (n > 0)
                    writer.newPage();
                // Page n is black from its top down to (n + 1) / 60 of its height: a thin strip on
                // page 0, half the page at n = 29, all of it at n = 59.
                p.fillRect(QRect(0, 0, writer.width(), writer.height() * (n + 1) / 60), Qt::black);
            }
        }
        scoring::PagesView view;
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.load(path));
        QCOMPARE(view.pageCount(), 60);
        // The writer's default page is A4, 210 by 297 mm; the tolerance leaves room for sizes
        // rounded to whole points.
        QVERIFY(qAbs(view.pagePointSize().width() / view.pagePointSize().height() - 210.0 / 297) < 0.01);
        QScrollBar* bar = view.verticalScrollBar();
        // Half a view at a time, so no part of the document is skipped. repaint draws at once,
        // which makes the count of kept pages current at each stop.
        for (int at = 0; at <= bar->maximum(); at += bar->pageStep() / 2) {
            bar->setValue(at);
            view.viewport()->repaint();
            QVERIFY(view.keptPages() <= 8);
        }
        QTest::keyClick(view.viewport(), Qt::Key_End, Qt::ControlModifier);
        bar->setValue(bar->maximum());
        // Pages are counted from 0, so 59 is the last of the 60.
        QCOMPARE(view.currentPage(), 59);
        // the last page drawn, black to its foot (each page is black a sixtieth further down)
        const QImage seen = view.viewport()->grab().toImage();
        QCOMPARE(QColor(seen.pixel(seen.width() / 2, seen.height() / 2)), QColor(Qt::black));
        view.jumpToPage(0);
        QCOMPARE(view.currentPage(), 0);
        QCOMPARE(bar->value(), 0);
    }
};

QTEST_MAIN(TestPreviewControls)
#include "test_previewcontrols.moc"
