/*
 * Lays an opaque surface under a panel so that no control beside it is seen half covered. A
 * watcher on the panel recomputes the surface whenever the panel shows, moves, resizes or changes
 * its stacking: reach() finds the rectangle, place() applies it, and the panel's "covered"
 * property tells its style whether the surface is there. Hiding the panel hides the surface too.
 */
#include "panelcover.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace darvel::shell {

namespace {
const char* const coverProperty = "panelCover";

bool isDecoration(QWidget* w)
{
    auto* picture = qobject_cast<QLabel*>(w);
    return picture && picture->text().isEmpty();
}

// A style sheet rule that depends on a property is not applied again when the property changes, so
// the style has to be taken off and put on anew.
void repolish(QWidget* w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

class PanelCover final : public QObject {
public:
    PanelCover(QWidget* panel, const QList<QWidget*>& transients) : QObject(panel), m_panel(panel)
    {
        setObjectName(QStringLiteral("panelCoverWatch"));
        for (QWidget* t : transients)
            m_transients << t;
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            // The flag keeps events that place() itself may set off on the panel, by restyling it
            // for instance, from entering place() again.
            if (!m_busy && m_panel->isVisible())
                place();
            break;
        case QEvent::Hide:
            if (m_cover)
                m_cover->hide();
            setCovered(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The rectangle the panel and everything it would cut through take, grown until it cuts
    // through nothing below the panel.
    QRect reach(QList<QWidget*>* sliced) const
    {
        // Qt keeps child widgets in stacking order, lowest first, so those listed before the panel
        // lie below it. The cover is left out, or its former rectangle would count as a control
        // and the area could never shrink.
        QWidget* parent = m_panel->parentWidget();
        QList<QWidget*> below;
        for (QObject* o : parent->children()) {
            if (o == m_panel)
                break;
            if (auto* w = qobject_cast<QWidget*>(o);
                w && w != m_cover && !w->isWindow() && w->isVisible() && !isDecoration(w) && !m_transients.contains(w))
                below << w;
        }
        QRect area = m_panel->geometry();
        // One pass may not be enough, as a larger area can cut a control already looked at. With a
        // panel across 100 to 200, a control at 180 to 260 widens it to 260, which then cuts one
        // at 250 to 300 and widens it to 300. It ends because a control once taken in stays
        // inside.
        for (bool grew = true; grew;) {
            grew = false;
            for (QWidget* w : below) {
                // Only the part inside the parent counts, so a control reaching past the edge does
                // not pull the area out with it.
                const QRect r = w->geometry() & parent->rect();
                if (r.intersects(area) && !area.contains(r)) {
                    area |= r;
                    grew = true;
                }
            }
        }
        for (QWidget* t : m_transients)
            if (t && t->isVisible() && t->geometry().intersects(area))
                sliced->append(t);
        return area;
    }

    void place()
    {
        m_busy = true;
        QList<QWidget*> transients;
        const QRect area = reach(&transients);
        // Nothing here shows these again when the panel closes.
        for (QWidget* t : transients)
            t->hide();
        if (area == m_panel->geometry()) {
            if (m_cover)
                m_cover->hide();
            setCovered(false);
        } else {
            // Made at the first need and kept for later; the panel's parent owns it, hence the
            // guarded pointer.
            if (!m_cover) {
                m_cover = new QFrame(m_panel->parentWidget());
                m_cover->setObjectName(m_panel->objectName() + QStringLiteral("Cover"));
                m_cover->setProperty(coverProperty, true);
                m_cover->setAttribute(Qt::WA_StyledBackground);
                m_cover->setAutoFillBackground(true);
            }
            m_cover->setGeometry(area);
            m_cover->show();
            // A new child starts on top of its siblings, so without this the cover would hide the
            // panel itself.
            m_cover->stackUnder(m_panel);
            setCovered(true);
        }
        m_busy = false;
    }

    void setCovered(bool covered)
    {
        // An unset property reads as false, so the first uncovered showing costs no restyling.
        if (m_panel->property("covered").toBool() == covered)
            return;
        m_panel->setProperty("covered", covered);
        repolish(m_panel);
    }

    QWidget* m_panel;
    QPointer<QFrame> m_cover;
    QList<QPointer<QWidget>> m_transients;
    bool m_busy = false;
};
} // namespace

void coverWhole(QWidget* panel, const QList<QWidget*>& transients)
{
    new PanelCover(panel, transients);
}

bool cutByPanel(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent)
        return false;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == control || !w->isVisible() || w->isWindow())
            continue;
        const bool panel = w->property("panel").toBool() || w->property(coverProperty).toBool();
        // Touching the cover counts like touching the panel, since the cover reaches further. A
        // control that would lie wholly underneath counts as well.
        if (panel && w->geometry().intersects(control->geometry()))
            return true;
    }
    return false;
}

} // namespace darvel::shell
