/*
 * Shows a report in a preview window, prints it and saves it as a PDF file. Screen, printer and
 * PDF share one painting routine, paintReport: the preview widget signals when it wants its pages,
 * and the window paints the report onto the printer that comes with the signal. Page number and
 * zoom belong to the widget; showState copies them into the labels and buttons, so code that
 * changes either one has to call it afterwards. A handler set through the testing namespace takes
 * the window's place.
 */
#include "reportpreview.h"

#include "persiantext.h"
#include "privatefile.h"
#include "ui.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace darvel::scoring {

namespace {
std::function<void(const Report&)> g_previewHandler;
constexpr double zoomStep = 1.25;
} // namespace

QString savedNotice(const QString& path)
{
    return QStringLiteral("پرونده در «%1» ذخیره شد.").arg(QDir::toNativeSeparators(path));
}

bool savePdf(const Report& report, const QString& path, QString* error)
{
    QSaveFile file(path);
    // The order matters: makeOwnerOnly acts on the file before any report data is in it, and
    // commit(), which puts the file at its path, is reached only if all else succeeded. If a step
    // fails, QSaveFile drops its temporary file and whatever was at the path stays as it was.
    if (file.open(QIODevice::WriteOnly) && makeOwnerOnly(file) && writePdf(report, &file, error) && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("پرونده‌ی PDF نوشته نشد.");
    return false;
}

// Qt's own preview dialog writes its page number and zoom in Latin digits and names
// itself in English; this window shows the same pages, painted the same way, in the
// reader's words and digits.
SheetPreview::SheetPreview(const Report& report, QWidget* parent)
    : QDialog(parent), m_report(report), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("SheetPreview"));
    setWindowTitle(report.title);
    setLayoutDirection(Qt::RightToLeft);
    setUpPage(*m_printer);
    const QRect screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // Capped at nine tenths of the free screen area: with 1366 by 768 available, the window is 820
    // by 691.
    resize(qMin(820, screen.width() * 9 / 10), qMin(1000, screen.height() * 9 / 10));

    auto* root = new QVBoxLayout(this);
    m_view = new QPrintPreviewWidget(m_printer.get(), this);
    m_view->setObjectName(QStringLiteral("SheetView"));
    m_view->setAccessibleName(report.title);
    // The page does nothing with a key of its own (+, −, PageUp and PageDown are the window's),
    // so it is no stop that would hold the focus unseen.
    m_view->setFocusPolicy(Qt::NoFocus);
    // The focus policy isn't passed on to children, so the view's inner widgets, which would take
    // the focus themselves, are set one by one.
    for (QWidget* inner : m_view->findChildren<QWidget*>())
        inner->setFocusPolicy(Qt::NoFocus);
    // The signal comes both when the preview is built and when m_view->print() runs, so this one
    // connection serves the screen and the paper.
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { paintReport(m_report, printer); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, &SheetPreview::showState);
    root->addWidget(m_view, 1);

    auto button = [this](const char* name, const QString& caption, const QString& tip = QString()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter in the window could set one off
        // unasked.
        b->setAutoDefault(false);
        // A tip is given where the caption is only a sign; it also serves as the name a screen
        // reader speaks.
        if (!tip.isEmpty()) {
            b->setToolTip(tip);
            b->setAccessibleName(tip);
        }
        return b;
    };
    auto* bar = new QHBoxLayout;
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("SheetPage"));
    m_previous = button("SheetPrevious", QStringLiteral("صفحه‌ی قبل"));
    m_next = button("SheetNext", QStringLiteral("صفحه‌ی بعد"));
    QPushButton* zoomOut = button("SheetZoomOut", QStringLiteral("−"), QStringLiteral("کوچک‌نمایی"));
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(QStringLiteral("SheetZoom"));
    m_zoom->setAlignment(Qt::AlignCenter);
    // Room for 1000 percent, the most zoomBy allows, so the buttons beside the label don't shift
    // as the number grows.
    m_zoom->setMinimumWidth(m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("۱۰۰۰٪")) + 8);
    QPushButton* zoomIn = button("SheetZoomIn", QStringLiteral("+"), QStringLiteral("بزرگ‌نمایی"));
    QPushButton* wholePage = button("SheetFitPage", QStringLiteral("تمام صفحه"));
    QPushButton* pageWidth = button("SheetFitWidth", QStringLiteral("پهنای صفحه"));
    QPushButton* printButton = button("SheetPrint", QStringLiteral("چاپ"));
    QPushButton* saveButton = button("SheetSave", QStringLiteral("ذخیره به صورت PDF"));
    QPushButton* closeButton = button("SheetClose", QStringLiteral("خروج"));
    for (QPushButton* b : {zoomOut, zoomIn})
        b->setFixedWidth(b->sizeHint().height() + 8);
    bar->addWidget(m_page);
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(zoomOut);
    bar->addWidget(m_zoom);
    bar->addWidget(zoomIn);
    bar->addWidget(wholePage);
    bar->addWidget(pageWidth);
    bar->addStretch(1);
    bar->addWidget(printButton);
    bar->addWidget(saveButton);
    bar->addWidget(closeButton);
    root->addLayout(bar);

    connect(m_previous, &QPushButton::clicked, this, [this] {
        m_view->setCurrentPage(m_view->currentPage() - 1);
        showState();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_view->setCurrentPage(m_view->currentPage() + 1);
        showState();
    });
    connect(zoomOut, &QPushButton::clicked, this, [this] { zoomBy(1 / zoomStep); });
    connect(zoomIn, &QPushButton::clicked, this, [this] { zoomBy(zoomStep); });
    connect(wholePage, &QPushButton::clicked, this, [this] {
        m_view->fitInView();
        showState();
    });
    connect(pageWidth, &QPushButton::clicked, this, [this] {
        m_view->fitToWidth();
        showState();
    });
    connect(printButton, &QPushButton::clicked, this, &SheetPreview::print);
    connect(saveButton, &QPushButton::clicked, this, &SheetPreview::savePdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // The fit is chosen before the pages are built; showState comes last, when there is a page
    // count and a zoom to read.
    m_view->fitInView();
    m_view->updatePreview();
    printButton->setFocus();
    showState();
}

