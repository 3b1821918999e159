/*
 * Builds the small update window and runs one version check at a time from its button. The check
 * reads the host from the settings, fetches the published version and compares it with the
 * program's own. A newer one starts the updater and ends this program; otherwise, or if the
 * updater does not start, a message is shown and finish() makes the window usable again. While
 * m_checking is set, a second check, the exit button, Escape and closing the window are all
 * refused.
 */
#include "frmupdate.h"

#include "datafolder.h"
#include "frm1.h"
#include "inifile.h"
#include "logging.h"
#include "tableview.h"
#include "theme.h"
#include "ui.h"
#include "versioncheck.h"
#include "webfetch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace darvel::update {

namespace {
// One value for the whole process, read when a check starts its fetch, so a change reaches windows
// that are already open.
int g_deadline = FrmUpdate::deadlineMs;
} // namespace

void FrmUpdate::setDeadlineForTesting(int milliseconds)
{
    g_deadline = milliseconds;
}

FrmUpdate::FrmUpdate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUpdate"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(5025), shell::twips(3120));

    auto* title = shell::label(this, QStringLiteral("Label1"), QString(), {120, 120, 4785, 450});
    title->setAlignment(Qt::AlignCenter);
    title->setLayoutDirection(Qt::LeftToRight);
    QFont tf = title->font();
    tf.setPointSize(13);
    tf.setBold(true);
    title->setFont(tf);

    auto* text = shell::label(
        this, QStringLiteral("SkinLabel1"),
        QStringLiteral(
            "جهت به روز رساني نرم افزار ابتدا اتصال به اينترنت را چک کرده و سپس روي دکمه بررسي آپديت جديد کليک کنيد"),
        {240, 660, 4545, 1200});
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);

    m_check =
        shell::button(this, QStringLiteral("Command1"), QStringLiteral("بررسي آپديت جديد"), {2640, 2160, 2025, 480});
    auto* exit = shell::button(this, QStringLiteral("Command2"), QStringLiteral("خروج"), {360, 2160, 2025, 480});
    // Buttons in a QDialog are auto-default, so without these two calls Enter would press one of
    // them.
    m_check->setAutoDefault(false);
    exit->setAutoDefault(false);
    connect(m_check, &QPushButton::clicked, this, &FrmUpdate::check);
    connect(exit, &QPushButton::clicked, this, &FrmUpdate::reject);

    store::TableView themeView(store::Db::Main, QStringLiteral("Theme"));
    auto* theme = new QLineEdit(themeView.text(QStringLiteral("TH")), this);
    theme->setObjectName(QStringLiteral("Text2"));
    theme->setAccessibleName(QStringLiteral("شماره‌ی پوسته"));
    theme->hide();

    // Load.
    setWindowTitle(mainwindow::Frm1::titleAndVersion());
    title->setText(mainwindow::Frm1::titleAndVersion());
    shell::placeAt(this, 4085, 2745);
    // The flag picks the update window's own skin for theme 7. This must come before the test of
    // "skin", which ApplyTheme sets.
    themes::ApplyTheme(this, theme->text(), true);
    if (property("skin").toString().isEmpty()) {
        // Without a theme the window keeps its own white.
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setAutoFillBackground(true);
    }
}

void FrmUpdate::check()
{
    // This method is public, so disabling the button alone would not stop a second call during a
    // check.
    if (m_checking)
        return;
    m_checking = true;
    m_check->setEnabled(false);
    setWindowTitle(QStringLiteral("Please wait..."));
    // Override cursors form a stack: every path out of this method must restore exactly once for
    // each one set.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const store::IniSettings ini = store::IniSettings::load(store::dataFolder());
    const QUrl address(versioncheck::versionFileAddress(ini.updateHost));
    if (address.scheme() == QLatin1String("http")) {
        // The wait cursor is lifted while the warning is open, then set again so that the later
        // restore still has its match.
        QApplication::restoreOverrideCursor();
        shell::message(this, versioncheck::plainHttpWarning(), shell::programTitle(), shell::Icon::Warning);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    http::WebFetch fetch;
    // No whole answer, and an error page, read as nothing.
    const versioncheck::Published published = versioncheck::fetchPublished(fetch, ini.updateHost, g_deadline);
    // Both names refer into published, which has to live as long as they are used.
    const http::WebFetch::Answer& answer = published.answer;
    const QString& fetched = published.text;
    qCInfo(base::log::update) << "version check: status" << answer.status << answer.error << "published"
                              << fetched.left(16).trimmed() << "own" << mainwindow::Frm1::versionText();

    if (versioncheck::isNewer(fetched, mainwindow::Frm1::versionText())) {
        QString error;
        if (shell::startOwnProgram(QStringLiteral("Darvelshupdate"), &error)) {
            // Cleared before the program is ended, because closeEvent refuses a close while it is
            // set. The window is hidden, so its title and button are left as they are.
            m_checking = false;
            QApplication::restoreOverrideCursor();
            hide();
            shell::endProgram();
            return;
        }
        QApplication::restoreOverrideCursor();
        shell::message(
            this,
            QStringLiteral(
                "نسخه‌ی تازه‌تری از برنامه منتشر شده است، ولی برنامه‌ی به‌روزرسانی اجرا نشد.\n")
                + error,
            shell::programTitle(), shell::Icon::Warning);
        finish();
        return;
    }
    QApplication::restoreOverrideCursor();
    // One text covers both an up-to-date program and a failed fetch, since either arrives here as
    // "not newer".
    QString text =
        QStringLiteral("شما آخرين ورژن نرم افزار را داريد و يا اينکه ارتباط شما با اينترنت برقرار نمي باشد ");
    // A refused certificate or redirect is named: it is not a missing connection.
    if (answer.security)
        text += QStringLiteral("\n\n") + answer.error;
    shell::message(this, text, shell::programTitle(), shell::Icon::Information);
    finish();
}

// Called after the message box returns, so the window stays locked while the result is being read.
void FrmUpdate::finish()
{
    setWindowTitle(mainwindow::Frm1::versionText());
    m_check->setEnabled(true);
    m_checking = false;
}

// The exit button and Escape both come through here, so this one test keeps the dialog open during
// a check.
void FrmUpdate::reject()
{
    if (!m_checking)
        QDialog::reject();
}

void FrmUpdate::closeEvent(QCloseEvent* event)
{
    // The title bar's close button arrives here rather than at the exit button, so it needs its
    // own refusal.
    if (m_checking) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmUpdate::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace darvel::update
