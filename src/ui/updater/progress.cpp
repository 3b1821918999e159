#include "progress.h"

#include "datafolder.h"
#include "filehash.h"
#include "inifile.h"
#include "logging.h"
#include "persiantext.h"
#include "signature.h"
#include "singleupdater.h"
#include "textnumber.h"
#include "ui.h"
#include "versioncheck.h"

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
    m_folder = downloadFolder();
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
    // Every rule names the window's own controls (its direct children), so a message box it owns
    // keeps its framed buttons and its desktop colours.
    setStyleSheet(QStringLiteral(
        "QWidget#Progress > QLabel { color: #14213d; background: transparent; }"
        "QWidget#Progress > QLabel#Label4 { color: #c000c0; }"
        "QWidget#Progress > QProgressBar { color: #14213d; background: #ffffff; border: 1px solid #7f9cc8;"
        " border-radius: 3px; text-align: center; }"
        "QWidget#Progress > QProgressBar::chunk { background: #a8c8f0; }"
        "QWidget#Progress > QPushButton { color: #14213d; border-radius: 4px; padding: 2px 8px; }"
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

QString Progress::downloadFolder()
{
    return QDir(store::dataFolder()).filePath(QStringLiteral("Update"));
}

void Progress::removeLeftovers()
{
    download::PrivateDownload::removeLeftovers(downloadFolder());
    // Earlier updaters kept the partial file beside the program or in the data folder.
    for (const QString& folder : {QCoreApplication::applicationDirPath(), store::dataFolder()})
        QFile::remove(QDir(folder).filePath(setupName() + QStringLiteral(".download")));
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
        downloadFailed(QStringLiteral("نشانی دانلود درست نیست: ") + base::isolate(address()));
        return;
    }
    // Each download gets a folder of its own that only it writes; what is checked and
    // started is the file in it.
    QString error;
    if (!store::makePrivateFolder(m_folder) || !m_download.create(m_folder, name, &error)) {
        downloadFailed(QStringLiteral("پوشه‌ای برای دانلود در «%1» ساخته نشد. %2")
                           .arg(base::isolate(QDir::toNativeSeparators(m_folder)), error));
        return;
    }
    download::FileHash digest(m_download.filePath());
    m_digest = &digest;
    m_downloader->setDigest(&digest);
    m_running = true;
    m_downloader->DownloadFile(address(), m_download.filePath());
    m_running = false;
    m_downloader->setDigest(nullptr);
    m_digest = nullptr;
    // A download that ended in anything but the setup program's start leaves nothing.
    if (!m_started)
        m_download.remove();
    if (m_deleteWhenDone)
        deleteLater();
}

void Progress::backToIdle()
{
    m_button->setText(downloadCaption);
    m_bar->setValue(0);
    m_bar->setFormat(idleText);
}

void Progress::downloadFailed(const QString& message)
{
    shell::message(this, message, QStringLiteral("Error"), shell::Icon::Error, base::hasRightToLeftLetter(message));
    backToIdle();
    m_downloader->Cancel();
}

bool Progress::checkRelease(const QByteArray& hash, QString* why)
{
    const http::WebFetch::Answer signature =
        m_fetch->get(QUrl(address() + QStringLiteral(".sig")), signatureLimit, 30000);
    if (m_cancelled)
        return false;
    if (!signature.error.isEmpty()) {
        *why = QStringLiteral("امضای فایل دانلودشده دریافت نشد؛ فایل پاک شد و اجرا نشد. ") + signature.error;
        return false;
    }
    if (signature.status != 200) {
        *why = QStringLiteral("امضای فایل دانلودشده روی سرور نیست (پاسخ سرور: %1)؛ فایل پاک شد و اجرا نشد.")
                   .arg(base::displayNumber(signature.status));
        return false;
    }
    const std::optional<download::ReleaseSignature> release = download::parseReleaseSignature(signature.body, why);
    if (!release)
        return false;
    const auto shown = [](const QString& version) { return base::isolate(base::displayDigits(version)); };
    // The signed version decides: an older release, however validly signed, is refused.
    const double signedVersion = base::leadingNumber(release->version);
    if (signedVersion <= base::leadingNumber(ownVersion())) {
        *why =
            QStringLiteral(
                "نسخه‌ی دانلودشده (%1) تازه‌تر از این نسخه (%2) نیست؛ فایل پاک شد و اجرا نشد.")
                .arg(shown(release->version), shown(ownVersion()));
        return false;
    }
    // The version file is read again, as the update check reads it.
    const versioncheck::Published published = versioncheck::fetchPublished(*m_fetch, m_host, 20000);
    if (m_cancelled)
        return false;
    const QString announced = published.text.trimmed();
    if (announced.isEmpty() || base::leadingNumber(announced) != signedVersion) {
        *why =
            QStringLiteral(
                "فایل دانلودشده نسخه‌ی %1 است، ولی سرور به‌روزرسانی %2 را اعلام می‌کند؛ فایل پاک شد "
                "و اجرا نشد.")
                .arg(shown(release->version), announced.isEmpty()
                                                  ? QStringLiteral("هیچ نسخه‌ای")
                                                  : QStringLiteral("نسخه‌ی ") + shown(announced.left(20)));
        if (!published.answer.error.isEmpty())
            *why += QLatin1Char(' ') + published.answer.error;
        return false;
    }
    return download::verifyReleaseHash(hash, *release, m_publicKey, why);
}

void Progress::downloadComplete()
{
    m_bar->setFormat(checkingText);
    // From the last byte on, the file is read-only and held so; it has been hashed as it
    // arrived, and what is left of the hash is waited for with the window answering: cancel,
    // exit or closing the window stop it.
    QString why = QStringLiteral("سرور فایلی نفرستاد.");
    bool ok = m_digest && m_digest->total() > 0 && m_download.seal(m_digest->total(), &why);
    std::optional<QByteArray> hash;
    if (ok) {
        hash = m_digest->result([this] { return m_cancelled; }, [] { QCoreApplication::processEvents(); });
        if (m_cancelled)
            return; // cancelled or ended meanwhile: nothing more happens
        if (!hash) {
            why = QStringLiteral("فایل دانلودشده خوانده نشد: ") + m_digest->error();
            ok = false;
        }
    }
    ok = ok && checkRelease(*hash, &why);
    if (m_cancelled)
        return;
    if (!ok) {
        downloadFailed(why);
        return;
    }
    shell::message(this, QStringLiteral("دانلود فايل با موفقيت به پايان رسيد "), QStringLiteral("Success"),
                   shell::Icon::Information);
    if (m_cancelled)
        return;
    backToIdle();
    // The very file that was sealed, hashed and checked.
    QString error;
    if (!shell::startProgram(m_download.filePath(), m_download.folder(), &error)) {
        shell::message(this, error, QStringLiteral("Error"), shell::Icon::Error);
        return;
    }
    m_started = true;
    qCInfo(base::log::update) << "setup program started:" << m_download.filePath();
    shell::endProgram();
}

void Progress::closeEvent(QCloseEvent* event)
{
    stopEverything();
    // A download still unwinding on this window's stack: the window goes once it has.
    if (m_running) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        m_deleteWhenDone = true;
    }
    event->accept();
    shell::endProgram();
}

Progress* startUpdater(download::SingleUpdater* single, int* exitCode)
{
    QString error;
    switch (single->acquire(store::dataFolder(), &error)) {
    case download::SingleUpdater::Outcome::First:
        break;
    case download::SingleUpdater::Outcome::AlreadyRunning:
        shell::showNotice(
            nullptr,
            QStringLiteral(
                "برنامه‌ی به‌روزرسانی هم‌اکنون باز است؛ پنجره‌ی آن جلو آورده شد."),
            2000);
        *exitCode = 0;
        return nullptr;
    case download::SingleUpdater::Outcome::Failed:
        shell::message(nullptr, error, shell::programTitle(), shell::Icon::Error);
        *exitCode = 1;
        return nullptr;
    }
    Progress::removeLeftovers();
    auto* window = new Progress;
    QObject::connect(single, &download::SingleUpdater::activationRequested, window, [window] {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });
    window->show();
    return window;
}

} // namespace darvel::updater
