#include "frmlock.h"

#include "clinicpassword.h"
#include "frmpassword.h"
#include "passwordpanel.h"
#include "screenguard.h"
#include "theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <limits>

namespace darvel::privacy {

namespace {
QPointer<FrmLock> g_lock;
IdleLock* g_idle = nullptr;
int g_minute = 60 * 1000;

// The locked test window's guard, when a test window is shown.
ScreenGuard* testGuard()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("FrmTest"))
            return w->findChild<ScreenGuard*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// Whether the subject is answering: the test window guards itself, but only while it is on
// the screen. One that the desktop hid and that could not be brought back is no test.
bool testRunning()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("FrmTest")) {
            const ScreenGuard* guard = w->findChild<ScreenGuard*>(QString(), Qt::FindDirectChildrenOnly);
            return guard ? guard->holds() : !w->isMinimized();
        }
    return false;
}

// A lock that can no longer be shown leaves nothing on the screen to guard the records: the
// program ends. Every record is already stored; what ends with it is only what was being typed.
void endUnguarded()
{
    QCoreApplication::exit(3);
}
} // namespace

FrmLock::FrmLock(Reason reason)
{
    setObjectName(QStringLiteral("FrmLock"));
    setWindowTitle(QStringLiteral("دارول قفل است"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);

    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("lockCard"));
    card->setFixedWidth(460);
    auto* title = new QLabel(QStringLiteral("دارول قفل است"), card);
    title->setObjectName(QStringLiteral("lockTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPointSize(22);
    tf.setBold(true);
    title->setFont(tf);
    auto* note = new QLabel(
        reason == Reason::TestFinished
            ? QStringLiteral("آزمون به پایان رسید. از مراجع بخواهید رایانه را به درمانگر بسپارد.")
            : QStringLiteral(
                "برنامه مدتی بی‌کار مانده بود و برای حفظ اطلاعات مراجعان قفل شد. کارهای نیمه‌تمام سر جای خود مانده‌اند."),
        card);
    note->setObjectName(QStringLiteral("lockNote"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    m_panel = new PasswordPanel(
        QStringLiteral("برای ادامه‌ی کار، رمز کلینیک را وارد کنید:"),
        QStringLiteral("باز کردن قفل"), card);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setSpacing(14);
    cardLayout->addWidget(title);
    cardLayout->addWidget(note);
    cardLayout->addWidget(m_panel);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    // Centred by stretches, not by an alignment: an aligned card would be given the height its
    // wrapping texts take at the whole screen's width, shorter than at its own, and the last line
    // (the wrong-password message) was cut at its baseline.
    auto* middle = new QHBoxLayout;
    middle->addStretch(1);
    middle->addWidget(card);
    middle->addStretch(1);
    outer->addLayout(middle);
    outer->addStretch(2);
    connect(m_panel, &PasswordPanel::accepted, this, &FrmLock::unlock);
    themes::ApplyTheme(this, storedTheme());
    m_guard = new ScreenGuard(this, ScreenGuard::Input::Held);
    m_guard->setOnLost(endUnguarded);
}

FrmLock* FrmLock::instance()
{
    return g_lock;
}

bool FrmLock::isLocked()
{
    return g_lock && g_lock->isVisible();
}

void FrmLock::lockNow(Reason reason)
{
    if (g_lock && !g_lock->m_unlocking) {
        g_lock->m_guard->bringBack();
        return;
    }
    if (!password::isPasswordSet())
        return;
    QPointer<QWidget> focus = QApplication::focusWidget();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QWidget* active = QApplication::activeWindow(); active && active->screen())
        screen = active->screen();
    g_lock = new FrmLock(reason);
    g_lock->m_focus = focus;
    // The other screens go dark, so no record shows on any of them.
    for (QScreen* other : QGuiApplication::screens()) {
        if (other == screen)
            continue;
        auto* curtain = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        curtain->setObjectName(QStringLiteral("lockCurtain"));
        curtain->setAttribute(Qt::WA_DeleteOnClose);
        curtain->setStyleSheet(QStringLiteral("background: black;"));
        curtain->setGeometry(other->geometry());
        (new ScreenGuard(curtain, ScreenGuard::Input::None))->setOnLost(endUnguarded);
        curtain->showFullScreen();
        g_lock->m_curtains << curtain;
    }
    g_lock->setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
    g_lock->showFullScreen();
    g_lock->raise();
    g_lock->activateWindow();
    g_lock->m_panel->takeFocus();
}

void FrmLock::unlock()
{
    m_unlocking = true;
    g_lock.clear();
    for (const QPointer<QWidget>& curtain : m_curtains)
        if (curtain)
            curtain->close();
    close();
    if (m_focus) {
        m_focus->activateWindow();
        m_focus->setFocus();
    }
}

void FrmLock::closeEvent(QCloseEvent* event)
{
    // Closing (Alt+F4, the window manager) never opens the lock; only the password does.
    if (!m_unlocking) {
        event->ignore();
        return;
    }
    event->accept();
}

void FrmLock::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

IdleLock::IdleLock()
{
    setObjectName(QStringLiteral("idleLock"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &IdleLock::idle);
}

IdleLock* IdleLock::install()
{
    if (!g_idle) {
        g_idle = new IdleLock;
        g_idle->setParent(qApp);
        qApp->installEventFilter(g_idle);
    }
    g_idle->reload();
    return g_idle;
}

IdleLock* IdleLock::instance()
{
    return g_idle;
}

void IdleLock::setMinuteForTesting(int milliseconds)
{
    g_minute = milliseconds;
}

void IdleLock::reload()
{
    const int minutes = password::idleMinutes();
    m_enabled = minutes > 0 && password::isPasswordSet();
    if (!m_enabled) {
        m_timer.stop();
        return;
    }
    m_timer.setInterval(int(qMin<qint64>(qint64(minutes) * g_minute, std::numeric_limits<int>::max())));
    m_timer.start();
}

bool IdleLock::eventFilter(QObject* watched, QEvent* event)
{
    // Every key and mouse action restarts the count; nothing here reads a file.
    if (m_enabled) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TabletPress:
            m_timer.start();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void IdleLock::idle()
{
    if (!m_enabled)
        return;
    // The last net under the guards' own: a lock or a test window the desktop hid is shown again.
    if (FrmLock::isLocked()) {
        g_lock->guard()->check();
        m_timer.start();
        return;
    }
    if (ScreenGuard* guard = testGuard())
        guard->check();
    if (testRunning()) {
        m_timer.start();
        return;
    }
    FrmLock::lockNow();
    m_timer.start();
}

} // namespace darvel::privacy
