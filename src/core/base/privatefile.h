#pragma once

#include <QFileInfo>
#include <QSaveFile>

namespace darvel::base {

// A report names subjects: a new file of one is for its owner alone, whatever the umask,
// as every file of the data folder is. A file it replaces keeps the mode its owner gave it.
// Call on an open file, before commit().
inline bool makeOwnerOnly(QSaveFile& file)
{
    if (QFileInfo::exists(file.fileName()))
        return true;
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace darvel::base
