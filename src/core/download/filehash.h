#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace darvel::download {

// The SHA-512 hash of a file while it is being written: a thread of its own reads the file
// back behind the writer and hashes it, so that the hash is ready moments after the last
// byte, the window never waits for it, and neither the download's pace nor the memory
// depends on how fast the hash is.
class FileHash final {
public:
    explicit FileHash(const QString& path);
    ~FileHash();
    FileHash(const FileHash&) = delete;
    FileHash& operator=(const FileHash&) = delete;

    // The writer has written (and handed to the system) the file's first `bytes` bytes.
    void written(qint64 bytes);
    qint64 total() const;
    // The hash of the file's first total() bytes once they are all hashed. While it waits,
    // idle() runs (the caller's events); when stop() turns true first, or the file cannot
    // be read, nothing is returned (error() says why).
    std::optional<QByteArray> result(const std::function<bool()>& stop, const std::function<void()>& idle);
    QString error() const;

    // Tests only: runs on the hashing thread before each part, with the bytes hashed so far,
    // so that a test can hold the hash back as a slow processor would.
    static void setBeforePartForTesting(std::function<void(qint64 hashedSoFar)> hook);

    static constexpr qint64 partBytes = 1024 * 1024;

private:
    void run();

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_progress;
    qint64 m_written = 0;
    qint64 m_hashed = 0;
    bool m_quit = false;
    bool m_failed = false;
    QString m_error;
    QByteArray m_state; // crypto_hash_sha512_state, kept out of the header
    std::thread m_thread;
};

} // namespace darvel::download
