// The preview of the table of all subjects where the build has no Qt PDF (Windows): the same
// window, written the same way, but its pages are drawn one at a time from the report's own
// layout, at the size they are shown at, so only the shown page is held in memory.
#include "tablepreview.h"

#include "memoryback.h"
#include "pdfsaving.h"
#include "persiantext.h"
#include "previewbar.h"
#include "privatefile.h"
#include "report.h"
#include "reportpreview.h"
#include "ui.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace darvel::scoring {

// Builds the window and, as its last step, starts writing the table on a thread. Everything the
// thread's callbacks touch, such as the counters, the label and the timer, must exist before that.
ReportPreview::ReportPreview(const score::TableJob& job, QWidget* parent) : QDialog(parent), m_job(job)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(score::subjectTableTitle());
    // The window deletes itself after closing, so a pointer to it must not be used past that
    // point.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setLayoutDirection(Qt::RightToLeft);
    // An A4 page fills the window's width; the window keeps within the screen.
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    resize(qMin(900, screen.width() * 9 / 10), qMin(1000, screen.height() * 9 / 10));
    m_pdfPath = m_dir.filePath(QStringLiteral("table.pdf"));
    base::removeLeftoverWorkFolders();

    auto* root = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    auto* scroll = new QScrollArea(m_pages);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_firstPage = new QLabel(scroll);
    m_firstPage->setObjectName(QStringLiteral("FirstPage"));
    scroll->setWidget(m_firstPage);
    // The label keeps the size showPage gives it, so a page larger than the viewport can be
    // scrolled.
    scroll->setWidgetResizable(false);
    m_pages->addWidget(scroll);
    m_scroll = scroll;
    root->addWidget(m_pages, 1);

    m_bar = new PreviewBar(QStringLiteral("Report"), this);
    m_status = new QLabel(m_bar);
    m_status->setObjectName(QStringLiteral("ReportStatus"));
    m_progress = new QProgressBar(m_bar);
    m_progress->setObjectName(QStringLiteral("ReportProgress"));
    // A range of 0 to 0 makes the bar show plain activity until the total is known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_cancelButton = new QPushButton(QStringLiteral("انصراف"), m_bar);
    m_cancelButton->setObjectName(QStringLiteral("ReportCancel"));
    m_cancelButton->setAutoDefault(false);
    m_bar->workArea()->addWidget(m_status);
    m_bar->workArea()->addWidget(m_progress, 1);
    m_bar->workArea()->addWidget(m_cancelButton);
    root->addWidget(m_bar);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReportPreview::cancel);
    connect(m_bar, &PreviewBar::printRequested, this, &ReportPreview::print);
    connect(m_bar, &PreviewBar::saveRequested, this, &ReportPreview::savePdf);
    connect(m_bar, &PreviewBar::closeRequested, this, &QWidget::close);
    connect(m_bar, &PreviewBar::previousPage, this, [this] { turnPage(-1); });
    connect(m_bar, &PreviewBar::nextPage, this, [this] { turnPage(1); });
    // Steps start from the zoom on screen, not from m_zoom, so leaving a fitted page goes on from
    // the size the reader sees.
    connect(m_bar, &PreviewBar::zoomOut, this, [this] { zoomTo(shownZoom() / previewZoomStep); });
    connect(m_bar, &PreviewBar::zoomIn, this, [this] { zoomTo(shownZoom() * previewZoomStep); });
    connect(m_bar, &PreviewBar::fitPage, this, [this] { fit(FitPage); });
    connect(m_bar, &PreviewBar::fitWidth, this, [this] { fit(FitWidth); });
    m_bar->takeKeysOf(this);
    m_bar->takeKeysOf(scroll);
    m_bar->takeKeysOf(scroll->viewport());
    // As in the sheet's preview, the page is no stop that would hold the focus unseen: its keys
    // are the window's.
    m_bar->setViewEnabled(false);
    // The page is not mirrored in a right-to-left window: its sideways bar runs as the page
    // does, so its handle stands at the right while the right edge is shown.
    scroll->horizontalScrollBar()->setLayoutDirection(Qt::LeftToRight);
    showState();
    // while the table is written its cancel button has the focus, then the print button
    m_cancelButton->setFocus();

    // The thread reports by counters; the window reads them a few times a second.
    m_tick = new QTimer(this);
    m_tick->setInterval(100);
    connect(m_tick, &QTimer::timeout, this, [this] {
        const int total = m_total.load();
        // While the total is 0 the bar keeps its busy look; with 3 of 12 done it becomes a range
        // of 12 at value 3.
        if (total > 0) {
            m_progress->setRange(0, total);
            m_progress->setValue(m_done.load());
        }
    });

    // Without a work folder no thread is started. The failure is reported from the event loop, so
    // that the message and the closing do not happen inside the constructor.
    if (!m_dir.isValid()) {
        QTimer::singleShot(0, this, [this] { finished(score::JobResult::Failed, m_dir.errorString(), false); });
        return;
    }
    score::TableJob writing = reporting(m_job);
    writing.firstPage = [this](const QImage& image) {
        // The callback runs on the writing thread, while labels and pixmaps belong to the window's
        // thread, so the image is handed over as a queued call.
        QMetaObject::invokeMethod(
            this, [this, image] { showFirstPage(image); }, Qt::QueuedConnection);
    };
    const QString path = m_pdfPath;
    // The job and the path are captured by value, so the thread works on its own copies.
    start([writing, path](QString* error) { return score::saveSubjectTablePdf(writing, path, error); },
          QStringLiteral("در حال ساختن گزارش…"));
}

