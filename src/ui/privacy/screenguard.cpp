#include "screenguard.h"

#include "logging.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace darvel::privacy {

namespace {
QList<ScreenGuard*> g_guards;

// The last net: a look at the window ten times a second, for whatever the desktop did without
// telling the program (the window manager's menu taking the keyboard, a window destroyed).
constexpr int tickMs = 100;
// A window just shown is given this long to receive the keyboard.
constexpr int focusGraceMs = 300;
// A window the program has just shown is on its way to the screen for this long before its
// absence counts.
constexpr int mapGraceMs = 500;
// A restore is given this long to take effect before the window is judged again; each renewal
// of the native window that did not help doubles it, so a slow desktop is not made slower.
constexpr int settleMs = 200;
constexpr int settleMaxMs = 2000;
// A window that has the screen but not the keyboard (another program holds it: the desktop's
// own screen lock, a password prompt of the system) gets a new native window this many times;
// after that it only asks for the keyboard again, now and then.
constexpr int focusRenewals = 2;
int g_giveUpMs = 10000;

const char* troubleName(int trouble)
{
    static const char* const names[] = {"none",           "pending",         "keyboard elsewhere",
                                        "keyboard taken", "not full screen", "off the screen"};
    return names[trouble];
}

bool isMinimized(const QWidget* w)
{
    return w->windowState() & Qt::WindowMinimized;
}
} // namespace

ScreenGuard::ScreenGuard(QWidget* window, Input input) : QObject(window), m_input(input)
{
    setObjectName(QStringLiteral("screenGuard"));
    g_guards << this;
    m_tick.setInterval(tickMs);
    connect(&m_tick, &QTimer::timeout, this, &ScreenGuard::check);
    m_soon.setSingleShot(true);
    connect(&m_soon, &QTimer::timeout, this, &ScreenGuard::check);
    keep(m_main, window);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (m_main.widget && m_main.widget->isVisible())
            soon();
    });
}

ScreenGuard::~ScreenGuard()
{
    g_guards.removeAll(this);
    releaseInput();
}

void ScreenGuard::setGiveUpForTesting(int milliseconds)
{
    g_giveUpMs = milliseconds;
}

ScreenGuard* ScreenGuard::inCharge()
{
    for (ScreenGuard* g : std::as_const(g_guards))
        if (g->m_input == Input::Held && g->m_main.widget && g->m_main.widget->isVisible()
            && !(g->m_yields && g->m_yields()))
            return g;
    return nullptr;
}

void ScreenGuard::soon(int milliseconds)
{
    if (!m_busy && (!m_soon.isActive() || m_soon.remainingTime() > milliseconds))
        m_soon.start(milliseconds);
}

void ScreenGuard::keep(Kept& kept, QWidget* widget)
{
    if (kept.widget != widget) {
        if (kept.widget && &kept != &m_main)
            kept.widget->removeEventFilter(this);
        kept.widget = widget;
        if (widget)
            widget->installEventFilter(this);
        kept.exposedOnce = widget && widget->windowHandle() && widget->windowHandle()->isExposed();
        kept.shown.start();
    }
    // The native window behind the widget is watched too: only it hears of being unmapped.
    QWindow* handle = widget ? widget->windowHandle() : nullptr;
    if (kept.handle != handle) {
        if (kept.handle)
            kept.handle->removeEventFilter(this);
        kept.handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    if (handle && handle->isExposed())
        kept.exposedOnce = true;
}

void ScreenGuard::shownAnew(Kept& kept)
{
    kept.exposedOnce = false;
    kept.shown.start();
}

bool ScreenGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (m_busy)
        return false;
    const bool main = watched == m_main.widget;
    switch (event->type()) {
    case QEvent::Show:
        if (!event->spontaneous() && (main || watched == m_box.widget)) {
            shownAnew(main ? m_main : m_box);
            if (main) {
                // The program shows the window: from now on it is kept.
                keep(m_main, m_main.widget);
                m_tick.start();
            }
        }
        soon(settleMs);
        break;
    case QEvent::Hide:
        if (main && !event->spontaneous()) {
            // The program hid it (the right password, the end of the test): the guard is over.
            m_tick.stop();
            m_soon.stop();
            releaseInput();
        } else {
            soon(0);
        }
        break;
    case QEvent::Expose:
        for (Kept* kept : {&m_main, &m_box})
            if (watched == kept->handle && kept->handle->isExposed())
                kept->exposedOnce = true;
        soon(0);
        break;
    case QEvent::WindowStateChange:
    case QEvent::WindowDeactivate:
    case QEvent::Move:
    case QEvent::Resize:
        soon();
        break;
    default:
        break;
    }
    return false;
}

