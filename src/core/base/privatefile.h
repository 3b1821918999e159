#pragma once

#include <QFileDevice>

namespace darvel::base {

// Every file that holds records (a database, a backup, an export, a report, a decrypted
// copy) is for its owner alone, whatever the umask, as every file of the data folder is.
// Call on the open file before anything is written to it (for a QSaveFile, before
// commit()). A QSaveFile that replaces a file keeps the mode its owner gave that file;
// any other file is made readable and writable by its owner only.
bool makeOwnerOnly(QFileDevice& file);

} // namespace darvel::base