ReportPreview::~ReportPreview()
{
    // The thread calls back into this object, so it has to end before any member goes. The page's
    // pixmap is dropped before memory is given back, so that its share can be returned too.
    stopWork();
    m_firstPage->clear();
    base::giveMemoryBack();
}

int ReportPreview::pageCount() const
{
    return m_pageCount;
}

namespace {
// The pages of a PDF that Qt wrote: one page object each, read through the file in blocks.
int countPages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The line end in the mark keeps "/Type /Pages", the page tree's own entry, from being
    // counted.
    static const QByteArray mark("/Type /Page\n");
    int pages = 0;
    QByteArray carry;
    while (!file.atEnd()) {
        QByteArray block = carry + file.read(1 << 20);
        for (qsizetype at = block.indexOf(mark); at >= 0; at = block.indexOf(mark, at + mark.size()))
            ++pages;
        // The mark is 12 bytes long, so the last 11 are carried into the next block. A mark cut by
        // the block's edge is then found whole, and none is counted twice, since 11 bytes cannot
        // hold one.
        carry = block.right(mark.size() - 1);
    }
    return pages;
}
} // namespace

void ReportPreview::showPage(int page)
{
    if (m_pageCount <= 0)
        return;
    // Turning back from page 1 asks for page 0 and gets page 1 again; past the end, the last page
    // stays.
    m_page = qBound(1, page, m_pageCount);
    // Page n is laid out again from the records (cheap) and only it is drawn, at the size shown.
    const double a4Width = 210 / 25.4 * logicalDpiX();
    // The page's size at zoom 1: at 96 dots per inch A4 is about 794 by 1123.
    const double a4Height = 297 / 25.4 * logicalDpiY();
    // 16 is kept free each way: a viewport 816 wide leaves 800, so fitting the width gives a zoom
    // of about 1.01.
    const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
    double zoom = m_zoom;
    if (m_fit == FitWidth)
        zoom = room.width() / a4Width;
    else if (m_fit == FitPage)
        zoom = qMin(room.width() / a4Width, room.height() / a4Height);
    // The lower bound also catches a viewport smaller than the margin, where the fitted zoom would
    // be negative. m_zoom, the reader's own choice, is left alone.
    m_shownZoom = qBound(0.1, zoom, 10.0);
    const qreal density = devicePixelRatioF();
    score::TableJob drawing = m_job;
    // One page is both the whole range to lay out and the page wanted as an image.
    drawing.fromPage = drawing.toPage = drawing.imagePage = m_page;
    // The image is asked for in device pixels: at zoom 1 and density 2 it is 1587 wide, and the
    // label below becomes half that.
    drawing.firstPageWidth = qMax(50, int(a4Width * m_shownZoom * density));
    QImage image;
    // Capturing the local image by reference works because the painting below runs to its end
    // before this method returns.
    drawing.firstPage = [&image](const QImage& drawn) { image = drawn; };
    // The painting needs a PDF device to write to, but only the image is wanted; the PDF bytes go
    // into this buffer and are dropped with it.
    QBuffer discarded;
    discarded.open(QIODevice::WriteOnly);
    QPdfWriter writer(&discarded);
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    score::paintSubjectTable(drawing, &writer, &error);
    QGuiApplication::restoreOverrideCursor();
    image.setDevicePixelRatio(density);
    m_firstPage->setPixmap(QPixmap::fromImage(image));
    m_firstPage->resize(image.size() / density);
    showState();
}