QWidget* ScreenGuard::target() const
{
    // A box the program opened over the window (modal, so opened after it) is what the person
    // must see and answer; the window itself stays under it.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != m_main.widget && modal->isVisible() ? modal : m_main.widget.data();
}

ScreenGuard::Trouble ScreenGuard::troubleWith(const Kept& kept) const
{
    const QWidget* w = kept.widget;
    const QWindow* handle = w->windowHandle();
    if (isMinimized(w))
        return Trouble::Hidden;
    if (!handle || !handle->isExposed()) {
        if (!kept.exposedOnce && kept.shown.isValid() && kept.shown.elapsed() < mapGraceMs)
            return Trouble::Pending;
        return Trouble::Hidden;
    }
    if (&kept == &m_main) {
        const QScreen* screen = w->screen();
        if (!(w->windowState() & Qt::WindowFullScreen) || (screen && w->geometry() != screen->geometry()))
            return Trouble::Layout;
    }
    if (m_input == Input::Held && !QApplication::activePopupWidget()) {
        const QWindow* focus = QGuiApplication::focusWindow();
        if (!focus || (focus != handle && focus->type() != Qt::Popup && focus->type() != Qt::ToolTip))
            return kept.shown.elapsed() < focusGraceMs ? Trouble::Pending : Trouble::Focus;
    }
    return Trouble::None;
}

bool ScreenGuard::holds() const
{
    if (!m_main.widget || !m_main.widget->isVisible())
        return false;
    const Trouble trouble = troubleWith(m_main);
    return trouble != Trouble::Hidden && trouble != Trouble::Layout;
}

void ScreenGuard::check()
{
    if (m_busy || !m_main.widget || !m_main.widget->isVisible())
        return;
    if (m_yields && m_yields())
        return;
    keep(m_main, m_main.widget);
    Kept* kept = &m_main;
    Trouble trouble = troubleWith(m_main);
    QWidget* over = target();
    keep(m_box, over != m_main.widget ? over : nullptr);
    if (m_box.widget && trouble != Trouble::Hidden && trouble != Trouble::Layout) {
        // The window is as it should be; the box over it must be too, and it is the one that
        // takes the keyboard.
        kept = &m_box;
        trouble = troubleWith(m_box);
    }
    if (trouble == Trouble::Pending) {
        // On its way: the keyboard is held from the moment the window is on the screen.
        if (kept->widget->windowHandle() && kept->widget->windowHandle()->isExposed())
            holdInput(kept->widget);
        soon(50);
        return;
    }
    // Another program holds the keyboard or the mouse: the window manager's own menu, opened in
    // the moment they were free.
    if (trouble == Trouble::None && !holdInput(kept->widget))
        trouble = Trouble::Seized;
    if (trouble == Trouble::None) {
        if (m_troubleSince.isValid())
            qCInfo(base::log::app) << kept->widget->objectName() << "is in front again after"
                                   << m_troubleSince.elapsed() << "ms";
        m_troubleSince.invalidate();
        m_focusRenewals = 0;
        m_renewals = 0;
        return;
    }
    if (!m_troubleSince.isValid()) {
        m_troubleSince.start();
        m_lastRestore.invalidate();
    }
    if (trouble == Trouble::Hidden && m_troubleSince.elapsed() > g_giveUpMs) {
        if (!m_lost) {
            m_lost = true;
            qCWarning(base::log::app) << kept->widget->objectName() << "could not be shown again; the program ends";
            if (m_onLost)
                m_onLost();
        }
        return;
    }
    restore(*kept, trouble);
}

