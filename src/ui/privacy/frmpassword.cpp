/*
 * Asks for the clinic password in a modal dialog and turns the outcome into a yes or no. The
 * dialog wraps a PasswordPanel, which checks each answer itself and signals only a right one, so a
 * wrong answer leaves the dialog open. Both asking functions return true without a dialog when no
 * password is set.
 */
#include "frmpassword.h"

#include "clinicpassword.h"
#include "fontstart.h"
#include "passwordpanel.h"
#include "tableview.h"
#include "theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvel::privacy {

QString storedTheme()
{
    if (!store::isOpen(store::Db::Main))
        return QString();
    store::TableView view(store::Db::Main, QStringLiteral("Theme"));
    return view.text(QStringLiteral("TH"));
}

FrmPassword::FrmPassword(QWidget* owner, const QString& title, const QString& prompt, const QString& cancelText)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FrmPassword"));
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    m_panel = new PasswordPanel(prompt, QStringLiteral("تأیید"), this);
    auto* cancel = new QPushButton(cancelText, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Buttons in a QDialog are auto-default unless told otherwise; without this, Enter could press
    // cancel once it had the focus.
    cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(m_panel);
    layout->addWidget(cancel, 0, Qt::AlignLeading);
    connect(m_panel, &PasswordPanel::accepted, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    themes::ApplyTheme(this, storedTheme());
    // At least 420 wide, with the height left to the hint: 380x190 becomes 420x190, while 500x190
    // stays.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    m_panel->takeFocus();
}

bool askAtStart()
{
    if (!password::isPasswordSet())
        return true;
    // The first window of this start: the application's font has to be there.
    shell::finishInstallingFonts();
    FrmPassword dialog(
        nullptr, QStringLiteral("ورود به دارول"),
        QStringLiteral(
            "اطلاعات مراجعان با رمز کلینیک محافظت می‌شود. رمز را وارد کنید:"),
        QStringLiteral("خروج از برنامه"));
    // The cancel button, Escape and the title bar's close button all reject, so each of them gives
    // false here.
    return dialog.exec() == QDialog::Accepted;
}

bool askToLeave(QWidget* owner)
{
    if (!password::isPasswordSet())
        return true;
    FrmPassword dialog(
        owner, QStringLiteral("خروج از آزمون"),
        QStringLiteral(
            "برای خروج از صفحه‌ی آزمون پیش از پایان آن، رمز کلینیک را وارد کنید:"),
        QStringLiteral("بازگشت به آزمون"));
    return dialog.exec() == QDialog::Accepted;
}

} // namespace darvel::privacy
