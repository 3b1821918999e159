/*
 * Makes a picture button out of two labels that share one place on a window and are shown in turn.
 * The event filter sits on both labels and on the window: the pointer reaching the normal picture
 * brings up the highlighted one, a left release there emits clicked(), and a move over bare window
 * area brings the normal picture back.
 */
#include "hoverbutton.h"

#include "ui.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace darvel::shell {

HoverButton::HoverButton(QWidget* window, const QString& normalName, const QString& highlightedName,
                         const QPixmap& normal, const QPixmap& highlighted)
    : QObject(window), m_window(window)
{
    auto make = [window](const QString& name, const QPixmap& picture) {
        auto* label = new QLabel(window);
        label->setObjectName(name);
        label->setPixmap(picture);
        label->setScaledContents(true);
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->setAttribute(Qt::WA_Hover);
        return label;
    };
    m_normal = make(normalName, normal);
    m_highlighted = make(highlightedName, highlighted);
    m_normal->resize(normal.size());
    m_highlighted->resize(highlighted.size());
    m_normal->installEventFilter(this);
    m_highlighted->installEventFilter(this);
    // Without tracking, the window would get mouse moves only while a button is held, and the
    // highlight would stay after the pointer left.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    reset();
}

void HoverButton::setTwipsGeometry(int left, int top, int width, int height)
{
    shell::setTwipsGeometry(m_normal, left, top, width, height);
    shell::setTwipsGeometry(m_highlighted, left, top, width, height);
}

void HoverButton::reset()
{
    m_normal->show();
    m_highlighted->hide();
}

bool HoverButton::isHighlighted() const
{
    // Asks for the label's own hidden flag, so the answer holds even while the window itself is
    // not shown.
    return !m_highlighted->isHidden();
}

bool HoverButton::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_normal && (type == QEvent::Enter || type == QEvent::MouseMove || type == QEvent::HoverMove)) {
        m_normal->hide();
        m_highlighted->show();
        m_highlighted->raise();
    } else if (watched == m_highlighted && type == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit clicked();
        return true;
    } else if (watched == m_window && type == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Over another visible child of the window the highlight is left as it is.
        if (!m_window->childAt(pos))
            reset();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace darvel::shell
