#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QWidget;
class QWindow;

namespace darvel::privacy {

// Keeps a window that stands between a person and the records (the lock screen, its curtains
// on the other screens, the locked test window) in front, whatever the desktop does to it.
// While the program shows the window, it stays full screen and mapped; with Input::Held it
// also keeps the keyboard and the mouse, held as a screen locker holds them, so that the
// window manager's keys and mouse actions never reach the desktop. Minimised, unmapped, sent to
// another desktop, covered or destroyed by another program, it is shown again at once, in a
// new native window where the old one is gone. A box the program opens over it (the password
// window of the test) is kept the same way. Hiding the window is the program's own way of
// ending the guard.
class ScreenGuard final : public QObject {
    Q_OBJECT
public:
    enum class Input { Held, None };
    ScreenGuard(QWidget* window, Input input);
    ~ScreenGuard() override;

    // Looks at the window now and brings it back if it has to be.
    void check();
    // A second start asked for the program: in front now, whatever the window's state.
    void bringBack();
    // Shown as it should be: mapped, not minimised, full screen.
    bool holds() const;

    // Another guard is in charge meanwhile (the lock screen over the locked test window).
    void setYields(std::function<bool()> yields) { m_yields = std::move(yields); }
    // Called once when the window could not be shown again for a while: the owner keeps what
    // it holds and ends the program.
    void setOnLost(std::function<void()> lost) { m_onLost = std::move(lost); }

    // The guard of the window a person must see now (a second start brings it forward), or null.
    static ScreenGuard* inCharge();
    static void setGiveUpForTesting(int milliseconds);

signals:
    // The window (or the box over it) was shown again after the desktop had set it aside.
    void broughtBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Trouble { None, Pending, Focus, Seized, Layout, Hidden };
    // A window kept: the guarded one, or the box open over it.
    struct Kept {
        QPointer<QWidget> widget;
        QPointer<QWindow> handle;
        bool exposedOnce = false; // since the program (or the guard) last showed it
        QElapsedTimer shown;
    };
    QWidget* target() const;
    void keep(Kept& kept, QWidget* widget);
    void shownAnew(Kept& kept);
    Trouble troubleWith(const Kept& kept) const;
    void restore(Kept& kept, Trouble trouble);
    void renewNativeWindow(Kept& kept);
    bool holdInput(QWidget* w);
    void releaseInput();
    void soon(int milliseconds = 20);

    Kept m_main;
    Kept m_box;
    QPointer<QWindow> m_holding;
    Input m_input;
    QTimer m_tick;
    QTimer m_soon;
    QElapsedTimer m_lastRestore; // a restore is given time to take effect before the next
    QElapsedTimer m_troubleSince;
    int m_focusRenewals = 0;
    int m_renewals = 0;
    bool m_busy = false;
    bool m_lost = false;
    std::function<bool()> m_yields;
    std::function<void()> m_onLost;
};

} // namespace darvel::privacy
