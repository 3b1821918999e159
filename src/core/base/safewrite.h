#pragma once

#include <QFileDevice>
#include <QString>

#include <functional>

namespace darvel::base {

// Writing a file so that it survives a crash or a power cut, and saying so when the disk
// is full. Every writer of a file that holds records goes through these.

// Pushes an open file's bytes to the disk, so that a rename or link that follows never
// names a file whose content is still only in memory. False with errno set on failure.
bool flushToDisk(QFileDevice& file);
// Pushes a folder's entries to the disk, so that a file just renamed or linked into it is
// still there after a power cut.
void flushFolder(const QString& folder);

// The room left on the disk that holds the folder; -1 when it is not known.
qint64 freeSpace(const QString& folder);
// Whether a failed write's errno means the disk is full (or the user's quota is used up).
bool isDiskFull(int code);
// The Persian message for a disk without room for that many bytes, naming the folder;
// free < 0 when the free space is not known.
QString diskFullText(const QString& folder, qint64 needed, qint64 free);
// The system's own description of an errno, in the reader's language where the system has it.
QString systemErrorText(int code);

namespace testing {
// Replaces freeSpace's probe (a test's small disk).
void setFreeSpaceProbe(std::function<qint64(const QString& folder)> probe);
// Called with the folder each time flushFolder has flushed one.
void setFolderFlushObserver(std::function<void(const QString& folder)> observer);
} // namespace testing

} // namespace darvel::base
