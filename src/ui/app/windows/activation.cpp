// The activation channel on Windows: a named pipe that only this user may open, refusing
// remote clients, served with overlapped reads on the window's thread.
#include "activation.h"

#include <QDeadlineTimer>
#include <QWinEventNotifier>

#include <windows.h>

#include <sddl.h>

namespace darvel::app {

namespace {
constexpr char activateRequest[] = "activate\n";

const wchar_t* native(const QString& s)
{
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

// The user's security id, "S-1-5-21-…"; empty when the token cannot be read.
QString userSid()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    QString out;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), Qt::Uninitialized);
    wchar_t* text = nullptr;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        out = QString::fromWCharArray(text);
        ::LocalFree(text);
    }
    ::CloseHandle(token);
    return out;
}

// Waits for an overlapped operation until the deadline; cancels it when the time is up.
bool finish(HANDLE handle, OVERLAPPED* ov, const QDeadlineTimer& deadline, DWORD* done)
{
    if (::WaitForSingleObject(ov->hEvent, DWORD(qMax<qint64>(0, deadline.remainingTime()))) != WAIT_OBJECT_0) {
        ::CancelIo(handle);
        ::GetOverlappedResult(handle, ov, done, TRUE);
        return false;
    }
    return ::GetOverlappedResult(handle, ov, done, FALSE);
}
} // namespace

struct ActivationListener::Channel {
    QString name;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    bool reading = false;
    char buffer[64];
    QByteArray received;
    QWinEventNotifier* notifier = nullptr;
};

ActivationListener::ActivationListener(QObject* parent) : QObject(parent) {}

ActivationListener::~ActivationListener()
{
    if (!m_channel)
        return;
    delete m_channel->notifier;
    ::CancelIo(m_channel->pipe);
    DWORD done = 0;
    ::GetOverlappedResult(m_channel->pipe, &m_channel->overlapped, &done, TRUE);
    ::CloseHandle(m_channel->pipe);
    ::CloseHandle(m_channel->overlapped.hEvent);
    delete m_channel;
}

QString activationAddress(const QString& name)
{
    return QStringLiteral("\\\\.\\pipe\\") + name;
}

QByteArray activationUserKey()
{
    return userSid().toUtf8();
}

bool ActivationListener::listen(const QString& address)
{
    if (m_channel)
        return false;
    // Only this user may open the pipe; a name already taken (by anyone) is refused.
    const QString sid = userSid();
    if (sid.isEmpty())
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(native(QStringLiteral("D:P(A;;GA;;;%1)").arg(sid)),
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const HANDLE pipe = ::CreateNamedPipeW(
        native(address), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 64, 64, 0, &security);
    ::LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    m_channel = new Channel;
    m_channel->name = address;
    m_channel->pipe = pipe;
    m_channel->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_channel->notifier = new QWinEventNotifier(m_channel->overlapped.hEvent);

    Channel* c = m_channel;
    // Waits for the next client; its arrival signals the event.
    auto awaitClient = [c] {
        c->reading = false;
        c->received.clear();
        if (!::ConnectNamedPipe(c->pipe, &c->overlapped)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_PIPE_CONNECTED)
                ::SetEvent(c->overlapped.hEvent);
            else if (code != ERROR_IO_PENDING)
                return false;
        }
        return true;
    };
    auto readMore = [c] {
        c->reading = true;
        if (!::ReadFile(c->pipe, c->buffer, sizeof c->buffer, nullptr, &c->overlapped)
            && ::GetLastError() != ERROR_IO_PENDING)
            ::SetEvent(c->overlapped.hEvent); // the client left: the result says so
    };
    connect(c->notifier, &QWinEventNotifier::activated, this, [this, c, awaitClient, readMore] {
        DWORD done = 0;
        const bool ok = ::GetOverlappedResult(c->pipe, &c->overlapped, &done, FALSE);
        if (!ok && ::GetLastError() == ERROR_IO_INCOMPLETE)
            return;
        ::ResetEvent(c->overlapped.hEvent);
        if (!c->reading) {
            readMore();
            return;
        }
        if (ok && done > 0)
            c->received.append(c->buffer, int(done));
        const bool asked = c->received.contains("activate");
        if (ok && done > 0 && !asked && c->received.size() < 64) {
            readMore();
            return;
        }
        // The request is read, or the client left or sent something else: hanging up is the
        // answer, and the pipe waits for the next one.
        ::DisconnectNamedPipe(c->pipe);
        if (asked)
            emit activationRequested();
        awaitClient();
    });
    if (!awaitClient()) {
        delete m_channel->notifier;
        ::CloseHandle(pipe);
        ::CloseHandle(m_channel->overlapped.hEvent);
        delete m_channel;
        m_channel = nullptr;
        return false;
    }
    return true;
}

bool askToActivate(const QString& address)
{
    const QDeadlineTimer deadline(2000);
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (;;) {
        pipe = ::CreateFileW(native(address), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        // Busy with another start's request: wait for it, within the same two seconds.
        if (::GetLastError() != ERROR_PIPE_BUSY || deadline.hasExpired()
            || !::WaitNamedPipeW(native(address), DWORD(qMax<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    OVERLAPPED ov{};
    ov.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    const DWORD length = sizeof activateRequest - 1;
    bool sent = ::WriteFile(pipe, activateRequest, length, nullptr, &ov) || ::GetLastError() == ERROR_IO_PENDING;
    sent = sent && finish(pipe, &ov, deadline, &done) && done == length;
    if (sent) {
        // The first answers by hanging up once it has read the request.
        char c;
        ::ResetEvent(ov.hEvent);
        if (::ReadFile(pipe, &c, 1, nullptr, &ov) || ::GetLastError() == ERROR_IO_PENDING)
            finish(pipe, &ov, deadline, &done);
    }
    ::CloseHandle(ov.hEvent);
    ::CloseHandle(pipe);
    return sent;
}

} // namespace darvel::app
