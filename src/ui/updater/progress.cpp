#include "progress.h"

#include "datafolder.h"
#include "files.h"
#include "inifile.h"
#include "persiantext.h"
#include "signature.h"
#include "textnumber.h"
#include "ui.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

namespace darvel::updater {

namespace {
const QString downloadCaption = QStringLiteral("دانلود");
const QString cancelCaption = QStringLiteral("انصراف");
const QString idleText =
    QStringLiteral("برای دریافت نسخه‌ی تازه «دانلود» را بزنید");
const QString runningText = QStringLiteral("در حال دانلود نسخه‌ی تازه");
const QString checkingText = QStringLiteral("در حال بررسی امضای نسخه‌ی تازه");

// A lone Persian zero is a dot: the number is read as a percentage.
QString percentText(int value)
{
    return base::displayNumber(value) + (base::latinDigits() ? QStringLiteral("%") : QStringLiteral("\u066a"));
}
} // namespace

QString Progress::setupName()
{
    return QStringLiteral("setup-Darvel.exe");
}

Progress::Progress(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Progress"));
    setWindowTitle(QStringLiteral("Downloading File ... "));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(8400), shell::twips(2900));
    // The setup program is saved beside the updater; an installed updater's folder is the
    // system's, so there it goes to the data folder instead. Asked by writing a file, since
    // Windows calls Program Files writable to everyone and refuses the file later.
    m_folder = QCoreApplication::applicationDirPath();
    if (!QTemporaryFile(QDir(m_folder).filePath(QStringLiteral(".darvel-probe-XXXXXX"))).open())
        m_folder = store::dataFolder();
    const store::IniSettings ini = store::IniSettings::load(store::dataFolder());
    m_publicKey = ini.updateKey;
    m_host = ini.updateHost;

    // The banner behind the controls: the maker's colours, fading from left to right.
    auto* background = new QLabel(this);
    background->setObjectName(QStringLiteral("Picture1"));
    // Drawn at the screen's pixel density, so its edge stays one sharp line at a scale of 2.
    const qreal density = qMax<qreal>(1.0, devicePixelRatioF());
    QPixmap banner(size() * density);
    banner.setDevicePixelRatio(density);
    {
        QPainter paint(&banner);
        QLinearGradient fade(0, 0, width(), height());
        fade.setColorAt(0, QColor(0xd8, 0xe6, 0xf8));
        fade.setColorAt(1, QColor(0xf6, 0xfa, 0xff));
        paint.fillRect(rect(), fade);
        paint.setPen(QColor(0x9a, 0xb4, 0xd8));
        paint.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    background->setPixmap(banner);
    background->setGeometry(rect());
    background->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* title = shell::label(this, QStringLiteral("Label3"), QStringLiteral("Darvel"), {0, 120, 8400, 450});
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);

    m_bar = shell::placed(new QProgressBar(this), QStringLiteral("ProgressBar"), {360, 720, 6600, 420});
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // The bar says what it is for, so that before a download it is not an empty box.
    m_bar->setFormat(idleText);
    m_bar->setAccessibleName(QStringLiteral("پیشرفت دانلود"));
    m_bar->setLayoutDirection(Qt::LeftToRight);

    m_percent = shell::label(this, QStringLiteral("Label4"), percentText(0), {7080, 660, 1080, 540});
    m_percent->setAlignment(Qt::AlignCenter);
    QFont pf = m_percent->font();
    pf.setPointSize(18);
    pf.setBold(true);
    m_percent->setFont(pf);

