#pragma once

#include <QString>

#include <functional>

namespace darvel::base {

// One holder per folder, through a lock file in it. The lock is the operating system's lock
// on the open file, not the file's presence or content: it ends with the process that holds
// it, however that process ends, so a file left by a crash (empty, half written, unreadable)
// never refuses a later start. The file says who holds it (process id, program, host, one a
// line), for messages only. A program that takes its lock with QLockFile meets the same lock.
class FolderLock final {
public:
    enum class Outcome {
        Acquired, // this process holds the folder now
        Held,     // a running process holds it
        Failed,   // the lock file cannot be made or locked: errorString() says why
    };

    explicit FolderLock(QString fileName);
    ~FolderLock(); // lets go and removes the file
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome acquire();
    bool isHeld() const { return m_handle != invalidHandle; }
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }
    // The holder's process id as its lock file gives it; 0 when it gives none.
    qint64 holderProcessId() const;

    // The steps of acquire, in order, for tests that end the process at each.
    enum class Step { Opened, Locked, Emptied, Written };
    static void setAfterStepForTesting(std::function<void(Step)> handler);

private:
#ifdef Q_OS_WIN
    using Handle = void*;
#else
    using Handle = int;
#endif
    static const Handle invalidHandle;

    QString m_fileName;
    QString m_error;
    Handle m_handle;
};

} // namespace darvel::base
