/*
 * Checks how repeated scorings of a subject are recorded and shown. A test stores answers, scores
 * them through the scoring window, which adds an entry to the History table, and then reads the
 * result in the windows, the printed sheet or the table of subjects. Changing answers alone
 * records nothing; each new entry needs another scoring. Reports are caught by a preview handler,
 * and PDF text is read back with the external pdftotext program.
 */
#include "contrast.h"
#include "database.h"
#include "fixture.h"
#include "frmcode.h"
#include "frmklid.h"
#include "frmravand.h"
#include "history.h"
#include "report.h"
#include "reportpreview.h"
#include "tablereport.h"
#include "ui.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif
using namespace darvel;

namespace {
// Builds thirteen answers, all equal to others except the seventh, item G, which takes g. The
// totals expected below follow from this: answers("0", 2) gives 12 × 2 + 0 = 24, and answers("1")
// gives 12 + 1 = 13. An empty g leaves G unanswered.
QStringList answers(const QString& g, int others = 1)
{
    QStringList a(13, QString::number(others));
    a[6] = g;
    return a;
}

// Overwrites the stored answers without scoring them. An empty or absent value is written as NULL,
// which keeps unanswered apart from a scored 0. The column names are digits and must be quoted, or
// SQL would read them as numbers.
void setAnswers(const QString& code, const QStringList& a)
{
    for (int i = 0; i < 13; ++i)
        DataFolderFixture::exec(QStringLiteral("UPDATE Answer SET \"%1\" = ? WHERE Code = ?").arg(i + 1),
                                {a.value(i).isEmpty() ? QVariant() : QVariant(a.value(i)), code});
}

// "Calculate and save" in the scoring window, as the operator does it.
void scoreIn(scoring::FrmkLID& w, const QString& code)
{
    // The answer has to be queued before the click, because the click itself asks for the code.
    shell::testing::queueAnswer(code);
    w.findChild<QPushButton*>("Command1")->click();
}

// Writes the PDF to path and returns the text pdftotext prints for it, or an empty string if the
// file can't be written in full. The KC normalization turns the joined Arabic letter shapes a PDF
// may yield into plain letters, so that contains() can match ordinary Persian words.
QString pdfText(const QByteArray& pdf, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return QString();
    // Closing flushes the buffered bytes; the other process would otherwise read an incomplete
    // file.
    file.close();
    QProcess p;
    p.start("pdftotext", {path, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Joins the text items of all pages straight from the report, so a wording can be checked without
// making a PDF. Fills, shapes and other kinds are passed over.
QString reportText(const score::Report& r)
{
    QStringList all;
    for (const auto& page : r.pages)
        for (const auto& item : page)
            if (item.kind == score::ReportItem::Text)
                all << item.text;
    return all.join('\n');
}
} // namespace

// The windows that show a subject's record over time: the scoring window's mark, the list's filter,
// the progress window and the sheet's second page.
class TestHistoryWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { shell::installFonts(); }
    void cleanup()
    {
        // Handlers set by the tests capture local variables by reference, so none may stay
        // installed once its test has returned.
        scoring::testing::setPreviewHandler({});
        closeAllWindows();
    }

    void deletingASubjectDeletesItsHistory()
    {
        DataFolderFixture f;
        f.addSubject("1", "a", "b", "A", answers("1"));
        f.addSubject("2", "c", "d", "A", answers("1"));
        {
            scoring::FrmkLID w;
            scoreIn(w, "1");
            scoreIn(w, "2");
        }
        subjects::FrmCode list;
        list.findChild<QLineEdit*>("Text5")->setText("1");
        // Answers the confirmation that the delete button asks for.
        shell::testing::queueAnswer(true);
        list.findChild<QPushButton*>("Command2")->click();
        // Subject 2 has a history of its own, which shows that the deletion is limited to the
        // chosen code.
        QCOMPARE(f.column("SELECT Code FROM History"), QStringList{"2"});
        QCOMPARE(f.column("SELECT Code FROM IDE"), QStringList{"2"});
    }

    // The limit lies between 0 and 1: any point on G raises the flag, while an unanswered G counts
    // no more than a 0.
    void attentionFlag_data()
    {
        QTest::addColumn<QString>("g");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("G unanswered") << "" << false;
        QTest::newRow("G scored 0") << "0" << false;
        QTest::newRow("G scored 1") << "1" << true;
        QTest::newRow("G scored 3") << "3" << true;
    }
    void attentionFlag()
    {
        QFETCH(QString, g);
        QFETCH(bool, flagged);
        DataFolderFixture f;
        f.addSubject("4", "a", "b", "A", answers(g, 0));
        // The counterpart of subject 4: a total of 12 × 3 = 36 with G at 0. It must stay
        // unflagged, so the flag depends on G and not on a high total.
        f.addSubject("9", "c", "d", "A", answers("0", 3));
        scoring::FrmkLID w;
        // isVisible() is false for a child of a hidden window, so the window must be shown before
        // the line is checked.
        w.show();
        scoreIn(w, "4");
        auto* line = w.findChild<QLabel*>("LabelAttention");
        QCOMPARE(line->isVisible(), flagged);
        QVERIFY(line->text().contains("G (خود آزاررساني)"));
        // It keeps the window's spacing: as far from every other control as the total stands
        // from the sentence below it, and inside the window.
        const QRect total = w.findChild<QWidget*>("Text2")->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a bottom of 99
        // and a top of 108 leave 8 free pixels.
        const int spacing = w.findChild<QWidget*>("SkinLabel3")->geometry().top() - total.bottom() - 1;
        QVERIFY(w.rect().contains(line->geometry()));
        // Geometry is relative to the parent, so only direct children can be compared with the
        // line.
        for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (other == line || !other->isVisible())
                continue;
            // Growing the line by one less than the spacing lets a control at exactly that
            // distance pass: with a spacing of 8 it grows by 7 and one free pixel remains.
            // Anything nearer intersects.
            const QRect around = line->geometry().adjusted(-spacing + 1, -spacing + 1, spacing - 1, spacing - 1);
            QVERIFY2(!around.intersects(other->geometry()), qPrintable(other->objectName()));
        }
        QCOMPARE(f.scalar("SELECT Flag FROM History WHERE Code = '4'").toInt(), int(flagged));

        score::Report sheet;
        // The handler receives the report that the print button makes; the copy outlives the click
        // and is checked below.
        scoring::testing::setPreviewHandler([&](const score::Report& r) { sheet = r; });
        w.findChild<QPushButton*>("Command6")->click();
        QCOMPARE(reportText(sheet).contains(line->text()), flagged);

        // The table of all subjects reads the flag itself and colours the row.
        score::TableJob job;
        job.databasePath = store::database(store::Db::Main).databaseName();
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QString error;
        QCOMPARE(score::writeSubjectTablePdf(job, &pdf, &error), score::JobResult::Done);
        QCOMPARE(pdfText(pdf.data(), f.file("table.pdf")).contains("رنگی"), flagged);
        // The PDF text can't show a row's colour, so the same layout is also fed one row by hand,
        // its last field carrying the flag, and its fills are searched for the warning colour.
        score::SubjectTableLayout layout("", "", QImage());
        QVector<score::ReportItem> unused;
        layout.addRow({"4", "A", "30", "زن", "مجرد", "", "12", "", flagged ? "1" : ""}, &unused);
        bool marked = false;
        for (const auto& page : layout.finish())
            for (const auto& item : page)
                marked = marked || (item.kind == score::ReportItem::Fill && item.color == QColor(255, 222, 222));
        QCOMPARE(marked, flagged);

        // Another subject scored without the flag hides the line again.
        scoreIn(w, "9");
        QVERIFY(!line->isVisible());

        subjects::FrmCode list;
        list.findChild<QCheckBox*>("CheckAttention")->setChecked(true);
        QCOMPARE(list.gridRows(), flagged ? 1 : 0);
        // Choosing by another filter clears the attention box. Both subjects were added with A, so
        // both are listed whatever the flag.
        list.findChild<QComboBox*>("Combo3")->setEditText("A");
        QVERIFY(!list.findChild<QCheckBox*>("CheckAttention")->isChecked());
        QCOMPARE(list.gridRows(), 2);
    }

    void onlyTheNewestEntryFlagsTheSubject()
    {
        DataFolderFixture f;
        f.addSubject("4", "a", "b", "A", answers("2"));
        scoring::FrmkLID w;
        scoreIn(w, "4");
        QCOMPARE(record::flaggedCodes(), QSet<QString>{"4"});
        // The first entry stays in the history with its flag. Only the scoring after this change
        // adds the newer entry that takes the subject off the list. The two are made moments
        // apart, so the day alone can't tell which is newer.
        setAnswers("4", answers("0"));
        scoreIn(w, "4");
        QVERIFY(record::flaggedCodes().isEmpty());
        subjects::FrmCode list;
        list.findChild<QCheckBox*>("CheckAttention")->setChecked(true);
        QCOMPARE(list.gridRows(), 0);
    }

    void progressWindow_data()
    {
        QTest::addColumn<int>("scorings");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
    }
    void progressWindow()
    {
        QFETCH(int, scorings);
        DataFolderFixture f;
        f.addSubject("6", "a", "b", "A", answers("0"));
        scoring::FrmkLID w;
        for (int i = 0; i < scorings; ++i) {
            // With G at 0 the totals become 12, 24 and 36, one more point on twelve items each
            // time.
            setAnswers("6", answers("0", i + 1));
            scoreIn(w, "6");
        }
        scoring::FrmRavand window("6");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* notice = window.findChild<QLabel*>("LabelNoHistory");
        auto* chart = window.findChild<QChartView*>("ChartRavand");
        auto* table = window.findChild<QTableWidget*>("GridRavand");
        QCOMPARE(notice->isVisible(), scorings == 0);
        QCOMPARE(chart->isVisible(), scorings > 0);
        QCOMPARE(table->rowCount(), scorings);
        // The chart also holds the bands as series, so the line of totals is found by its name. It
        // must exist even without a scoring, and is then empty.
        QLineSeries* totals = nullptr;
        for (QAbstractSeries* s : chart->chart()->series())
            if (s->name() == "نمره کل")
                totals = qobject_cast<QLineSeries*>(s);
        QVERIFY(totals);
        QCOMPARE(totals->count(), scorings);
        if (scorings == 3) {
            QCOMPARE(totals->at(2).y(), 36.0);
            // Numbers are shown in the reader's digits.
            QCOMPARE(table->item(2, 1)->text(), QString("۳۶"));
            // Column 3 is the change from the entry before, 36 − 24 = 12, and column 4 the change
            // from the first, 36 − 12 = 24. The left-to-right mark is removed because it is
            // invisible and would break the comparison.
            QCOMPARE(table->item(2, 3)->text().remove(QChar(0x200E)), QString("+۱۲"));
            QCOMPARE(table->item(2, 4)->text().remove(QChar(0x200E)), QString("+۲۴"));
            // Three scorings of one day stand apart in their order, each with its total shown
            // and no total over another.
            QList<QRectF> shown;
            // Among the chart's child items the labels of the totals are told apart by their z
            // value of 10. Graphics items are not QObjects, so findChildren can't be used here.
            for (QGraphicsItem* item : chart->chart()->childItems())
                if (auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item); label && label->zValue() == 10) {
                    QVERIFY(label->isVisible());
                    shown << label->sceneBoundingRect();
                }
            QCOMPARE(shown.size(), 3);
            for (int i = 0; i < 3; ++i)
                for (int j = i + 1; j < 3; ++j)
                    QVERIFY(!shown.at(i).intersects(shown.at(j)));
            // Positions are taken in the chart's pixels, not in series values. Time runs from
            // right to left, so the first scoring has the largest x, and neighbours must be more
            // than 10 pixels apart.
            const qreal x0 = chart->chart()->mapToPosition(totals->at(0), totals).x(),
                        x1 = chart->chart()->mapToPosition(totals->at(1), totals).x(),
                        x2 = chart->chart()->mapToPosition(totals->at(2), totals).x();
            QVERIFY2(x0 > x1 + 10 && x1 > x2 + 10, qPrintable(QString("%1 %2 %3").arg(x0).arg(x1).arg(x2)));
        }

        // The scoring window opens it for the selected subject, and only then.
        scoring::FrmkLID empty;
        // This window has had no subject chosen, so the button gives a notice instead of opening
        // anything.
        empty.findChild<QPushButton*>("CommandRavand")->click();
        QCOMPARE(shell::testing::shownTexts("notice").last(),
                 QString("ابتدا روی «انتخاب آزمودني» کلیک کنید و کد آزمودنی را وارد کنید."));
        QString opened;
        // The click below doesn't return while the modal window is open. The check is therefore
        // scheduled first, runs inside that window's event loop, and rejects the window so that
        // the test can go on.
        QTimer::singleShot(0, [&] {
            if (auto* shown = qobject_cast<scoring::FrmRavand*>(QApplication::activeModalWidget())) {
                opened = shown->findChild<QLabel*>("LabelSubject")->text();
                shown->reject();
            }
        });
        if (scorings > 0) {
            w.findChild<QPushButton*>("CommandRavand")->click();
            QVERIFY2(opened.contains("(کد"), qPrintable(opened));
        }

        // The sheet gains its second section from two entries on.
        score::Report sheet;
        scoring::testing::setPreviewHandler([&](const score::Report& r) { sheet = r; });
        if (scorings > 0) {
            w.findChild<QPushButton*>("Command6")->click();
            // One entry has nothing to be compared with, so its sheet stays at one page; two or
            // more add the second.
            QCOMPARE(sheet.pages.size(), scorings >= 2 ? 2 : 1);
        }
    }

