/*
 * Draws one line of text at the largest size that fits the label. Painting and the two getters all
 * go through fit(), which keeps its result and measures again only when the text, font or size
 * differs from the last time. Font, style and size events also empty the remembered text, so the
 * next use measures afresh.
 */
#include "fitlabel.h"

#include "textfit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace darvel::shell {

FitLabel::FitLabel(QWidget* parent, qreal floorPointSize) : QLabel(parent), m_floor(floorPointSize) {}

void FitLabel::fit() const
{
    if (m_fittedFor == text() && m_fittedFont == font() && m_fittedSize == size())
        return;
    m_fittedFor = text();
    m_fittedFont = font();
    m_fittedSize = size();
    const qreal room = contentsRect().width() - 2 * margin();
    QFont f = font();
    const qreal own = f.pointSizeF();
    // Goes down in half points: from 11 with a floor of 9 it tries 11, 10.5, 10, 9.5 and 9. The
    // 0.01 keeps the floor itself in the run despite rounding.
    for (qreal size = own; size >= m_floor - 0.01; size -= 0.5) {
        f.setPointSizeF(size);
        if (QFontMetricsF(f).horizontalAdvance(text()) <= room) {
            m_shown = text();
            m_shownFont = f;
            return;
        }
    }
    // Nothing fitted. qMin leaves a font that was already below the floor at its own size, as the
    // loop never ran for it.
    f.setPointSizeF(qMin(own, m_floor));
    m_shownFont = f;
    m_shown = artwork::elideAtEnd(text(), QFontMetricsF(f), room);
}

QString FitLabel::shownText() const
{
    fit();
    return m_shown;
}

QFont FitLabel::shownFont() const
{
    fit();
    return m_shownFont;
}

void FitLabel::paintEvent(QPaintEvent*)
{
    fit();
    const QString tip = m_shown == text() ? QString() : text();
    if (toolTip() != tip)
        setToolTip(tip);
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(m_shownFont);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), m_shown, foregroundRole());
}

void FitLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_fittedFor.clear();
}

void FitLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    m_fittedFor.clear();
}

} // namespace darvel::shell
