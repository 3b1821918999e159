/*
 * Paints a report through a high-resolution printer object and shows its pages in a window, from
 * which they can be printed or written to a PDF file. The window keeps its own copy of the report,
 * and one painting slot serves both the screen and the printer. The bar's signals act on Qt's
 * preview widget; page number and zoom are then read back from that widget, which holds them, and
 * handed to the bar. previewReport opens the window and waits for it, unless a handler has been
 * set to take the report instead.
 */
#include "reportpreview.h"

#include "pdfsaving.h"
#include "persiantext.h"
#include "previewbar.h"
#include "privatefile.h"
#include "ui.h"

#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace darvel::scoring {

namespace {
std::function<void(const score::Report&)> g_previewHandler;
} // namespace

QString savedNotice(const QString& path)
{
    return QStringLiteral("پرونده در «%1» ذخیره شد.").arg(QDir::toNativeSeparators(path));
}

// The steps run in order and stop at the first that fails. Without a commit QSaveFile drops its
// temporary file when it goes out of scope, so an earlier file at the path stays as it was.
bool savePdf(const score::Report& report, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && base::makeOwnerOnly(file) && score::writePdf(report, &file, error)
        && file.commit())
        return true;
    // This general message replaces whatever writePdf has put in error.
    if (error)
        *error = QStringLiteral("پرونده‌ی PDF نوشته نشد.");
    return false;
}

// Qt's own preview dialog writes its page number and zoom in Latin digits and names
// itself in English; this window shows the same pages, painted the same way, in the
// reader's words and digits.
SheetPreview::SheetPreview(const score::Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("SheetPreview"));
    setWindowTitle(report.title);
    setLayoutDirection(Qt::RightToLeft);
    score::setUpPage(*m_printer);
    m_printer->setDocName(report.title);
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Nine tenths of the free screen area is the upper limit: with 1366 by 728 free, the window
    // becomes 820 by 655.
    resize(qMin(820, screen.width() * 9 / 10), qMin(1000, screen.height() * 9 / 10));

    auto* root = new QVBoxLayout(this);
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("SheetView"));
    m_view->setAccessibleName(report.title);
    // The page does nothing with a key of its own (+, −, PageUp and PageDown are the window's),
    // so it is no stop that would hold the focus unseen.
    m_view->setFocusPolicy(Qt::NoFocus);
    for (QWidget* inner : m_view->findChildren<QWidget*>())
        inner->setFocusPolicy(Qt::NoFocus);
    // Connected before updatePreview below, which asks for the pages through this signal.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { score::paintReport(m_report, printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        showState();
        showRightEdge();
    });
    root->addWidget(m_view, 1);
    m_bar = new PreviewBar(QStringLiteral("Sheet"), this);
    root->addWidget(m_bar);

    connect(m_bar, &PreviewBar::previousPage, this, [this] { turnPage(-1); });
    connect(m_bar, &PreviewBar::nextPage, this, [this] { turnPage(1); });
    connect(m_bar, &PreviewBar::zoomOut, this, [this] { zoomBy(1 / previewZoomStep); });
    connect(m_bar, &PreviewBar::zoomIn, this, [this] { zoomBy(previewZoomStep); });
    connect(m_bar, &PreviewBar::fitPage, this, [this] {
        m_view->fitInView();
        showState();
        showRightEdge();
    });
    connect(m_bar, &PreviewBar::fitWidth, this, [this] {
        m_view->fitToWidth();
        showState();
        showRightEdge();
    });
    connect(m_bar, &PreviewBar::printRequested, this, &SheetPreview::print);
    connect(m_bar, &PreviewBar::saveRequested, this, &SheetPreview::savePdf);
    connect(m_bar, &PreviewBar::closeRequested, this, &QDialog::reject);
    m_bar->takeKeysOf(this);
    m_bar->takeKeysOf(m_view);
    // Qt's widget shows its pages in an inner graphics view, so that view and its viewport are
    // handed to the bar as well.
    for (QGraphicsView* inner : m_view->findChildren<QGraphicsView*>()) {
        m_bar->takeKeysOf(inner);
        m_bar->takeKeysOf(inner->viewport());
        // the page number follows the page scrolled to
        connect(inner->verticalScrollBar(), &QScrollBar::valueChanged, this, &SheetPreview::showState);
    }

    m_view->fitInView();
    m_view->updatePreview();
    m_bar->printButton()->setFocus();
    showState();
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the whole type to
// delete it.
SheetPreview::~SheetPreview() = default;

QString SheetPreview::pageText() const
{
    return m_bar->pageText();
}

QString SheetPreview::zoomText() const
{
    return m_bar->zoomText();
}

void SheetPreview::showState()
{
    // Before any page has been made the count is 0; the bar is given 1 then.
    m_bar->showState(m_view->currentPage(), qMax(1, m_view->pageCount()), m_view->zoomFactor());
}

void SheetPreview::zoomBy(double factor)
{
    // The result stays within 10% and 1000%: a page at 0.1 made smaller again remains at 0.1.
    m_view->setZoomFactor(qBound(0.1, m_view->zoomFactor() * factor, 10.0));
    showState();
    showRightEdge();
}

void SheetPreview::turnPage(int by)
{
    m_view->setCurrentPage(m_view->currentPage() + by);
    showState();
}

void SheetPreview::showRightEdge()
{
    // The member of the same name hides the free function, so the call needs its namespace.
    for (QGraphicsView* inner : m_view->findChildren<QGraphicsView*>())
        scoring::showRightEdge(inner);
}

// A fitted page follows the window's size, and so does its zoom, without a signal.
void SheetPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Read once the event loop runs again, when the inner view has taken its new size and fitted
    // the page to it.
    QTimer::singleShot(0, this, &SheetPreview::showState);
}

// As Qt's preview prints: the print dialog, then the same painting onto the printer.
void SheetPreview::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    shell::giveRoom(&dialog);
    // Turning down the print dialog leaves the preview open; only a print closes it.
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_view->print();
    accept();
}

void SheetPreview::savePdf()
{
    const QString path = askPdfPath(this, m_report.fileStem.isEmpty() ? m_report.title : m_report.fileStem);
    if (path.isEmpty())
        return;
    QString error;
    // On failure the window stays open and the folder is not remembered, so another place can be
    // chosen.
    if (!scoring::savePdf(m_report, path, &error)) {
        shell::message(this, error, QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    rememberPdfFolder(path);
    shell::showNotice(this, savedNotice(path), 2000);
}

void previewReport(const score::Report& report, QWidget* parent)
{
    if (g_previewHandler) {
        g_previewHandler(report);
        return;
    }
    SheetPreview preview(report, parent);
    preview.exec();
}

namespace testing {
void setPreviewHandler(std::function<void(const score::Report&)> handler)
{
    g_previewHandler = std::move(handler);
}
} // namespace testing

} // namespace darvel::scoring