    // A name stored before the boxes had limits is cut at its end: the window keeps its size and
    // stays on the screen.
    void progressWindowKeepsALongNameOnTheScreen()
    {
        DataFolderFixture f;
        f.addSubject("6", QString(10000, QChar(0x0645)), QString(10000, QChar(0x0646)), "A", answers("0"));
        scoring::FrmkLID w;
        scoreIn(w, "6");
        scoring::FrmRavand window("6");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        // frameGeometry() includes the title bar and borders, which must be on the screen too.
        QVERIFY2(screen.contains(window.frameGeometry()), qPrintable(QString("%1,%2 %3×%4")
                                                                         .arg(window.frameGeometry().x())
                                                                         .arg(window.frameGeometry().y())
                                                                         .arg(window.frameGeometry().width())
                                                                         .arg(window.frameGeometry().height())));
        auto* who = window.findChild<QLabel*>("LabelSubject");
        // U+2026 is the ellipsis that marks the cut; of 20,000 stored letters fewer than 200
        // characters may remain.
        QVERIFY(who->text().contains(QChar(0x2026)));
        QVERIFY(who->text().size() < 200);
        QVERIFY(window.rect().contains(who->geometry()));
    }

    // Closing the window frees all it made: the chart, its series and the edges of each band, and
    // the heap is where it was after many openings.
    void progressWindowLeavesNothingOnceClosed()
    {
        DataFolderFixture f;
        f.addSubject("6", "a", "b", "A", answers("0"));
        scoring::FrmkLID w;
        scoreIn(w, "6");
        // Made on the heap so that the test decides the moment of destruction and can look at what
        // is left afterwards.
        auto* window = new scoring::FrmRavand("6");
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QChart* chart = window->findChild<QChartView*>("ChartRavand")->chart();
        // A QPointer turns null when its object is destroyed, so after the delete each one shows
        // whether its object is gone.
        QList<QPointer<QObject>> made{chart};
        for (QAbstractSeries* s : chart->series()) {
            made << s;
            // The edges are separate line series that chart->series() doesn't list, and an area
            // series doesn't own them. They have to be collected, and freed, on their own.
            if (auto* area = qobject_cast<QAreaSeries*>(s))
                made << area->upperSeries() << area->lowerSeries();
        }
        QCOMPARE(made.size(), 1 + 1 + 7 * 3); // the chart, the totals, seven bands and their edges
        delete window;
        for (const QPointer<QObject>& p : made)
            QVERIFY2(p.isNull(), p ? p->metaObject()->className() : "");
#ifdef __GLIBC__
        // Waits until the window is exposed, so that the memory used for showing it is part of the
        // measurement. A failed QVERIFY leaves only this lambda, not the test.
        auto openAndClose = [] {
            auto* again = new scoring::FrmRavand("6");
            again->show();
            QVERIFY(QTest::qWaitForWindowExposed(again));
            delete again;
        };
        // The caches of the first openings fill; what stays after that is a leak. Each band's
        // edges and the view's own first chart kept about 60 KB an opening.
        for (int i = 0; i < 20; ++i)
            openAndClose();
        malloc_trim(0);
        // Held as a double because the byte count is unsigned: if the heap shrank, an integer
        // subtraction would wrap to a huge number.
        const double before = double(mallinfo2().uordblks);
        constexpr int openings = 60;
        for (int i = 0; i < openings; ++i)
            openAndClose();
        malloc_trim(0);
        // Growth in bytes is spread over the 60 openings and turned into KB: 614,400 bytes more
        // would be exactly 10 KB an opening, which already fails.
        const double perOpening = (double(mallinfo2().uordblks) - before) / openings / 1024;
        QVERIFY2(perOpening < 10, qPrintable(QString("%1 KB kept per opening").arg(perOpening, 0, 'f', 1)));
#endif
    }