    m_button = shell::button(this, QStringLiteral("cmdUpdate"), downloadCaption, {4560, 1380, 1800, 480});
    auto* exit = shell::button(this, QStringLiteral("Command1"), QStringLiteral("خروج"), {2040, 1380, 1800, 480});
    // The banner is always light, whatever the desktop's colours: every text is given its
    // dark colour here, so a dark desktop cannot leave light letters on it, and the two
    // buttons keep their green and red with a focus that shows.
    setStyleSheet(QStringLiteral(
        "QLabel { color: #14213d; background: transparent; }"
        "QLabel#Label4 { color: #c000c0; }"
        "QProgressBar { color: #14213d; background: #ffffff; border: 1px solid #7f9cc8; border-radius: 3px;"
        " text-align: center; }"
        "QProgressBar::chunk { background: #a8c8f0; }"
        "QPushButton { color: #14213d; border-radius: 4px; padding: 2px 8px; }"
        "QPushButton#cmdUpdate { background: #b8f0b8; border: 1px solid #5a9a5a; }"
        "QPushButton#cmdUpdate:hover { background: #a4e6a4; }"
        "QPushButton#cmdUpdate:pressed { background: #8fd48f; }"
        "QPushButton#Command1 { background: #ffb8b8; border: 1px solid #a05a5a; }"
        "QPushButton#Command1:hover { background: #f7a4a4; }"
        "QPushButton#Command1:pressed { background: #ec8f8f; }"
        "QPushButton#cmdUpdate:focus, QPushButton#Command1:focus { border: 2px solid #14213d; }"));

    const char* const contacts[] = {"گروه نرم‌افزاری دارول — www.darvelsoft.ir",
                                    "پشتیبانی: info@darvelsoft.ir"};
    for (int i = 0; i < 2; ++i) {
        auto* contact = shell::label(this, QStringLiteral("Label2_%1").arg(i), QString::fromUtf8(contacts[i]),
                                     {360 + i * 3900, 2100, 3780, 360});
        contact->setAlignment(Qt::AlignCenter);
    }

    auto* addressLabel = new QLabel(QStringLiteral("Address File :"), this);
    addressLabel->setObjectName(QStringLiteral("Label1"));
    addressLabel->hide();
    m_address = new QLineEdit(ini.updateHost + QStringLiteral("/Soft/Darvel/") + setupName(), this);
    m_address->setObjectName(QStringLiteral("Text"));
    m_address->setAccessibleName(QStringLiteral("نشانی فایل نصب"));
    addressLabel->setBuddy(m_address);
    m_address->hide();

    m_fetch = new http::WebFetch(this);
    m_downloader = new download::FileDownloader(this);
    m_downloader->setObjectName(QStringLiteral("FileDownloader"));
    connect(m_downloader, &download::FileDownloader::DownloadProgress, this,
            [this](const QString& percent) { m_bar->setValue(percent.toInt()); });
    connect(m_downloader, &download::FileDownloader::DownloadErrors, this, &Progress::downloadFailed);
    connect(m_downloader, &download::FileDownloader::DowloadComplete, this, &Progress::downloadComplete);

    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, [this] { m_percent->setText(percentText(m_bar->value())); });
    timer->start();

    connect(m_button, &QPushButton::clicked, this, &Progress::buttonClicked);
    connect(exit, &QPushButton::clicked, this, [this] {
        stopEverything();
        shell::endProgram();
    });
    shell::placeAt(this, 2475, 1620);
}

QString Progress::ownVersion()
{
    return QStringLiteral(DARVEL_VERSION);
}

void Progress::stopEverything()
{
    m_cancelled = true;
    m_downloader->Cancel();
    m_fetch->abort();
}

QString Progress::address() const
{
    return m_address->text();
}

QString Progress::partialPath() const
{
    return m_destination + QStringLiteral(".download");
}

void Progress::buttonClicked()
{
    if (m_button->text() != downloadCaption) {
        stopEverything();
        backToIdle();
        return;
    }
    if (m_running)
        return; // the cancelled download has not finished unwinding yet
    // Without the maker's key no download could ever be started: nothing is fetched.
    if (m_publicKey.compare(store::IniSettings::placeholderUpdateKey(), Qt::CaseInsensitive) == 0) {
        shell::message(
            this,
            QStringLiteral(
                "کلید سازنده در darvel.ini (بخش \u2066[update]\u2069، \u2066publicKey\u2069) "
                "نوشته نشده است؛ بی آن امضای نسخه‌ی تازه را نمی‌توان بررسی کرد، پس چیزی دانلود "
                "نمی‌شود. کلید را از سازنده‌ی برنامه بگیرید."),
            QStringLiteral("Error"), shell::Icon::Error);
        return;
    }
    m_cancelled = false;
    m_button->setText(cancelCaption);
    m_bar->setValue(0);
    m_bar->setFormat(runningText);
    const QString name = GetFileName(address());
    if (name.isEmpty()) {
        downloadFailed(QStringLiteral("The download address is not valid: ") + address());
        return;
    }
    m_destination = QDir(m_folder).filePath(name);
    // The file gets its real name only after its signature has been checked.
    m_running = true;
    m_downloader->DownloadFile(address(), partialPath());
    m_running = false;
}

