/*
 * Restores the main database from the copy kept beside it, and only when the database itself is
 * absent. The copy is made under a side name and then renamed, so a copy cut off halfway leaves
 * nothing under the database's own name. A false result with no error text means there was nothing
 * to put back.
 */
#include "recovery.h"

#include "database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace darvel::store {

QString keptCopyPath(const QString& dataDir)
{
    // Appended to the whole path, so the kept copy lies in the same folder as the database.
    return filePath(Db::Main, dataDir) + QStringLiteral(".before-restore");
}

bool putBackKeptCopy(const QString& dataDir, QString* notice, QString* error)
{
    const QString database = filePath(Db::Main, dataDir);
    const QString kept = keptCopyPath(dataDir);
    if (QFileInfo::exists(database) || !QFileInfo(kept).isFile())
        return false;
    // Copied, not moved: the kept copy stays until the next restore replaces it.
    QFile::remove(database + QStringLiteral(".darvel-copy"));
    // QFile::copy() refuses a target that exists, so a side file left by an interrupted run has to
    // be gone before this.
    if (!QFile::copy(kept, database + QStringLiteral(".darvel-copy"))
        || !QFile::rename(database + QStringLiteral(".darvel-copy"), database)) {
        QFile::remove(database + QStringLiteral(".darvel-copy"));
        if (error)
            *error =
                QStringLiteral(
                    "پایگاه داده‌ی برنامه «\u2066%1\u2069» نیست و نسخه‌ی نگه‌داشته‌ی "
                    "آن "
                    "«\u2066%2\u2069» "
                    "هم سر جایش گذاشته نشد. پیش از اجرای دوباره‌ی برنامه، این فایل را "
                    "به "
                    "نام "
                    "DBDarvel.mdb در همان پوشه کپی کنید.")
                    .arg(QDir::toNativeSeparators(database), QDir::toNativeSeparators(kept));
        return false;
    }
    if (notice)
        *notice = QStringLiteral(
            "بازیابی اطلاعاتِ دفعه‌ی قبل نیمه‌کاره قطع شده بود و پایگاه داده‌ی برنامه سر "
            "جایش "
            "نبود. پایگاه داده‌ای که پیش از آن بازیابی داشتید دوباره سر جایش گذاشته شد: "
            "همه‌ی "
            "اطلاعات همان است که پیش از بازیابی بود. اگر هنوز می‌خواهید اطلاعات را از "
            "نسخه‌ی "
            "پشتیبان برگردانید، بازیابی را دوباره انجام دهید.");
    return true;
}

} // namespace darvel::store
