/*
 * Keeps the keyboard inside a frame that lies over other controls of the same window. A filter on
 * the frame watches it show and hide: showing saves and removes the focus policies of the controls
 * outside it, hiding puts them back and returns the focus.
 */
#include "helpframe.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QWidget>

namespace darvel::shell {

namespace {

class HelpFrameFocus final : public QObject {
public:
    HelpFrameFocus(QWidget* frame, QWidget* opener, QWidget* first)
        : QObject(frame), m_frame(frame), m_opener(opener), m_first(first)
    {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_frame && event->type() == QEvent::Show)
            cover();
        // Only a frame hidden by itself gives the window back; one hidden with its window
        // shows again with it, still covering.
        else if (watched == m_frame && event->type() == QEvent::Hide && m_frame->isHidden())
            uncover();
        return QObject::eventFilter(watched, event);
    }

private:
    void cover()
    {
        // A list still filled means the frame came back with its window: the policies saved the
        // first time stay the ones to restore, and only the focus moves again.
        if (m_covered.isEmpty()) {
            for (QWidget* w : m_frame->window()->findChildren<QWidget*>()) {
                if (w == m_frame || m_frame->isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
                    continue;
                m_covered.append({w, w->focusPolicy()});
                w->setFocusPolicy(Qt::NoFocus);
            }
        }
        if (m_first)
            m_first->setFocus(Qt::OtherFocusReason);
    }

    void uncover()
    {
        // A control deleted while it was covered has left a null pointer here and is skipped.
        for (const auto& [w, policy] : std::as_const(m_covered))
            if (w)
                w->setFocusPolicy(policy);
        m_covered.clear();
        if (m_opener && m_opener->isVisible())
            m_opener->setFocus(Qt::OtherFocusReason);
    }

    QWidget* m_frame;
    QPointer<QWidget> m_opener;
    QPointer<QWidget> m_first;
    QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> m_covered;
};

} // namespace

void keepFocusInHelpFrame(QWidget* frame, QWidget* opener, QWidget* first)
{
    // The frame owns the watcher as its child, so both go together.
    new HelpFrameFocus(frame, opener, first);
}

} // namespace darvel::shell