void ScreenGuard::restore(Kept& kept, Trouble trouble)
{
    // The first restore of a trouble asks the desktop; the next ones, if the first did not
    // help, give the window a new native window, which no window manager keeps hidden. A window
    // that is gone from the screen gets one at once.
    const bool first = !m_lastRestore.isValid();
    const int settle = qMin(settleMaxMs, settleMs << qMin(4, m_renewals));
    if (!first && m_lastRestore.elapsed() < settle) {
        soon(int(settle - m_lastRestore.elapsed()));
        return;
    }
    m_lastRestore.start();
    QWidget* w = kept.widget;
    // A window gone from the screen, or one whose keyboard another program took, gets a new
    // native window at once: no request to the desktop brings those back.
    const bool gone = (trouble == Trouble::Hidden && !isMinimized(w)) || trouble == Trouble::Seized;
    const bool inputTaken = trouble == Trouble::Focus || trouble == Trouble::Seized;
    const bool askOnly = inputTaken && m_focusRenewals >= focusRenewals;
    qCInfo(base::log::app) << w->objectName() << "brought back:" << troubleName(int(trouble))
                           << (first ? "first try" : "again");
    m_busy = true;
    if (!askOnly && (gone || !first)) {
        if (inputTaken)
            ++m_focusRenewals;
        ++m_renewals;
        renewNativeWindow(kept);
    } else {
        const Qt::WindowStates state = w->windowState() & ~Qt::WindowMinimized;
        w->setWindowState(&kept == &m_main ? state | Qt::WindowFullScreen : state);
        w->raise();
        w->activateWindow();
    }
    m_busy = false;
    soon(settle);
    emit broughtBack();
}

void ScreenGuard::renewNativeWindow(Kept& kept)
{
    QWidget* w = kept.widget;
    const Qt::WindowStates state = &kept == &m_main ? Qt::WindowFullScreen : w->windowState() & ~Qt::WindowMinimized;
    releaseInput();
    // QWidget's own visibility, not the box's: hiding a box through it would end the box's exec
    // as if it had been answered.
    w->QWidget::setVisible(false);
    if (QWindow* handle = w->windowHandle())
        handle->destroy();
    w->setWindowState(state);
    w->QWidget::setVisible(true);
    w->raise();
    w->activateWindow();
    shownAnew(kept);
    keep(kept, w);
}

bool ScreenGuard::holdInput(QWidget* w)
{
    // Only an X server lets a program hold the keyboard and the mouse; elsewhere the requests
    // are refused whatever happens, and mean nothing.
    static const bool held = QGuiApplication::platformName() == QLatin1String("xcb");
    if (m_input != Input::Held || !held || QApplication::activePopupWidget())
        return true;
    QWindow* handle = w->windowHandle();
    if (!handle)
        return true;
    if (m_holding && m_holding != handle)
        releaseInput();
    // Asked again at every look: a popup of the program that closed, or a native window that
    // was renewed, let go of them.
    const bool keyboard = handle->setKeyboardGrabEnabled(true);
    const bool mouse = handle->setMouseGrabEnabled(true);
    if (keyboard || mouse)
        m_holding = handle;
    return keyboard && mouse;
}

void ScreenGuard::releaseInput()
{
    if (!m_holding)
        return;
    m_holding->setKeyboardGrabEnabled(false);
    m_holding->setMouseGrabEnabled(false);
    m_holding.clear();
}

void ScreenGuard::bringBack()
{
    if (!m_main.widget || !m_main.widget->isVisible())
        return;
    QWidget* w = target();
    const Qt::WindowStates state = w->windowState() & ~Qt::WindowMinimized;
    w->setWindowState(w == m_main.widget ? state | Qt::WindowFullScreen : state);
    w->raise();
    w->activateWindow();
    soon(0);
}

} // namespace darvel::privacy