// Adds the callback to a copy, so m_job stays free of it and showPage's drawing does not move the
// counters. The callback runs on the worker thread, which is why it touches only atomics;
// returning false asks the job to stop.
score::TableJob ReportPreview::reporting(score::TableJob job)
{
    job.progress = [this](int done, int total) {
        m_done = done;
        m_total = total;
        return !m_cancel.load();
    };
    return job;
}

// Runs the work on a new thread, for writing and printing alike. Flag and counters are reset
// before the thread exists, or an earlier cancel would stop the new job at once.
void ReportPreview::start(std::function<score::JobResult(QString*)> work, const QString& status)
{
    m_cancel = false;
    m_done = 0;
    m_total = 0;
    m_progress->setRange(0, 0);
    m_progress->show();
    m_status->setText(status);
    m_cancelButton->show();
    m_bar->printButton()->setEnabled(false);
    m_bar->saveButton()->setEnabled(false);
    // A printer is held only for a print job: print sets it before calling start, and finished
    // lets it go. The answer is captured here for the thread to pass on.
    const bool printing = m_printer != nullptr;
    m_thread = QThread::create([this, work, printing] {
        QString error;
        const score::JobResult result = work(&error);
        // Queued, so that finished runs on the window's thread, where it may change widgets and
        // delete the thread object.
        QMetaObject::invokeMethod(
            this, [this, result, error, printing] { finished(result, error, printing); }, Qt::QueuedConnection);
    });
    m_thread->start();
    m_tick->start();
}

void ReportPreview::stopWork()
{
    if (!m_thread)
        return;
    m_cancel = true;
    // Blocks until the work returns, which after a cancel depends on how soon it next reports
    // progress. The thread's calls to the window are queued, so it never waits for the window in
    // turn.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_tick->stop();
}

// Ends a job on the window's thread. A write that failed or was cancelled leaves nothing to show
// and closes the window; a print that did so leaves the pages open with their buttons working
// again.
void ReportPreview::finished(score::JobResult result, const QString& error, bool printing)
{
    // The call may already have been queued when the window began to close.
    if (m_closing)
        return;
    // The result is posted from inside the thread's function, so the thread may still be on its
    // way out. There is no thread at all when the work folder could not be made.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_tick->stop();
    // Let go only after the wait above, since the thread paints on this printer.
    m_printer.reset();
    m_progress->hide();
    m_status->clear();
    if (result == score::JobResult::Failed) {
        shell::message(this,
                       (printing ? QStringLiteral("گزارش چاپ نشد.") : QStringLiteral("گزارش ساخته نشد."))
                           + QStringLiteral("\n") + error,
                       QStringLiteral("Error"), shell::Icon::Warning);
        if (!printing) {
            close();
            return;
        }
    }
    if (!printing && result == score::JobResult::Cancelled) {
        close();
        return;
    }
    if (!printing) {
        m_pageCount = countPages(m_pdfPath);
        if (m_pageCount <= 0) {
            shell::message(this,
                           QStringLiteral("گزارش ساخته شد اما نمایش داده نمی‌شود."),
                           QStringLiteral("Error"), shell::Icon::Warning);
            close();
            return;
        }
        // Set before showPage, whose showState gives the bar a count of 0 until then.
        m_shown = true;
        m_bar->setViewEnabled(true);
        showPage(1);
        showRightEdge(m_scroll);
        emit written();
    }
    // Asked before the cancel button is hidden, because hiding it moves the focus. A reader who
    // has put the focus elsewhere keeps it there.
    const bool hadFocus = m_cancelButton->hasFocus() || !focusWidget();
    m_cancelButton->hide();
    m_bar->printButton()->setEnabled(true);
    m_bar->saveButton()->setEnabled(true);
    if (hadFocus)
        m_bar->printButton()->setFocus();
}

