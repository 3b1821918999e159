/*
 * Makes a button out of two labels in one place, of which one shows at a time. An event filter on
 * both labels and on the window does the work: the pointer or the focus reaching the normal label
 * swaps in the highlighted one, which turns a left release, Enter or Space into clicked(). The
 * window's own mouse moves, or Tab leaving the highlighted label, swap the normal one back.
 */
#include "hoverbutton.h"

#include "ui.h"

#include <QEvent>
#include <QKeyEvent>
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
    // The size in logical pixels: a picture 200 pixels wide with a device pixel ratio of 2 gets a
    // label 100 wide.
    m_normal->resize(normal.deviceIndependentSize().toSize());
    m_highlighted->resize(highlighted.deviceIndependentSize().toSize());
    // Reached with Tab like any button: focus highlights it, Enter or Space presses it.
    m_normal->setFocusPolicy(Qt::StrongFocus);
    m_highlighted->setFocusPolicy(Qt::StrongFocus);
    m_highlighted->setStyleSheet(QStringLiteral("QLabel:focus { border: 2px dashed #ffffff; border-radius: 6px; }"));
    m_normal->installEventFilter(this);
    m_highlighted->installEventFilter(this);
    // Without tracking, the window would get mouse moves only while a button is held, and the
    // highlight would stay after the pointer has left.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    reset();
}

void HoverButton::setTwipsGeometry(int left, int top, int width, int height)
{
    // The qualifier is needed: the method's own name hides the free function.
    shell::setTwipsGeometry(m_normal, left, top, width, height);
    shell::setTwipsGeometry(m_highlighted, left, top, width, height);
}

void HoverButton::setAccessibleName(const QString& name)
{
    m_normal->setAccessibleName(name);
    m_highlighted->setAccessibleName(name);
}

void HoverButton::reset()
{
    m_normal->show();
    m_highlighted->hide();
}

bool HoverButton::isHighlighted() const
{
    // Asks for the label's own hidden flag, not isVisible(), which would be false for both labels
    // while the window itself is not shown.
    return !m_highlighted->isHidden();
}

bool HoverButton::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_normal && type == QEvent::FocusIn) {
        m_normal->hide();
        m_highlighted->show();
        m_highlighted->raise();
        // The label that received the focus has just been hidden, so the focus is handed to the
        // one now showing, with its original reason.
        m_highlighted->setFocus(static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
    if (watched == m_highlighted && type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            emit clicked();
            return true;
        }
    }
    if (watched == m_highlighted && type == QEvent::FocusOut) {
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        // Only Tab and Shift+Tab put the normal picture back. Focus lost for another reason, such
        // as another window becoming active, leaves the highlight as it is.
        if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason)
            reset();
    }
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
        // childAt() gives null only over bare background, so a pointer moving straight onto
        // another control does not reset the button.
        if (!m_window->childAt(pos))
            reset();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace darvel::shell