void Progress::backToIdle()
{
    m_button->setText(downloadCaption);
    m_bar->setValue(0);
    m_bar->setFormat(idleText);
}

void Progress::downloadFailed(const QString& message)
{
    shell::message(this, message, QStringLiteral("Error"), shell::Icon::Error, false);
    backToIdle();
    m_downloader->Cancel();
}

bool Progress::checkRelease(const QString& file, QString* why)
{
    if (!QFileInfo(file).isFile()) {
        *why = QStringLiteral("The server sent no file.");
        return false;
    }
    const http::WebFetch::Answer signature = m_fetch->get(QUrl(address() + QStringLiteral(".sig")), 4096, 30000);
    if (m_cancelled)
        return false;
    if (!signature.error.isEmpty() || signature.status != 200) {
        *why = QStringLiteral("The signature of the downloaded file could not be fetched")
               + (signature.error.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + signature.error);
        return false;
    }
    const std::optional<download::ReleaseSignature> release = download::parseReleaseSignature(signature.body, why);
    if (!release)
        return false;
    // The signed version decides: an older release, however validly signed, is refused.
    const double signedVersion = base::leadingNumber(release->version);
    if (signedVersion <= base::leadingNumber(ownVersion())) {
        *why =
            QStringLiteral("The downloaded release %1 is not newer than this one (%2); it was deleted and not started.")
                .arg(release->version, ownVersion());
        return false;
    }
    const http::WebFetch::Answer announced =
        m_fetch->get(QUrl(m_host + QStringLiteral("/Soft/Darvel/LastVersion.txt")), 4096, 20000);
    if (m_cancelled)
        return false;
    const QString announcedText = announced.error.isEmpty() ? QString::fromUtf8(announced.body).trimmed() : QString();
    if (announcedText.isEmpty() || base::leadingNumber(announcedText) != signedVersion) {
        *why =
            QStringLiteral("The downloaded release is version %1, but the update host announces %2; it was deleted "
                           "and not started.")
                .arg(release->version, announcedText.isEmpty() ? QStringLiteral("no version") : announcedText.left(20));
        return false;
    }
    return download::verifyRelease(file, *release, m_publicKey, why);
}

void Progress::downloadComplete()
{
    const QString partial = partialPath();
    m_bar->setFormat(checkingText);
    QString why;
    bool ok = !m_cancelled && checkRelease(partial, &why);
    if (m_cancelled) {
        // Cancelled or ended while the signature was fetched: nothing more happens.
        QFile::remove(partial);
        return;
    }
    if (ok) {
        // A setup program left from before may still be running (Windows holds its file).
        QString error;
        if (!base::replaceFile(partial, m_destination, &error)) {
            ok = false;
            why = QStringLiteral("Cannot write file to disk: ") + error;
        } else {
            QFile file(m_destination);
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        }
    }
    if (!ok) {
        QFile::remove(partial);
        downloadFailed(why);
        return;
    }
    shell::message(this, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "), QStringLiteral("Success"),
                   shell::Icon::Information);
    backToIdle();
    QString error;
    if (!shell::startProgram(m_destination, m_folder, &error)) {
        shell::message(this, QStringLiteral("The setup program could not be started: ") + error,
                       QStringLiteral("Error"), shell::Icon::Error, false);
        return;
    }
    shell::endProgram();
}

void Progress::closeEvent(QCloseEvent* event)
{
    stopEverything();
    event->accept();
    shell::endProgram();
}

} // namespace darvel::updater
