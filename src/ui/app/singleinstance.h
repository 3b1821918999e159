#pragma once

#include "folderlock.h"

#include <QObject>
#include <QString>

#include <memory>

namespace darvel::app {

class ActivationListener;

// One running Darvel per data folder: a lock file in the folder, and a channel named after the
// folder (activation.h: a local socket, a named pipe on Windows) through which a second start
// asks the first to come to the front. Only the user who started the first can reach it.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,          // this process holds the folder
        AlreadyRunning, // another process holds it and was asked to come to the front
        Failed,         // the lock could not be taken or checked: error says why
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the data folder's lock; a lock file left by a process that no longer runs, in
    // whatever state it was left, is taken over. Creates nothing but the lock file.
    Outcome acquire(const QString& dataDir, QString* error);

    static QString lockFileName(); // "darvel.lock", inside the data folder
    static QString serverName(const QString& dataDir);
    // The address the first start listens on: the server name in the temporary folder, or the
    // pipe of that name.
    static QString socketPath(const QString& dataDir);

signals:
    // A later start on the same data folder asked for the window.
    void activationRequested();

private:
    std::unique_ptr<base::FolderLock> m_lock;
    std::unique_ptr<ActivationListener> m_listener;
};

// Brings the program's window to the front: the modal window in charge when there is
// one, else the main window, else any visible window.
void bringWindowToFront();

} // namespace darvel::app