    void progressTableFitsItsTextsInsideTheSkinsBorder_data()
    {
        QTest::addColumn<int>("theme");
        for (int theme = 1; theme <= 11; ++theme)
            QTest::addRow("theme %d", theme) << theme;
    }
    void progressTableFitsItsTextsInsideTheSkinsBorder()
    {
        QFETCH(int, theme);
        DataFolderFixture f;
        // The theme is stored before any window is built, so that the windows made below take it
        // up.
        f.exec("UPDATE Theme SET TH = ?", {QString::number(theme)});
        f.addSubject("6", "a", "b", "A", answers("0"));
        scoring::FrmkLID w;
        scoreIn(w, "6");
        scoring::FrmRavand window("6");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* table = window.findChild<QTableWidget*>("GridRavand");
        // Every column but the stretched band change leaves room on both sides of its text.
        for (int c = 0; c < table->columnCount(); ++c) {
            if (c == 5)
                continue;
            const int text = table->fontMetrics().horizontalAdvance(table->item(0, c)->text());
            // Sixteen pixels beyond the text are required, so a text 40 wide needs a column of at
            // least 56. The texts come from row 0, which is why one scoring is made first.
            QVERIFY2(table->columnWidth(c) >= text + 16,
                     qPrintable(QString("column %1: %2 for a text of %3").arg(c).arg(table->columnWidth(c)).arg(text)));
        }
        // The table's frame is drawn in the skin's border colour on all four sides.
        const QString skin = window.styleSheet();
        // Reads the expected colour from the window's own style sheet, so no theme's colour is
        // repeated here. It matches only a one-pixel solid border in lower-case six-digit hex.
        const QRegularExpression rule("QTableView#GridRavand \\{ border: 1px solid (#[0-9a-f]{6})");
        const QRegularExpressionMatch m = rule.match(skin);
        QVERIFY(m.hasMatch());
        const QColor border(m.captured(1));
        const QImage picture = table->grab().toImage();
        // The sides are sampled six pixels above the bottom and the top and bottom at half width,
        // which keeps every sample off the corners.
        const int midX = picture.width() / 2, midY = picture.height() - 6;
        for (const QPoint& edge :
             {QPoint(0, midY), QPoint(picture.width() - 1, midY), QPoint(midX, 0), QPoint(midX, picture.height() - 1)})
            QCOMPARE(picture.pixelColor(edge).name(), border.name());
    }

