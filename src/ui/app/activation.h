#pragma once

#include <QObject>
#include <QString>

namespace darvel::app {

// The channel through which a second start asks the first to bring its window to the front,
// with the one-line request "activate": a local socket in the temporary folder on Linux, a
// named pipe on Windows (unix/activation.cpp, windows/activation.cpp). Only the user who
// started the first can reach it.
class ActivationListener final : public QObject {
    Q_OBJECT
public:
    explicit ActivationListener(QObject* parent = nullptr);
    ~ActivationListener() override;

    // Starts listening at the address; false when it cannot (the program then runs without).
    bool listen(const QString& address);

signals:
    void activationRequested();

private:
    struct Channel;
    Channel* m_channel = nullptr;
};

// The address of the listener named name: a socket file in the temporary folder, or
// \\.\pipe\name.
QString activationAddress(const QString& name);

// What tells this user's listeners from another user's of the same folder: the user's id.
QByteArray activationUserKey();

// Asks the listener at the address to bring its window to the front, giving up after two
// seconds on one that does not answer; false when nobody took the request.
bool askToActivate(const QString& address);

} // namespace darvel::app
