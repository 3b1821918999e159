#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace darvel::base {
class FolderLock;
}

namespace darvel::download {

// One updater at a time for a data folder: a lock file in the folder, held while the
// updater runs, and a local server through which a later start asks the running one to
// come to the front. Two updaters on one folder could each download, and one start what
// the other wrote; the second is refused instead.
class SingleUpdater final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,          // this process is the folder's updater
        AlreadyRunning, // another one is, and was asked to show its window
        Failed,         // the lock could not be made: error says why
    };

    explicit SingleUpdater(QObject* parent = nullptr);
    ~SingleUpdater() override;

    // Takes the lock; one left by an updater that no longer runs, however it ended, is no lock.
    Outcome acquire(const QString& dataDir, QString* error);

    static QString lockFileName(); // "Darvelshupdate.lock"
    static QString serverName(const QString& dataDir);

signals:
    // A later start asked for the window.
    void activationRequested();

private:
    std::unique_ptr<base::FolderLock> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace darvel::download
