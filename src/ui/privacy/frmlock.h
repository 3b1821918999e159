#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace darvel::privacy {

class PasswordPanel;
class ScreenGuard;

// The lock screen: it covers the screen above every window of the program and goes away
// only for the clinic password. The windows under it are left exactly as they were, so
// nothing typed in them is lost.
class FrmLock final : public QWidget {
    Q_OBJECT
public:
    enum class Reason { Idle, TestFinished };
    // Shows the lock screen when a password is set (a no-op otherwise, or when it is up).
    static void lockNow(Reason reason = Reason::Idle);
    static FrmLock* instance();
    static bool isLocked();

    PasswordPanel* panel() const { return m_panel; }
    ScreenGuard* guard() const { return m_guard; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit FrmLock(Reason reason);
    void unlock();

    PasswordPanel* m_panel = nullptr;
    ScreenGuard* m_guard = nullptr;
    QPointer<QWidget> m_focus;
    QList<QPointer<QWidget>> m_curtains;
    bool m_unlocking = false;
};

// Locks the program after a number of minutes without a key or a mouse action (the
// setting; 0 = never). A running test is never locked: it has its own locked mode.
class IdleLock final : public QObject {
    Q_OBJECT
public:
    // Watches the whole application from now on.
    static IdleLock* install();
    static IdleLock* instance();
    // Reads the password and the minutes again, after they changed.
    void reload();
    bool isArmed() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

    // A test can make a minute shorter.
    static void setMinuteForTesting(int milliseconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    IdleLock();
    void idle();

    QTimer m_timer;
    bool m_enabled = false;
};

} // namespace darvel::privacy
