/*
 * Works out where a PDF is to be saved: a file name made from a stem and a Solar date, a starting
 * folder, and the path the user picks. The folder is looked for in the session's memory, then in
 * the workstation's stored value, then in the documents folder, with home as the last resort.
 * askPdfPath writes and remembers nothing itself; the folder changes only through
 * rememberPdfFolder.
 */
#include "pdfsaving.h"

#include "database.h"
#include "persiantext.h"
#include "solar.h"
#include "ui.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace darvel::scoring {

namespace {
const QString folderKey = QStringLiteral("reports/pdfFolder");

QString& sessionFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString pdfFileName(const QString& stem, const QDate& day)
{
    QString name;
    for (const QChar c : stem) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char(' ');
        else
            name += c;
    }
    // Collapses the spaces put in for characters that file names can't hold: "a/b: c" became "a b
    // c" above and is "a b c" here.
    name = name.simplified();
    // a file name holds 255 bytes, and a Persian letter takes two
    if (name.size() > 100)
        name = name.left(100).trimmed();
    // Slashes left in the date would make QDir::filePath in askPdfPath read it as nested folders.
    const QString date = shell::displayDigits(calendar::SolarDate(day, 0).replace(QLatin1Char('/'), QLatin1Char('-')));
    return (name.isEmpty() ? date : name + QLatin1Char(' ') + date) + QStringLiteral(".pdf");
}

QString pdfFolder()
{
    QString last = sessionFolder();
    if (last.isEmpty())
        last = store::workstationValue(folderKey).toString();
    // A remembered folder may have been deleted or unplugged since, so it counts only while it
    // exists.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberPdfFolder(const QString& savedPath)
{
    const QString folder = QFileInfo(savedPath).absolutePath();
    sessionFolder() = folder;
    // Kept on this workstation too; a folder that cannot be kept is still used for the session.
    if (store::workstationValue(folderKey).toString() != folder)
        store::setWorkstationValue(folderKey, folder, nullptr);
}

QString askPdfPath(QWidget* owner, const QString& stem)
{
    QString path = shell::saveFileName(owner, QStringLiteral("ذخیره به صورت PDF"),
                                       QDir(pdfFolder()).filePath(pdfFileName(stem)), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return {};
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    // Asked after the extension is added, so the question concerns the name that will really be
    // written.
    if (QFileInfo::exists(path)
        && !shell::askYesNo(
            owner,
            QStringLiteral("پرونده‌ی «%1» از پیش هست. به جای آن نوشته شود؟")
                .arg(QDir::toNativeSeparators(path)),
            QStringLiteral("ذخیره به صورت PDF"), shell::Icon::Question))
        return {};
    return path;
}

} // namespace darvel::scoring
