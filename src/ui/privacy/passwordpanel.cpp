#include "passwordpanel.h"

#include "clinicpassword.h"
#include "persiantext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace darvel::privacy {

namespace {
QString persianNumber(int n)
{
    return base::displayNumber(n);
}
} // namespace

PasswordPanel::PasswordPanel(const QString& prompt, const QString& okText, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("passwordPanel"));
    setLayoutDirection(Qt::RightToLeft);
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("promptLabel"));
    m_prompt->setWordWrap(true);
    m_prompt->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    m_box = new QLineEdit(this);
    m_box->setObjectName(QStringLiteral("passwordBox"));
    m_box->setEchoMode(QLineEdit::Password);
    m_box->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_box->setMinimumWidth(220);
    m_box->setAccessibleName(QStringLiteral("رمز کلینیک"));
    m_prompt->setBuddy(m_box);
    m_ok = new QPushButton(okText, this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Room for two whole lines, tails of ر، ز، ی included, kept whatever the width: a layout asks a
    // wrapping label for its height at the width it gives and would leave a message that comes later
    // too little room, cut by the panel at its baseline.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    QSizePolicy statusPolicy = m_status->sizePolicy();
    statusPolicy.setHeightForWidth(false);
    m_status->setSizePolicy(statusPolicy);

    auto* row = new QHBoxLayout;
    row->addWidget(m_box, 1);
    row->addWidget(m_ok);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_prompt);
    column->addLayout(row);
    column->addWidget(m_status);

    m_waitTimer = new QTimer(this);
    m_waitTimer->setObjectName(QStringLiteral("waitTimer"));
    m_waitTimer->setInterval(1000);
    connect(m_waitTimer, &QTimer::timeout, this, &PasswordPanel::refreshWait);
    connect(m_ok, &QPushButton::clicked, this, &PasswordPanel::submit);
    // Enter in the box is its answer, taken here: left to go on, it also reached the window's
    // default button, which answered a second time with the emptied box.
    m_box->installEventFilter(this);
    refreshWait();
}

bool PasswordPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            submit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PasswordPanel::refreshWait()
{
    const int left = password::secondsToWait();
    const bool waiting = left > 0;
    // While it waits the keyboard rests on the panel: Qt would move it from the disabled box to
    // the next button, and on GNOME and the desktops like it Enter presses the button that has
    // the keyboard, «خروج از برنامه» at the start.
    if (waiting && (m_box->hasFocus() || m_ok->hasFocus() || !window()->focusWidget()))
        setFocus(Qt::OtherFocusReason);
    m_box->setEnabled(!waiting);
    m_ok->setEnabled(!waiting);
    if (waiting) {
        m_status->setText(
            QStringLiteral(
                "رمز سه بار پشت سر هم نادرست وارد شد. %1 ثانیه‌ی دیگر دوباره امتحان کنید.")
                .arg(persianNumber(left)));
        if (!m_waitTimer->isActive())
            m_waitTimer->start();
        return;
    }
    if (m_waitTimer->isActive()) {
        m_waitTimer->stop();
        m_status->clear();
        if (hasFocus())
            m_box->setFocus();
    }
}

void PasswordPanel::takeFocus()
{
    if (m_box->isEnabled())
        m_box->setFocus();
    else
        setFocus(Qt::OtherFocusReason);
}

void PasswordPanel::submit()
{
    if (!m_box->isEnabled())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const password::Attempt result = password::tryPassword(m_box->text());
    QApplication::restoreOverrideCursor();
    m_box->clear();
    if (result == password::Attempt::Right) {
        m_status->clear();
        emit accepted();
        return;
    }
    if (result == password::Attempt::Wrong)
        m_status->setText(QStringLiteral("رمز نادرست است."));
    refreshWait();
    if (m_box->isEnabled())
        m_box->setFocus();
}

} // namespace darvel::privacy
