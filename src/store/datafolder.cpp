/*
 * Takes the working folder as the data folder, and proves a folder writable by creating a
 * temporary file in it.
 */
#include "datafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace darvel::store {

QString dataFolder()
{
    return QDir::currentPath();
}

bool dataFolderWritable(const QString& dir, QString* error)
{
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".darvel-probe-XXXXXX")));
    // isDir() is tested first, so no file is attempted in a missing folder; the destructor deletes
    // the probe.
    if (QFileInfo(dir).isDir() && probe.open())
        return true;
    if (error)
        *error =
            QStringLiteral(
                "در پوشه‌ی داده‌ها «%1» نمی‌توان نوشت. برنامه را در پوشه‌ای اجرا کنید که اجازه‌ی نوشتن در آن را "
                "دارید.")
                .arg(QDir::toNativeSeparators(QFileInfo(dir).absoluteFilePath()));
    return false;
}

} // namespace darvel::store
