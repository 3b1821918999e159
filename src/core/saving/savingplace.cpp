/*
 * Suggests a name and a folder for a file to be saved. rememberSavingFolder puts the folder in a
 * map that lasts for the run and in the workstation's settings; savingFolder looks in the map
 * first, then in the settings.
 */
#include "savingplace.h"

#include "database.h"
#include "persiantext.h"
#include "solar.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace darvel::saving {

namespace {
QHash<QString, QString>& sessionFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}
} // namespace

QString datedFileName(const QString& stem, const QString& suffix, const QDate& day)
{
    QString name;
    for (const QChar c : stem) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            name += QLatin1Char(' ');
        else
            name += c;
    }
    // Joins the runs of spaces the replacements leave, so "a/ b" becomes "a b". A stem of slashes
    // alone ends empty, and the name is then just the date.
    name = name.simplified();
    // a file name holds 255 bytes, and a Persian letter takes two
    if (name.size() > 100)
        name = name.left(100).trimmed();
    const QString date = base::displayDigits(calendar::SolarDate(day, 0).replace(QLatin1Char('/'), QLatin1Char('-')));
    return (name.isEmpty() ? date : name + QLatin1Char(' ') + date) + suffix;
}

QString savingFolder(const QString& key)
{
    QString last = sessionFolders().value(key);
    if (last.isEmpty())
        last = store::workstationValue(key).toString();
    // A remembered folder may have been deleted or sit on a drive that is no longer connected, so
    // it is checked at each call.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void rememberSavingFolder(const QString& key, const QString& savedPath)
{
    const QString folder = QFileInfo(savedPath).absolutePath();
    sessionFolders().insert(key, folder);
    // Kept on this workstation too; a folder that cannot be kept is still used for the session.
    if (store::workstationValue(key).toString() != folder)
        store::setWorkstationValue(key, folder, nullptr);
}

} // namespace darvel::saving