    // The warning and the band changes read on the table's ground in every theme, and the chart
    // stands on the window's own colour.
    void progressColoursReadInEveryTheme_data()
    {
        progressTableFitsItsTextsInsideTheSkinsBorder_data();
    }
    void progressColoursReadInEveryTheme()
    {
        QFETCH(int, theme);
        DataFolderFixture f;
        f.exec("UPDATE Theme SET TH = ?", {QString::number(theme)});
        f.addSubject("6", "a", "b", "A", answers("0"));
        scoring::FrmkLID w;
        scoreIn(w, "6");
        // The three scorings total 12, 15 and 12, with G at 0, 3 and 0. The history thus holds one
        // rise, one fall and a flagged entry to be coloured.
        setAnswers("6", answers("3", 1));
        scoreIn(w, "6");
        setAnswers("6", answers("0"));
        scoreIn(w, "6");
        scoring::FrmRavand window("6");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* table = window.findChild<QTableWidget*>("GridRavand");
        const QColor ground = table->palette().color(QPalette::Base);
        int coloured = 0;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c : {5, 6}) {
                QTableWidgetItem* item = table->item(r, c);
                // A cell without a colour of its own is drawn in the table's ordinary text colour
                // and isn't part of this check.
                if (!item || item->text().isEmpty() || !item->data(Qt::ForegroundRole).isValid())
                    continue;
                ++coloured;
                const QColor ink = item->foreground().color();
                QVERIFY2(
                    artwork::contrastRatio(ink, ground) >= 4.5,
                    qPrintable(QString("row %1 column %2: %3 on %4").arg(r).arg(c).arg(ink.name(), ground.name())));
            }
        // Without this count the loop would also pass if no cell were coloured at all.
        QVERIFY(coloured >= 3); // the flag twice, a worse and a better band
        auto* chart = window.findChild<QChartView*>("ChartRavand");
        const QImage shot = window.grab().toImage();
        // One sample lies two pixels inside the chart's left edge and the other three pixels
        // outside it, at the same height. mapTo() is needed because the picture is of the whole
        // window.
        const QColor around = shot.pixelColor(chart->mapTo(&window, QPoint(2, chart->height() / 2)));
        const QColor panel = shot.pixelColor(chart->mapTo(&window, QPoint(-3, chart->height() / 2)));
        // Lightness runs from 0 to 255, so a slight difference in shade passes but a white chart
        // on a dark window doesn't.
        QVERIFY2(qAbs(around.lightness() - panel.lightness()) < 40,
                 qPrintable(QString("%1 around the chart, %2 beside it").arg(around.name(), panel.name())));
    }

    void sheetSectionPrintsChartAndTable()
    {
        DataFolderFixture f;
        f.addSubject("6", "مینا", "کاظمی", "A", answers("0", 2));
        scoring::FrmkLID w;
        scoreIn(w, "6");
        // The total falls from 12 × 2 = 24 to 12 + 1 = 13, the two numbers looked for in the
        // printed table below.
        setAnswers("6", answers("1", 1));
        scoreIn(w, "6");
        score::Report sheet;
        scoring::testing::setPreviewHandler([&](const score::Report& r) { sheet = r; });
        w.findChild<QPushButton*>("Command6")->click();
        QCOMPARE(sheet.pages.size(), 2);
        bool chart = false;
        // Index 1 is the second page. The chart is drawn as shapes, so one such item there shows
        // that it was added.
        for (const auto& item : sheet.pages[1])
            chart = chart || item.kind == score::ReportItem::Shape;
        QVERIFY(chart);
        const QString path = f.file("sheet.pdf");
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(score::writePdf(sheet, &file));
        // QSaveFile writes to a temporary file and puts it at path only on commit, so pdftotext
        // can't run before this.
        QVERIFY(file.commit());
        QProcess p;
        // Limited to page 2, so that a total printed on the first page can't satisfy the checks.
        p.start("pdftotext", {"-f", "2", "-l", "2", path, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        QVERIFY2(text.contains("۲۴") && text.contains("۱۳"), qPrintable(text));
        QVERIFY2(text.contains("وخامت") || text.contains("بهبود"), qPrintable(text));
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestHistoryWindows)
#include "test_historywindows.moc"
