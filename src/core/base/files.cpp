/*
 * Builds the message for a held file, its path isolated left to right within the Persian sentence.
 */
#include "files.h"

#include <QDir>

namespace darvel::base {

QString heldFileMessage(const QString& path)
{
    return QStringLiteral(
               "فایل «\u2066%1\u2069» در دست برنامه‌ی دیگری است و جایگزین نشد. آن برنامه را ببندید و "
               "دوباره تلاش کنید.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace darvel::base
