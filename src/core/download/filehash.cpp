/*
 * Hashes a file with SHA-512 on a separate thread while the file is still being written. written()
 * raises the count of bytes ready to read, run() reads and hashes up to that count, and result()
 * waits until the two counts meet, then finishes the hash. One mutex guards the counts and flags;
 * the thread updates the hash state outside it, so no written() may come while result() finishes.
 */
#include "filehash.h"

#include <QFile>

#include <sodium.h>

#include <chrono>

namespace darvel::download {

namespace {
std::function<void(qint64)> g_beforePart;

crypto_hash_sha512_state* stateOf(QByteArray& bytes)
{
    return reinterpret_cast<crypto_hash_sha512_state*>(bytes.data());
}
} // namespace

void FileHash::setBeforePartForTesting(std::function<void(qint64)> hook)
{
    g_beforePart = std::move(hook);
}

FileHash::FileHash(const QString& path)
    : m_path(path), m_state(int(sizeof(crypto_hash_sha512_state)), Qt::Uninitialized)
{
    // Thread-safe; the hash needs nothing it sets up but the choice of the fastest code.
    [[maybe_unused]] const int ready = sodium_init();
    crypto_hash_sha512_init(stateOf(m_state));
    // Started last, since run() uses the other members and the hash state as soon as it begins.
    m_thread = std::thread([this] { run(); });
}

FileHash::~FileHash()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so that the thread cannot miss it between testing its condition and
        // falling asleep.
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void FileHash::written(qint64 bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written = bytes;
    }
    m_wake.notify_one();
}

qint64 FileHash::total() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
}

QString FileHash::error() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void FileHash::run()
{
    QFile file(m_path);
    QByteArray part(int(partBytes), Qt::Uninitialized);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_written > m_hashed; });
        // After a failure m_written still exceeds m_hashed, so the wait returns at once and the
        // thread ends here.
        if (m_quit || m_failed)
            return;
        const qint64 hashed = m_hashed;
        const qint64 wanted = qMin(partBytes, m_written - m_hashed);
        // Reading and hashing run unlocked, so written() need not wait for them.
        lock.unlock();
        // The file is opened once the writer has made it, and read with a handle of its own.
        bool ok = file.isOpen() || file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        if (g_beforePart)
            g_beforePart(hashed);
        const qint64 got = ok ? file.read(part.data(), wanted) : -1;
        // A short read is no failure: m_hashed grows by what came and the next round reads the
        // rest.
        ok = got > 0;
        if (ok)
            crypto_hash_sha512_update(stateOf(m_state), reinterpret_cast<const unsigned char*>(part.constData()),
                                      quint64(got));
        lock.lock();
        if (!ok) {
            m_failed = true;
            m_error = got == 0 ? QStringLiteral("the file is shorter than what was written") : file.errorString();
        } else {
            m_hashed += got;
        }
        m_progress.notify_all();
    }
}

std::optional<QByteArray> FileHash::result(const std::function<bool()>& stop, const std::function<void()>& idle)
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // A short wait for the hashing thread, then the caller's events again.
            const auto done = [this] { return m_failed || m_hashed >= m_written; };
            m_progress.wait_for(lock, std::chrono::milliseconds(10), done);
            if (m_failed)
                return std::nullopt;
            if (done())
                break;
        }
        if (stop && stop())
            return std::nullopt;
        if (idle)
            idle();
    }
    if (stop && stop())
        return std::nullopt;
    QByteArray hash(crypto_hash_sha512_BYTES, Qt::Uninitialized);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Finishing changes the state, so a copy is finished and m_state can still take more parts.
    crypto_hash_sha512_state copy = *stateOf(m_state);
    crypto_hash_sha512_final(&copy, reinterpret_cast<unsigned char*>(hash.data()));
    return hash;
}

} // namespace darvel::download