void ReportPreview::showFirstPage(const QImage& image)
{
    // A first page arriving late must not replace the page drawn by showPage.
    if (m_shown)
        return;
    m_firstPage->setPixmap(QPixmap::fromImage(image));
    m_firstPage->resize(image.size());
}

// Only raises the flag; the window follows when the job returns and finished runs.
void ReportPreview::cancel()
{
    if (m_thread)
        m_cancel = true;
}

void ReportPreview::print()
{
    if (m_thread || m_pageCount <= 0)
        return;
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(8, 8, 8, 8), QPageLayout::Millimeter);
    m_printer->setDocName(score::subjectTableTitle());
    m_printer->setFromTo(1, m_pageCount);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    shell::giveRoom(&dialog);
    if (dialog.exec() != QDialog::Accepted) {
        // A printer left here would make the next start take its job for a print.
        m_printer.reset();
        return;
    }
    // The table is painted onto the printer as it was into the file: text stays text.
    score::TableJob printing = reporting(m_job);
    // With any other choice in the dialog the job keeps the page range it came with.
    if (m_printer->printRange() == QPrinter::PageRange) {
        printing.fromPage = m_printer->fromPage();
        printing.toPage = m_printer->toPage();
    }
    // The thread gets a plain pointer; m_printer keeps the object alive until finished has waited
    // for the thread.
    QPrinter* printer = m_printer.get();
    start([printing, printer](QString* error) { return score::paintSubjectTable(printing, printer, error); },
          QStringLiteral("در حال چاپ…"));
}

// Copies the file already written instead of laying the table out again.
void ReportPreview::savePdf()
{
    if (m_thread)
        return;
    const QString path = askPdfPath(this, score::subjectTableFileStem());
    if (path.isEmpty())
        return;
    QFile in(m_pdfPath);
    QSaveFile out(path);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && base::makeOwnerOnly(out);
    while (ok && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        // An empty block before the end means a failed read, and a short write counts as failure
        // too. A file of 2.5 MiB passes in three blocks.
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    if (!ok || !out.commit()) {
        // The unfinished copy is dropped and a file already at the path keeps its contents. The
        // message takes the reading side's error if there is one, else the writing side's.
        out.cancelWriting();
        shell::message(this,
                       QStringLiteral("پرونده‌ی PDF نوشته نشد.\n")
                           + (in.error() ? in.errorString() : out.errorString()),
                       QStringLiteral("Error"), shell::Icon::Warning);
        return;
    }
    rememberPdfFolder(path);
    shell::showNotice(this, savedNotice(path), 2000);
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    // Set before waiting, so that a result already queued is ignored by finished.
    m_closing = true;
    stopWork();
    event->accept();
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // While a job runs Esc stops the job; at other times the dialog handles it.
    if (event->key() == Qt::Key_Escape && m_thread) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString ReportPreview::pageText() const
{
    return m_bar->pageText();
}

QString ReportPreview::zoomText() const
{
    return m_bar->zoomText();
}

void ReportPreview::showState()
{
    m_bar->showState(m_page, m_shown ? m_pageCount : 0, shownZoom());
}

double ReportPreview::shownZoom() const
{
    return m_shownZoom;
}

void ReportPreview::zoomTo(double zoom)
{
    if (!m_shown)
        return;
    // From here on a resize no longer changes the zoom, until one of the fits is chosen again.
    m_fit = Custom;
    m_zoom = qBound(0.1, zoom, 10.0);
    showPage(m_page);
}

void ReportPreview::fit(int mode)
{
    if (!m_shown)
        return;
    m_fit = mode;
    showPage(m_page);
}

void ReportPreview::turnPage(int by)
{
    if (!m_shown)
        return;
    showPage(m_page + by);
    // A new page starts at its top, wherever the last one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    // The redraw waits for the event loop, when the scroll area has its new size to fit the page
    // to.
    QDialog::resizeEvent(event);
    // a fitted page follows the window's size
    if (m_shown && m_fit != Custom)
        QTimer::singleShot(0, this, [this] { showPage(m_page); });
}

// Returns at once while the table is still being written; the pointer holds only until the window
// closes.
ReportPreview* previewSubjectTable(const score::TableJob& job, QWidget* parent)
{
    auto* preview = new ReportPreview(job, parent);
    preview->show();
    return preview;
}

} // namespace darvel::scoring
