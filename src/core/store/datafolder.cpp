/*
 * Settles which folder the process keeps its records in, creates it privately when missing, proves
 * it writable and makes it the current directory. chooseAndEnterDataFolder() runs the chain:
 * resolve, prepare, enter, each step only after the one before succeeded. The process's current
 * directory is the only state kept, so dataFolder() names the data folder only after entering has
 * succeeded. A failure in preparing or entering is reported with the one message from
 * dataFolderMessage().
 */
#include "datafolder.h"

#include "database.h"
#include "files.h"
#include "logging.h"
#include "privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

namespace darvel::store {

namespace {

constexpr QFileDevice::Permissions ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                     | QFileDevice::WriteUser | QFileDevice::ExeUser;

QString absoluteFrom(const QString& base, const QString& path)
{
    // An absolute path ignores the base. With base /home/a, "../b" gives /home/b.
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

} // namespace

QString dataFolder()
{
    return QDir::currentPath();
}

DataFolderChoice chooseDataFolder(const QString& fromCommandLine, const QString& fromEnvironment,
                                  const QString& workingFolder, const QString& standardFolder)
{
    // An empty string counts as not given, so a DARVEL_DATA that is set but empty falls through to
    // the next choice.
    if (!fromCommandLine.isEmpty())
        return {absoluteFrom(workingFolder, fromCommandLine), DataFolderSource::CommandLine};
    if (!fromEnvironment.isEmpty())
        return {absoluteFrom(workingFolder, fromEnvironment), DataFolderSource::Environment};
    if (QFileInfo(filePath(Db::Main, workingFolder)).isFile())
        return {absoluteFrom(workingFolder, QStringLiteral(".")), DataFolderSource::WorkingFolder};
    return {absoluteFrom(workingFolder, standardFolder), DataFolderSource::Standard};
}

QString standardDataFolder()
{
    // ~/.local/share/Darvel on Linux, %LOCALAPPDATA%\Darvel on Windows: records stay on this
    // machine rather than roam with a Windows profile.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

DataFolderChoice resolveDataFolder(const QString& fromCommandLine)
{
    return chooseDataFolder(fromCommandLine, qEnvironmentVariable("DARVEL_DATA"), QDir::currentPath(),
                            standardDataFolder());
}

bool makePrivateFolder(const QString& path)
{
    // Cleaning also drops a trailing slash, with which absolutePath() would return the same folder
    // again and list it twice below.
    const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    if (QFileInfo(target).isDir())
        return true;
    // Create from the outermost missing folder inwards, each one private.
    QStringList missing;
    // With only /a existing, /a/b/c gives the list /a/b, /a/b/c, so each mkdir finds its parent in
    // place.
    for (QString p = target; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
        missing.prepend(p);
        // A root is its own parent; without this stop, a missing Windows drive would loop forever.
        if (QFileInfo(p).absolutePath() == p)
            break;
    }
    for (const QString& p : missing) {
        // mkdir also fails when the folder has appeared since the check, for example made by
        // another program starting now; that counts as success.
        if (!QDir().mkdir(p, ownerOnlyFolder) && !QFileInfo(p).isDir()) {
            qCWarning(base::log::store) << "cannot create folder" << p;
            return false;
        }
    }
    return QFileInfo(target).isDir();
}

bool createPrivateFile(const QString& path, QString* error)
{
    return base::createOwnerOnlyFile(path, error);
}

QString dataFolderMessage(const QString& dir)
{
    // The isolate characters keep the path and the variable name in left-to-right order inside the
    // Persian sentence.
    return QStringLiteral(
               "در پوشه‌ی داده‌ها «\u2066%1\u2069» نمی‌توان نوشت یا آن را ساخت. پوشه‌ای را که اجازه‌ی نوشتن در آن "
               "را دارید با متغیر \u2066DARVEL_DATA\u2069 به دارول بدهید.")
        .arg(QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath()));
}

bool prepareDataFolder(const QString& dir, QString* error)
{
    if (QFileInfo(dir).isDir())
        return true;
    // Something that exists here is not a folder, so it is refused before any attempt to create.
    if (QFileInfo::exists(dir) || !makePrivateFolder(dir)) {
        qCWarning(base::log::app) << "data folder cannot be created:" << dir;
        if (error)
            *error = dataFolderMessage(dir);
        return false;
    }
    qCInfo(base::log::app) << "data folder created:" << dir;
    return true;
}

bool dataFolderWritable(const QString& dir, QString* error)
{
    // Creating a real file lets the file system itself answer; the probe gets a unique name and is
    // removed when it goes out of scope.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".darvel-probe-XXXXXX")));
    if (QFileInfo(dir).isDir() && probe.open())
        return true;
    qCWarning(base::log::app) << "data folder not writable:" << dir;
    if (error)
        *error = dataFolderMessage(dir);
    return false;
}

bool enterDataFolder(const QString& dir, QString* error)
{
    // Probing comes first so that an unwritable folder leaves the current directory unchanged.
    if (!dataFolderWritable(dir, error))
        return false;
    if (!QDir::setCurrent(dir)) {
        if (error)
            *error = dataFolderMessage(dir);
        return false;
    }
    qCInfo(base::log::app) << "data folder:" << dir;
    return true;
}

bool chooseAndEnterDataFolder(const QString& fromCommandLine, QString* error)
{
    const DataFolderChoice choice = resolveDataFolder(fromCommandLine);
    return prepareDataFolder(choice.path, error) && enterDataFolder(choice.path, error);
}

} // namespace darvel::store
