/*
 * Sets owner-only mode on an open file, unless it is a QSaveFile whose target already exists.
 */
#include "privatefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace darvel::base {

bool makeOwnerOnly(QFileDevice& file)
{
    if (qobject_cast<QSaveFile*>(&file) && QFileInfo::exists(file.fileName()))
        return true;
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace darvel::base
