/*
 * Lets the user pick a picture file, previews it and saves the file's raw bytes as the logo.
 * startLogoTool opens the logo database first and creates the window after that, so a failed open
 * leaves no window behind. choose() sets m_file and showChosen() decodes it; the label's pixmap
 * then stands as the sign that m_file could be read as a picture, and store() goes by it before
 * reading the file again. Failures while choosing or storing are told in a message and leave the
 * window open.
 */
#include "frmpicture.h"

#include "database.h"
#include "datafolder.h"
#include "inifile.h"
#include "logging.h"
#include "logostorage.h"
#include "logotheme.h"
#include "persiantext.h"
#include "theme.h"
#include "ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace darvel::logotool {

Frmpicture::Frmpicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frmpicture"));
    setWindowTitle(shell::programTitle());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    // startLogoTool keeps no pointer to the window, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(4785), shell::twips(3225));
    // Dressed in the theme the user chose in Darvel, so the tool looks like part of the program.
    setProperty("themed", true);
    // A plain QWidget subclass does not paint a style sheet's background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);

    m_image = shell::label(this, QStringLiteral("Image1"), QString(), {1800, 360, 2805, 2205});
    // The preview is stretched to the frame whatever its proportions; the bytes that get stored
    // are not affected.
    m_image->setScaledContents(true);
    m_image->setFrameShape(QFrame::Box);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setAccessibleName(QStringLiteral("آرم مرکز"));

    auto* choose =
        shell::button(this, QStringLiteral("cmdselectlogo"), QStringLiteral("انتخاب آرم"), {180, 360, 1440, 480});
    auto* save = shell::button(this, QStringLiteral("cmdstore"), QStringLiteral("ذخيره"), {180, 1080, 1440, 480});
    auto* exit = shell::button(this, QStringLiteral("cmdexit"), QStringLiteral("خروج"), {180, 1800, 1440, 480});

    connect(choose, &QPushButton::clicked, this, &Frmpicture::choose);
    connect(save, &QPushButton::clicked, this, &Frmpicture::store);
    connect(exit, &QPushButton::clicked, this, [] { shell::endProgram(); });

    themes::ApplyTheme(this, chosenTheme(store::dataFolder()));
    if (styleSheet().isEmpty()) {
        // A theme number that names no theme: the tool's own light grey.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
        setPalette(pal);
    }
}

QString Frmpicture::filter()
{
    return QStringLiteral("Pictures (*.bmp;*.ico;*.jpg;*.gif)|*.bmp;*.ico;*.jpg;*.gif|");
}

// The pixmap is null before the first choice and after a failed decode, because showChosen()
// clears the label before it reads.
bool Frmpicture::showsPicture() const
{
    return !m_image->pixmap().isNull();
}

void Frmpicture::choose()
{
    const QString start = m_file.isEmpty() ? store::dataFolder() : QFileInfo(m_file).absolutePath();
    const QString picked = shell::openFileName(this, QStringLiteral("انتخاب آرم"), start, filter());
    // Cancelling the dialog keeps the earlier file, which is then decoded again, so a picture
    // deleted in the meantime is noticed here.
    if (!picked.isEmpty())
        m_file = picked;
    showChosen();
}

void Frmpicture::showChosen()
{
    m_image->clear();
    if (m_file.isEmpty())
        return;
    QImageReader reader(m_file);
    // The file's content decides the format, so a picture with the wrong extension still opens.
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        const QString why = reader.error() == QImageReader::FileNotFoundError
                                ? QStringLiteral("فایل پیدا نشد.")
                                : QStringLiteral("این فایل تصویری نیست که بتوان آن را نمایش داد.");
        // The name is taken before m_file is emptied, since the message needs it. With m_file
        // empty the next dialog starts in the data folder again.
        const QString name = QDir::toNativeSeparators(m_file);
        m_file.clear();
        shell::message(this, QStringLiteral("«%1» باز نشد: %2").arg(name, why), shell::programTitle());
        return;
    }
    m_image->setPixmap(QPixmap::fromImage(picture));
}

void Frmpicture::store()
{
    if (!showsPicture()) {
        shell::message(this, QStringLiteral("يک تصوير انتخاب کنيد"), shell::programTitle());
        return;
    }
    // What is stored is the file as it lies on disk now, in its own format, not the decoded
    // preview.
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        shell::message(
            this, QStringLiteral("فایل «%1» خوانده نشد: %2").arg(QDir::toNativeSeparators(m_file), file.errorString()),
            shell::programTitle());
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before a failure, so the error is checked before the bytes
    // are used; otherwise part of a picture could be saved.
    if (file.error() != QFileDevice::NoError) {
        shell::message(
            this, QStringLiteral("فایل «%1» خوانده نشد: %2").arg(QDir::toNativeSeparators(m_file), file.errorString()),
            shell::programTitle());
        return;
    }
    if (bytes.isEmpty()) {
        shell::message(this, QStringLiteral("لطفا يک تصوير انتخاب کنيد"), shell::programTitle());
        return;
    }
    QString error;
    if (!logo::saveLogo(bytes, &error)) {
        shell::message(this, QStringLiteral("آرم ذخیره نشد: ") + error, shell::programTitle());
        return;
    }
    shell::message(this, QStringLiteral("آرم با موفقيت ذخيره شد"), shell::programTitle());
}

bool startLogoTool(QString* error)
{
    const QString dir = store::dataFolder();
    // On failure the caller gets false and the reason in error; no message is shown from here.
    if (!store::openDatabase(store::Db::Logo, dir, error)) {
        qCWarning(base::log::logo) << "logo database not opened in" << dir;
        return false;
    }
    // Its file dialog's dates and sizes count in the digits the user chose in Darvel.
    base::setLatinDigits(store::IniSettings::load(dir).latinDigits);
    auto* window = new Frmpicture;
    // Subtracting the window's own centre turns the screen's centre into a top-left position.
    // Without a primary screen the system places the window.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window->show();
    return true;
}

} // namespace darvel::logotool
