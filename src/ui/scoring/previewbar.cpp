/*
 * Lays out a row of controls and turns clicks and keys into the same signals; the preview that
 * owns the bar does the paging and zooming and reports back through showState(). The bar holds no
 * page or zoom number of its own beyond the label texts, and eventFilter() reads the state
 * showState() gave the previous and next buttons to decide whether a key may turn the page. Keys
 * count only on widgets handed to takeKeysOf().
 */
#include "previewbar.h"

#include "persiantext.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace darvel::scoring {

PreviewBar::PreviewBar(const QString& prefix, QWidget* parent) : QWidget(parent)
{
    setObjectName(prefix + QStringLiteral("Bar"));
    auto button = [this, &prefix](const char* name, const QString& caption, const QString& tip = QString()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(prefix + QString::fromLatin1(name));
        // In a dialog a push button is auto-default unless told otherwise, and Enter could then
        // press it.
        b->setAutoDefault(false);
        // The buttons with a tip show just a sign, so the tip also gives screen readers a name to
        // speak.
        if (!tip.isEmpty()) {
            b->setToolTip(tip);
            b->setAccessibleName(tip);
        }
        return b;
    };
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    m_page = new QLabel(this);
    m_page->setObjectName(prefix + QStringLiteral("Page"));
    m_previous = button("Previous", QStringLiteral("صفحه‌ی قبل"));
    m_next = button("Next", QStringLiteral("صفحه‌ی بعد"));
    QPushButton* zoomOutButton = button("ZoomOut", QStringLiteral("−"), QStringLiteral("کوچک‌نمایی"));
    m_zoom = new QLabel(this);
    m_zoom->setObjectName(prefix + QStringLiteral("Zoom"));
    m_zoom->setAlignment(Qt::AlignCenter);
    // Room for four digits and the sign keeps the buttons beside it from shifting as the zoom goes
    // from 80 to 125 percent.
    m_zoom->setMinimumWidth(m_zoom->fontMetrics().horizontalAdvance(QStringLiteral("۱۰۰۰٪")) + 8);
    QPushButton* zoomInButton = button("ZoomIn", QStringLiteral("+"), QStringLiteral("بزرگ‌نمایی"));
    QPushButton* wholePage = button("FitPage", QStringLiteral("تمام صفحه"));
    QPushButton* pageWidth = button("FitWidth", QStringLiteral("پهنای صفحه"));
    m_print = button("Print", QStringLiteral("چاپ"));
    m_save = button("Save", QStringLiteral("ذخیره به صورت PDF"));
    m_close = button("Close", QStringLiteral("خروج"));
    for (QPushButton* b : {zoomOutButton, zoomInButton})
        b->setFixedWidth(b->sizeHint().height() + 8);
    bar->addWidget(m_page);
    bar->addWidget(m_previous);
    bar->addWidget(m_next);
    bar->addSpacing(12);
    bar->addWidget(zoomOutButton);
    bar->addWidget(m_zoom);
    bar->addWidget(zoomInButton);
    bar->addWidget(wholePage);
    bar->addWidget(pageWidth);
    m_work = new QHBoxLayout;
    bar->addSpacing(12);
    bar->addLayout(m_work, 1);
    bar->addStretch(0);
    bar->addWidget(m_print);
    bar->addWidget(m_save);
    bar->addWidget(m_close);
    // setViewEnabled() switches these together; print, save and close are left out and keep their
    // own state.
    m_viewControls = {m_previous, m_next, zoomOutButton, m_zoom, zoomInButton, wholePage, pageWidth};

    connect(m_previous, &QPushButton::clicked, this, &PreviewBar::previousPage);
    connect(m_next, &QPushButton::clicked, this, &PreviewBar::nextPage);
    connect(zoomOutButton, &QPushButton::clicked, this, &PreviewBar::zoomOut);
    connect(zoomInButton, &QPushButton::clicked, this, &PreviewBar::zoomIn);
    connect(wholePage, &QPushButton::clicked, this, &PreviewBar::fitPage);
    connect(pageWidth, &QPushButton::clicked, this, &PreviewBar::fitWidth);
    connect(m_print, &QPushButton::clicked, this, &PreviewBar::printRequested);
    connect(m_save, &QPushButton::clicked, this, &PreviewBar::saveRequested);
    connect(m_close, &QPushButton::clicked, this, &PreviewBar::closeRequested);
}

void PreviewBar::showState(int page, int pages, double zoom)
{
    // no pages yet (the report is still being written): no number to show
    if (pages <= 0)
        m_page->clear();
    else
        m_page->setText(QStringLiteral("صفحه‌ی %1 از %2")
                            .arg(base::displayNumber(qBound(1, page, pages)), base::displayNumber(pages)));
    // Page 7 of 5 counts as 5, which turns the next button off. With no pages it becomes 1, and
    // the inner qMax keeps the upper bound from falling below the lower.
    page = qBound(1, page, qMax(1, pages));
    m_previous->setVisible(pages > 1);
    m_next->setVisible(pages > 1);
    m_previous->setEnabled(page > 1);
    m_next->setEnabled(page < pages);
    m_zoom->setText(base::displayNumber(qRound64(zoom * 100))
                    + (base::latinDigits() ? QStringLiteral("%") : QStringLiteral("\u066A")));
}

QString PreviewBar::pageText() const
{
    return m_page->text();
}

QString PreviewBar::zoomText() const
{
    return m_zoom->text();
}

void PreviewBar::setViewEnabled(bool on)
{
    // Switching on enables both page buttons whatever the page, so showState() has to follow to
    // turn off previous on the first page or next on the last.
    for (QWidget* w : std::as_const(m_viewControls))
        w->setEnabled(on);
    m_page->setEnabled(on);
}

void PreviewBar::takeKeysOf(QWidget* widget)
{
    // Qt drops the filter when either object is destroyed, and installing it twice on one widget
    // does not double the signals.
    widget->installEventFilter(this);
}

bool PreviewBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is let through because many keyboards need it for +, and the keypad flag because the
    // number pad sets it. Combinations with Ctrl, Alt or Meta go on to the widget.
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        emit zoomIn();
        return true;
    case Qt::Key_Minus:
        emit zoomOut();
        return true;
    case Qt::Key_PageUp:
        // On the first page, or with a single page, no signal goes out, yet the key is still
        // consumed; otherwise the scroll area would scroll by a screen.
        if (m_previous->isVisible() && m_previous->isEnabled())
            emit previousPage();
        return true;
    case Qt::Key_PageDown:
        if (m_next->isVisible() && m_next->isEnabled())
            emit nextPage();
        return true;
    default:
        return false;
    }
}

void showRightEdge(QAbstractScrollArea* view)
{
    QScrollBar* bar = view->horizontalScrollBar();
    // A graphics view or scroll area mirrors its content in a right-to-left window, so there
    // its first value shows the right end; a view that does not mirror shows it at its last.
    const bool mirrored =
        (qobject_cast<QGraphicsView*>(view) || qobject_cast<QScrollArea*>(view)) && view->isRightToLeft();
    // With a range of 0 to 400 a mirrored view goes to 0 and another to 400. The range must
    // already be that of the new zoom, so the view has to be laid out before this call.
    bar->setValue(mirrored ? bar->minimum() : bar->maximum());
}

} // namespace darvel::scoring
