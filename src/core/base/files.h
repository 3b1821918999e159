#pragma once

#include <QString>

class QFileDevice;

namespace darvel::base {

// What Linux and Windows do differently with the files that hold records, one function
// each; the build takes unix/files.cpp or windows/files.cpp.

// Pushes what was written to an open file onto the disk (fsync; FlushFileBuffers). On
// failure errno holds the reason (ENOSPC for a full disk).
bool syncFile(QFileDevice& file);

// Pushes a folder's entries onto the disk, so that a rename in it survives a power cut.
// Windows has nothing to do: NTFS journals its folders itself.
void syncFolder(const QString& folder);

// Gives `to` the content of `from` in one step, replacing a file of that name; `from` is
// gone afterwards. On Windows a file another program holds open cannot be replaced: it is
// tried again for two seconds, and the error then names the file and the program to close.
bool replaceFile(const QString& from, const QString& to, QString* error);

// Makes `link` a second name of `file` (a hard link); false on a disk without them.
bool linkFile(const QString& file, const QString& link);

// Creates an empty file readable and writable by its owner alone, whatever the umask
// (Windows: a file in the user's own folder, which is private already). Fails when the
// file exists.
bool createOwnerOnlyFile(const QString& path, QString* error);

// The message for a file that another program holds: it names the file.
QString heldFileMessage(const QString& path);

} // namespace darvel::base