// Deleting the printer held by the unique_ptr needs the complete QPrinter type, which is included
// here.
SheetPreview::~SheetPreview() = default;

QString SheetPreview::pageText() const
{
    return m_page->text();
}

QString SheetPreview::zoomText() const
{
    return m_zoom->text();
}

void SheetPreview::showState()
{
    // A view without pages reports 0; raising that to 1 gives "1 of 1" and keeps the bounds of the
    // next line in order.
    const int pages = qMax(1, m_view->pageCount());
    const int page = qBound(1, m_view->currentPage(), pages);
    m_page->setText(
        QStringLiteral("صفحه‌ی %1 از %2").arg(shell::displayNumber(page), shell::displayNumber(pages)));
    m_previous->setVisible(pages > 1);
    m_next->setVisible(pages > 1);
    m_previous->setEnabled(page > 1);
    m_next->setEnabled(page < pages);
    const qint64 percent = qRound64(m_view->zoomFactor() * 100);
    m_zoom->setText(shell::displayNumber(percent)
                    + (shell::latinDigits() ? QStringLiteral("%") : QStringLiteral("\u066A")));
}

void SheetPreview::zoomBy(double factor)
{
    // Keeps the zoom between 10 and 1000 percent. A step in and a step out cancel each other
    // except at a limit: from 900 percent, in stops at 1000 and out then gives 800.
    m_view->setZoomFactor(qBound(0.1, m_view->zoomFactor() * factor, 10.0));
    showState();
}

void SheetPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    // On many keyboards plus is Shift with the equals key, so the bare key zooms in as well.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(zoomStep);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / zoomStep);
        return;
    case Qt::Key_PageUp:
        m_view->setCurrentPage(m_view->currentPage() - 1);
        showState();
        return;
    case Qt::Key_PageDown:
        m_view->setCurrentPage(m_view->currentPage() + 1);
        showState();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
    // Read once the events in progress are done. Having the window as the timer's context drops
    // the call if the window is gone by then.
    QTimer::singleShot(0, this, &SheetPreview::showState);
}

// A fitted page follows the window's size, and so does its zoom, without a signal.
void SheetPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // At this moment the view may not have its new size yet, so the zoom is read on the next turn
    // of the event loop.
    QTimer::singleShot(0, this, &SheetPreview::showState);
}

// As Qt's preview prints: the print dialog, then the same painting onto the printer.
void SheetPreview::print()
{
    QPrintDialog dialog(m_printer.get(), this);
    shell::giveRoom(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog has put the user's choices into m_printer, the same printer the view holds, so
    // they apply here. The window closes after printing, while cancelling the dialog leaves it
    // open.
    m_view->print();
    accept();
}

void SheetPreview::savePdf()
{
    QString path = shell::saveFileName(this, QStringLiteral("ذخیره به صورت PDF"),
                                       m_report.title + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    // The scope is needed because the member function of the same name hides the free one. After a
    // failure the preview stays open, so another path can be tried.
    if (!scoring::savePdf(m_report, path, &error)) {
        shell::message(this, error, QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    shell::showNotice(this, savedNotice(path), 2000);
}

void previewReport(const Report& report, QWidget* parent)
{
    if (g_previewHandler) {
        g_previewHandler(report);
        return;
    }
    SheetPreview preview(report, parent);
    // exec() returns only when the window is closed, so the caller waits and the preview can live
    // on the stack.
    preview.exec();
}

namespace testing {
void setPreviewHandler(std::function<void(const Report&)> handler)
{
    // Passing an empty function brings the real window back, as previewReport tests the handler
    // before calling it.
    g_previewHandler = std::move(handler);
}
} // namespace testing

} // namespace darvel::scoring
