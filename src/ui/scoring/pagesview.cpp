/*
 * Shows a PDF as one scrolling column and renders a page when it has to be painted. load() takes
 * the page count and the first page's size, relayout() turns these, the zoom mode and the
 * viewport's size into a zoom and scroll ranges, and paintEvent() works out the pages in view and
 * gets them through pageImage(). A change of document, zoom or size has to go through relayout(),
 * which also drops images of another pixel size, because pageImage() looks them up by page number
 * alone.
 */
#include "pagesview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace darvel::scoring {

namespace {
// Pages kept rendered: those in view and a few on either side.
constexpr int keptImages = 8;
// The file is opened anew after this many pages were rendered from it: the PDF library keeps
// a little of every page it has opened until its document closes.
constexpr int rendersPerOpening = 2000;
} // namespace

PagesView::PagesView(QWidget* parent) : QAbstractScrollArea(parent), m_document(new QPdfDocument(this))
{
    // Pages read from their right edge are scrolled to it (showRightEdge); the view itself is
    // not mirrored, as no page is.
    setLayoutDirection(Qt::LeftToRight);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

PagesView::~PagesView()
{
    clear();
}

bool PagesView::load(const QString& path)
{
    // Clearing first takes the scroll bars back to 0, so the new document opens at its top, and a
    // failed load leaves an empty view. The current page returns to 0 without a signal.
    clear();
    if (m_document->load(path) != QPdfDocument::Error::None) {
        m_document->close();
        return false;
    }
    m_path = path;
    m_pages = m_document->pageCount();
    m_pointSize = m_pages > 0 ? m_document->pagePointSize(0) : QSizeF();
    m_renderedSinceLoad = 0;
    relayout();
    viewport()->update();
    return m_pages > 0;
}

void PagesView::clear()
{
    m_document->close();
    m_path.clear();
    m_pages = 0;
    m_pointSize = {};
    m_images.clear();
    m_recent.clear();
    m_current = 0;
    relayout();
}

QSize PagesView::pagePixels() const
{
    if (m_pointSize.isEmpty())
        return {};
    // At 96 dpi and zoom 1 an A4 page of 595 × 842 points becomes 793 × 1123 pixels; a tiny zoom
    // still leaves one pixel each way.
    const double perPoint = logicalDpiX() / 72.0 * m_zoom;
    return QSize(qMax(1, qRound(m_pointSize.width() * perPoint)), qMax(1, qRound(m_pointSize.height() * perPoint)));
}

int PagesView::pageTop(int page) const
{
    return m_margins.top() + page * (pagePixels().height() + m_spacing);
}

void PagesView::relayout()
{
    const QSize room = viewport()->size();
    if (!m_pointSize.isEmpty() && m_mode != ZoomMode::Custom) {
        const double perPoint = logicalDpiX() / 72.0;
        const double wide = (room.width() - m_margins.left() - m_margins.right()) / (m_pointSize.width() * perPoint);
        const double tall = (room.height() - m_margins.top() - m_margins.bottom()) / (m_pointSize.height() * perPoint);
        // For A4 at 96 dpi a viewport of 1012 × 712 gives 1.26 for the width and 0.62 for the
        // height; the whole page needs the smaller.
        const double fitted = qMax(0.05, m_mode == ZoomMode::FitToWidth ? wide : qMin(wide, tall));
        if (!qFuzzyCompare(fitted, m_zoom)) {
            m_zoom = fitted;
            emit zoomFactorChanged(m_zoom);
        }
    }
    // Noted before the ranges are set, since they may show or hide a scroll bar and so resize the
    // viewport; viewportEvent() compares this size at the next paint.
    m_laidOutFor = room;
    const QSize page = pagePixels();
    // The gap after the last page is taken off again: three pages of 1123 pixels make 6 + 3 × 1129
    // − 6 + 6 = 3393.
    const qint64 height = m_pages > 0 ? qint64(m_margins.top()) + qint64(m_pages) * (page.height() + m_spacing)
                                            - m_spacing + m_margins.bottom()
                                      : 0;
    const int width = m_pages > 0 ? m_margins.left() + page.width() + m_margins.right() : 0;
    verticalScrollBar()->setRange(0,
                                  int(std::clamp<qint64>(height - room.height(), 0, std::numeric_limits<int>::max())));
    verticalScrollBar()->setPageStep(room.height());
    horizontalScrollBar()->setRange(0, qMax(0, width - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
    // images of another size are of no more use
    for (auto it = m_images.begin(); it != m_images.end();)
        it = it->size() != page * devicePixelRatioF() ? m_images.erase(it) : std::next(it);
    // m_recent must name each kept image exactly once, as pageImage() evicts by it. It is refilled
    // in hash order, so the order of use starts afresh.
    m_recent.clear();
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it)
        m_recent << it.key();
}

void PagesView::jumpToPage(int page)
{
    if (m_pages <= 0)
        return;
    page = qBound(0, page, m_pages - 1);
    verticalScrollBar()->setValue(pageTop(page) - m_margins.top());
    // The scroll may already have set another page through followScroll(), for instance when
    // several small pages are in view; the page asked for wins.
    if (m_current != page) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void PagesView::setZoomMode(ZoomMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    relayout();
    viewport()->update();
    emit zoomModeChanged(mode);
}

void PagesView::setZoomFactor(double zoom)
{
    if (m_mode == ZoomMode::Custom && qFuzzyCompare(zoom, m_zoom))
        return;
    m_zoom = zoom;
    // The mode has to be Custom before relayout(), which would otherwise put a fitted zoom over
    // the one just set.
    if (m_mode != ZoomMode::Custom) {
        m_mode = ZoomMode::Custom;
        emit zoomModeChanged(m_mode);
    }
    relayout();
    viewport()->update();
    emit zoomFactorChanged(m_zoom);
}

void PagesView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PagesView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    followScroll();
}

// The current page is the one across the middle of the view.
void PagesView::followScroll()
{
    const int step = pagePixels().height() + m_spacing;
    if (m_pages <= 0 || step <= 0)
        return;
    // With a step of 1129 and a view 1000 high, scroll value 600 gives 1094 / 1129, page 0, and
    // 700 gives 1194 / 1129, page 1.
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2 - m_margins.top();
    const int page = qBound(0, middle / step, m_pages - 1);
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

QImage PagesView::pageImage(int page, const QSize& size)
{
    if (auto it = m_images.constFind(page); it != m_images.constEnd()) {
        m_recent.removeOne(page);
        m_recent << page;
        return *it;
    }
    if (m_renderedSinceLoad >= rendersPerOpening && !m_path.isEmpty()) {
        m_document->close();
        m_document->load(m_path);
        m_renderedSinceLoad = 0;
    }
    QImage image = m_document->render(page, size);
    ++m_renderedSinceLoad;
    // The image's size() stays in device pixels, which relayout() compares, while drawImage() now
    // draws it at the logical size.
    image.setDevicePixelRatio(devicePixelRatioF());
    m_images.insert(page, image);
    m_recent << page;
    while (m_recent.size() > keptImages)
        m_images.remove(m_recent.takeFirst());
    return image;
}

bool PagesView::viewportEvent(QEvent* event)
{
    // The view's size changes when a scroll bar comes or goes: a fitted page follows it.
    if (event->type() == QEvent::Resize || (event->type() == QEvent::Paint && m_laidOutFor != viewport()->size()))
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

void PagesView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), palette().brush(QPalette::Dark));
    const QSize page = pagePixels();
    if (m_pages <= 0 || page.isEmpty())
        return;
    const int step = page.height() + m_spacing;
    const int top = verticalScrollBar()->value(), left = m_margins.left() - horizontalScrollBar()->value();
    const int first = qBound(0, (top - m_margins.top()) / step, m_pages - 1);
    for (int i = first; i < m_pages; ++i) {
        const QRect at(left, pageTop(i) - top, page.width(), page.height());
        if (at.top() >= viewport()->height())
            break;
        if (!at.intersects(event->rect()))
            continue;
        // The rendered image is transparent where the page paints nothing, so the paper is laid
        // under it.
        p.fillRect(at, Qt::white);
        p.drawImage(at.topLeft(), pageImage(i, page * devicePixelRatioF()));
    }
}

} // namespace darvel::scoring
