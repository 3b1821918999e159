/*
 * Lets the clinic password be set, changed or removed, and sets the idle minutes before locking.
 * The constructor asks once whether a password exists and keeps the answer in m_isSet, which
 * shapes the form and both actions. save checks the entries, has currentPasswordGiven verify the
 * old password and then stores; remove verifies in the same way before it deletes. After a success
 * each reloads the idle lock, shows a notice and accepts, while a refusal leaves the dialog open.
 */
#include "frmclinicpassword.h"

#include "clinicpassword.h"
#include "frmlock.h"
#include "frmpassword.h"
#include "persian.h"
#include "persiantext.h"
#include "theme.h"
#include "ui.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace darvel::privacy {

namespace {
QLineEdit* passwordLine(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter would press the
    // focused one, even the removal. With this off, Enter goes to the save button, which is made
    // the default.
    b->setAutoDefault(false);
    return b;
}

void refreshIdleLock()
{
    if (IdleLock* idle = IdleLock::instance())
        idle->reload();
}
} // namespace

FrmClinicPassword::FrmClinicPassword(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmClinicPassword"));
    setWindowTitle(QStringLiteral("رمز کلینیک"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    m_isSet = password::isPasswordSet();

    auto* intro = new QLabel(
        m_isSet
            ? QStringLiteral("رمز کلینیک گذاشته شده است. برای تغییر آن یا برداشتنش، نخست رمز فعلی را وارد کنید.")
            : QStringLiteral(
                "با گذاشتن رمز، دارول هنگام آغاز و پس از بی‌کاری رمز را می‌پرسد و آزمون در حالت قفل اجرا می‌شود. رمز فراموش‌شده بازیابی نمی‌شود؛ آن را جای امنی نگه دارید."),
        this);
    intro->setObjectName(QStringLiteral("introLabel"));
    intro->setWordWrap(true);

    m_current = passwordLine(this, "currentPassword");
    m_new = passwordLine(this, "newPassword");
    m_repeat = passwordLine(this, "repeatPassword");
    m_minutes = new QSpinBox(this);
    m_minutes->setObjectName(QStringLiteral("idleMinutes"));
    // 0 is the minimum, so the special value text below stands in for it, while 1 to 240 appear as
    // numbers.
    m_minutes->setRange(0, 240);
    m_minutes->setValue(password::idleMinutes());
    m_minutes->setSpecialValueText(QStringLiteral("هرگز"));
    // Digits alone have no direction of their own and would sit at the left of the box.
    m_minutes->setAlignment(shell::rightEdge | Qt::AlignVCenter);
    m_minutes->setLocale(base::latinDigits() ? QLocale::c() : QLocale(QLocale::Persian, QLocale::Iran));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The box exists in both cases but joins the form only when there is a password to check. Left
    // visible outside the layout, it would lie over the dialog's corner.
    if (m_isSet)
        form->addRow(QStringLiteral("رمز فعلی:"), m_current);
    else
        m_current->hide();
    form->addRow(m_isSet ? QStringLiteral("رمز تازه:") : QStringLiteral("رمز:"), m_new);
    form->addRow(m_isSet ? QStringLiteral("تکرار رمز تازه:") : QStringLiteral("تکرار رمز:"), m_repeat);
    form->addRow(QStringLiteral("قفل پس از چند دقیقه بی‌کاری:"), m_minutes);

    auto* save = button(this, "savePassword", QStringLiteral("ذخیره"));
    save->setDefault(true);
    m_remove = button(this, "removePassword", QStringLiteral("برداشتن رمز"));
    m_remove->setEnabled(m_isSet);
    auto* cancel = button(this, "cancelPassword", QStringLiteral("انصراف"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &FrmClinicPassword::save);
    connect(m_remove, &QPushButton::clicked, this, &FrmClinicPassword::remove);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    themes::ApplyTheme(this, storedTheme());
    // Measured after the theme, which can change fonts and padding. The width is at least 480: a
    // hint of 430 × 300 becomes 480 × 300, and one of 520 × 300 stays.
    setFixedSize(sizeHint().expandedTo(QSize(480, 0)));
}

bool FrmClinicPassword::currentPasswordGiven()
{
    if (!m_isSet)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const password::Attempt result = password::tryPassword(m_current->text());
    QApplication::restoreOverrideCursor();
    m_current->clear();
    if (result == password::Attempt::Right)
        return true;
    // Asked after the attempt, so a wait that this very attempt brought on is included. Above 0
    // the message names the seconds; otherwise it just says that the password is wrong.
    const int wait = password::secondsToWait();
    shell::message(
        this,
        wait > 0
            ? QStringLiteral(
                  "رمز سه بار پشت سر هم نادرست وارد شد. %1 ثانیه‌ی دیگر دوباره امتحان کنید.")
                  .arg(base::displayNumber(wait))
            : QStringLiteral("رمز فعلی نادرست است."),
        windowTitle(), shell::Icon::Warning);
    m_current->setFocus();
    return false;
}

void FrmClinicPassword::save()
{
    const QString password = m_new->text();
    // The checks that need no verification come first, so a typing slip in the new password does
    // not use up an attempt.
    if (password != m_repeat->text()) {
        shell::message(this, QStringLiteral("رمز و تکرار آن یکسان نیستند."), windowTitle(), shell::Icon::Warning);
        return;
    }
    // Refused only when all three hold. With no password set, blank boxes and minutes moved from 0
    // to 10 go through, and the minutes alone are saved.
    if (!m_isSet && password.isEmpty() && m_minutes->value() == password::idleMinutes()) {
        shell::message(this, QStringLiteral("رمزی وارد نشده است."), windowTitle(), shell::Icon::Warning);
        return;
    }
    if (!currentPasswordGiven())
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty new password leaves the stored one as it is. The password is stored first, and if
    // that fails the minutes are not touched and error holds the text shown below.
    const bool ok = (password.isEmpty() || password::setPassword(password, &error))
                    && password::setIdleMinutes(m_minutes->value(), &error);
    QApplication::restoreOverrideCursor();
    m_new->clear();
    m_repeat->clear();
    if (!ok) {
        shell::message(this, error, QStringLiteral("Error"), shell::Icon::Warning);
        return;
    }
    refreshIdleLock();
    shell::showNotice(
        this, password.isEmpty() ? QStringLiteral("تنظیمات ذخیره شد.") : QStringLiteral("رمز کلینیک ذخیره شد."), 1000);
    accept();
}

void FrmClinicPassword::remove()
{
    // m_isSet is tested separately because currentPasswordGiven returns true when no password is
    // set.
    if (!m_isSet || !currentPasswordGiven())
        return;
    QString error;
    if (!password::removePassword(&error)) {
        shell::message(this, error, QStringLiteral("Error"), shell::Icon::Warning);
        return;
    }
    refreshIdleLock();
    shell::showNotice(this, QStringLiteral("رمز کلینیک برداشته شد."), 1000);
    accept();
}

} // namespace darvel::privacy
