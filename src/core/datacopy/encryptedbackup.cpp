/*
 * Encrypts a database file under a password into a backup and opens such a backup again. Both
 * directions derive the key from the password with the salt and limits kept in the header, then
 * pass the data chunk by chunk through libsodium's secretstream, whose chunks open only in their
 * order and whose last one carries a final tag. The two loops must agree on chunk size, header
 * layout and the bytes bound to the first chunk, or existing backups no longer open. Encryption
 * gives the file its name only at the end; decryption writes directly to its destination and
 * removes it on failure.
 */
#include "encryptedbackup.h"

#include "copysteps.h"
#include "privatefile.h"
#include "safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <sodium.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace darvel::datacopy {

namespace {

// Header layout: 0 to 7 the name, 8 the version, 9 to 11 zero, 12 to 15 the operations, 16 to 19
// the memory in KiB, 20 to 35 the salt, 36 to 59 the stream header.
constexpr int prefixSize = 36; // name, version, limits and salt: bound to the first chunk
constexpr qint64 sealedChunk = encrypted::chunkSize + crypto_secretstream_xchacha20poly1305_ABYTES;
static_assert(crypto_pwhash_SALTBYTES == 16, "the header has room for a 16-byte salt");
static_assert(crypto_secretstream_xchacha20poly1305_HEADERBYTES == 24,
              "the header has room for a 24-byte stream header");
static_assert(prefixSize + crypto_secretstream_xchacha20poly1305_HEADERBYTES == encrypted::headerSize);

bool sodiumReady(QString* error)
{
    // Run once, and the result holds for the whole run of the program. sodium_init gives 1 when
    // the library was already set up, so anything from 0 up is success.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        *error = QStringLiteral("کتابخانه‌ی رمزنگاری آماده نشد.");
    return ready;
}

// A key that is wiped when it goes out of scope.
struct Key {
    unsigned char bytes[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

bool deriveKey(Key& key, const QString& password, const unsigned char* salt, const KeyCost& cost)
{
    // Normalizing gives the same key whether an accented letter was typed as one character or as a
    // letter and a combining mark. Another form, or none, would lock out backups made with such
    // passwords.
    QByteArray bytes = password.normalized(QString::NormalizationForm_KC).toUtf8();
    const int rc = crypto_pwhash(key.bytes, sizeof key.bytes, bytes.constData(), quint64(bytes.size()), salt,
                                 cost.operations, size_t(cost.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return rc == 0;
}

// The derivation takes about a second at the moderate limits: it runs beside the window,
// which goes on painting between checks.
bool deriveKeyBeside(Key& key, const QString& password, const unsigned char* salt, const KeyCost& cost,
                     const Between& between)
{
    if (!between)
        return deriveKey(key, password, salt, cost);
    // The worker holds references to this frame and to the caller's key, so the function may not
    // return before the join. between must not throw: destroying a thread that was not joined ends
    // the program.
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread worker([&] {
        ok = deriveKey(key, password, salt, cost);
        done = true;
    });
    while (!done) {
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return ok;
}

bool costAcceptable(const KeyCost& cost)
{
    // The limits are read from the file before anything can prove them unchanged, and a damaged
    // byte could ask for far too much memory or time. Widened first, because 4194312 KiB times
    // 1024 would wrap to 8192 in 32 bits and look small.
    const quint64 memory = quint64(cost.memoryKiB) * 1024;
    return cost.operations >= crypto_pwhash_OPSLIMIT_MIN && cost.operations <= crypto_pwhash_OPSLIMIT_SENSITIVE
           && memory >= crypto_pwhash_MEMLIMIT_MIN && memory <= crypto_pwhash_MEMLIMIT_SENSITIVE;
}

// Reads exactly n bytes unless the file ends first; returns how many were read, -1 on error.
qint64 readFully(QFile& file, char* into, qint64 n)
{
    // A single read may give less than asked for. Going on until n bytes or the end lets the
    // callers take a short count as the end of the file.
    qint64 got = 0;
    while (got < n) {
        const qint64 r = file.read(into + got, n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

} // namespace

QByteArray encrypted::magic()
{
    return QByteArrayLiteral("DARVELEB");
}

KeyCost KeyCost::moderate()
{
    return {quint32(crypto_pwhash_OPSLIMIT_MODERATE), quint32(crypto_pwhash_MEMLIMIT_MODERATE / 1024)};
}

KeyCost KeyCost::interactive()
{
    return {quint32(crypto_pwhash_OPSLIMIT_INTERACTIVE), quint32(crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024)};
}

bool isEncryptedBackup(const QString& path)
{
    QFile f(path);
    // Looks at the first eight bytes only: true does not mean that the backup is whole or that it
    // will open. A file that cannot be opened gives false.
    return f.open(QIODevice::ReadOnly) && f.read(encrypted::magic().size()) == encrypted::magic();
}

bool encryptDataFile(const QString& source, const QString& destination, const QString& password, const Between& between,
                     QString* error, const KeyCost& cost)
{
    QString dummy;
    if (!error)
        error = &dummy;
    if (!sodiumReady(error))
        return false;
    if (password.isEmpty()) {
        *error = QStringLiteral("رمز فایل پشتیبان خالی است.");
        return false;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }

    // Room for the whole file before the key is made or a byte written: the database, a tag for each chunk
    // and the header.
    const qint64 total = in.size();
    // Counts one tag per started chunk. An empty database needs exactly one; a database that fills
    // its last chunk is counted one tag, 17 bytes, too high, which only makes the check a little
    // stricter.
    const qint64 size = encrypted::headerSize + total
                        + (total / encrypted::chunkSize + 1) * crypto_secretstream_xchacha20poly1305_ABYTES;
    if (!detail::roomFor(destination, size, error))
        return false;

    unsigned char header[encrypted::headerSize] = {};
    memcpy(header, encrypted::magic().constData(), 8);
    header[8] = encrypted::formatVersion;
    qToLittleEndian<quint32>(cost.operations, header + 12);
    qToLittleEndian<quint32>(cost.memoryKiB, header + 16);
    // A new salt for each backup, so the same password gives a different key every time.
    randombytes_buf(header + 20, crypto_pwhash_SALTBYTES);
    Key key;
    if (!deriveKeyBeside(key, password, header + 20, cost, between)) {
        *error =
            QStringLiteral("کلید رمز ساخته نشد: حافظه‌ی کافی در دسترس نیست.");
        return false;
    }
    crypto_secretstream_xchacha20poly1305_state state;
    // Fills the last 24 bytes of the header, so it has to run before the header is written.
    crypto_secretstream_xchacha20poly1305_init_push(&state, header + prefixSize, key.bytes);

    // Unbuffered, so that a write that fails says why at once (a full disk) instead of
    // later at commit(); the file gets its name only once it is whole and on disk.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return false;
    }
    base::makeOwnerOnly(out);
    // Dropping the temporary file leaves a backup already under the destination name as it was. It
    // returns false so that callers can return its result.
    auto fail = [&](const QString& why) {
        *error = why;
        out.cancelWriting();
        sodium_memzero(&state, sizeof state);
        return false;
    };
    qint64 written = 0;
    // Every byte of the backup goes through here, header included, so written is the position in
    // the file and size - written the room still needed when the disk fills up.
    auto put = [&](const void* bytes, qint64 n) {
        const int injected = detail::injectedWriteFault(written);
        // Cleared so that a failure which sets no errno does not report an older one.
        errno = 0;
        if (injected != 0 || out.write(static_cast<const char*>(bytes), n) != n) {
            const int code = injected != 0 ? injected : errno;
            fail(detail::writeFailure(out, code, size - written));
            return false;
        }
        written += n;
        return true;
    };
    if (!put(header, sizeof header))
        return false;

    std::vector<unsigned char> plain(static_cast<size_t>(encrypted::chunkSize));
    std::vector<unsigned char> sealed(static_cast<size_t>(sealedChunk));
    qint64 position = 0;
    bool first = true;
    // An empty database still gets one (empty) final chunk, so every file ends in a tag.
    do {
        if (between)
            between();
        // The size taken at the start decides how much is read: bytes added to the source later
        // are left out, and a source that became shorter is an error.
        const qint64 n = qMin(encrypted::chunkSize, total - position);
        if (readFully(in, reinterpret_cast<char*>(plain.data()), n) != n)
            return fail(in.error() != QFile::NoError
                            ? in.errorString()
                            : QStringLiteral("فایل در میانه‌ی رونوشت کوتاه‌تر شد."));
        position += n;
        // The last chunk is known by position, not by being short. A database of exactly two
        // chunks gets the final tag on its second, and no empty third follows.
        const unsigned char tag = position >= total ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0;
        unsigned long long sealedLength = 0;
        // The first 36 header bytes stay readable in the file but are authenticated with the first
        // chunk, so a change to the version, limits or salt keeps that chunk from opening.
        crypto_secretstream_xchacha20poly1305_push(&state, sealed.data(), &sealedLength, plain.data(),
                                                   (unsigned long long)n, first ? header : nullptr,
                                                   first ? prefixSize : 0, tag);
        first = false;
        if (!put(sealed.data(), qint64(sealedLength)))
            return false;
    } while (position < total);
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(&state, sizeof state);
    errno = 0;
    if (!out.commit()) {
        *error = detail::writeFailure(out, errno, 0);
        return false;
    }
    // The new name is in the folder only once the folder's entries are on the disk too.
    base::flushFolder(QFileInfo(destination).absolutePath());
    return true;
}

// Checks run from the cheapest to the dearest, and the destination is opened only after the
// header, the key and the free space have passed; until then a refusal leaves it untouched. A
// wrong password shows only at the first chunk, when the destination has already been emptied.
bool decryptDataFile(const QString& source, const QString& destination, const QString& password, const Between& between,
                     QString* error, DecryptFailure* failure)
{
    QString dummy;
    if (!error)
        error = &dummy;
    DecryptFailure ignored;
    if (!failure)
        failure = &ignored;
    *failure = DecryptFailure::None;
    auto refuse = [&](DecryptFailure kind, const QString& why) {
        *failure = kind;
        *error = why;
        return false;
    };
    if (!sodiumReady(error))
        return refuse(DecryptFailure::Unreadable, *error);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(DecryptFailure::Unreadable, in.errorString());
    unsigned char header[encrypted::headerSize];
    const qint64 got = readFully(in, reinterpret_cast<char*>(header), sizeof header);
    // A file of 7 bytes is not a backup at all; one of 40 bytes with the right start is a backup
    // that was cut.
    if (got < 8 || QByteArray(reinterpret_cast<const char*>(header), 8) != encrypted::magic())
        return refuse(DecryptFailure::NotEncrypted, QStringLiteral("این فایل، فایل پشتیبان رمزدار دارول نیست."));
    if (got < qint64(sizeof header))
        return refuse(DecryptFailure::Truncated, QStringLiteral("فایل پشتیبان ناقص است."));
    // Comes before the other fields are read, since another version may lay them out differently.
    if (header[8] != encrypted::formatVersion)
        return refuse(
            DecryptFailure::OtherVersion,
            QStringLiteral(
                "این فایل پشتیبان با نسخه‌ی دیگری از دارول ساخته شده و خوانده نمی‌شود."));
    const KeyCost cost{qFromLittleEndian<quint32>(header + 12), qFromLittleEndian<quint32>(header + 16)};
    if (!costAcceptable(cost))
        return refuse(DecryptFailure::Damaged, QStringLiteral("فایل پشتیبان آسیب دیده است."));
    Key key;
    if (!deriveKeyBeside(key, password, header + 20, cost, between))
        return refuse(
            DecryptFailure::Unreadable,
            QStringLiteral("کلید رمز ساخته نشد: حافظه‌ی کافی در دسترس نیست."));
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(&state, header + prefixSize, key.bytes) != 0)
        return refuse(DecryptFailure::Damaged, QStringLiteral("فایل پشتیبان آسیب دیده است."));

    // The records come out as large as they went in: room for them before a byte is written.
    const qint64 chunks = qMax<qint64>(1, (in.size() - encrypted::headerSize + sealedChunk - 1) / sealedChunk);
    // Takes the 60 header bytes and 17 for each chunk off the file size. A database of 100 bytes,
    // if that fits one chunk, makes a file of 177, and 177 - 60 - 17 gives 100 back. A file with
    // nothing after its header would give -17, hence the lower bound of 0.
    const qint64 expected =
        qMax<qint64>(0, in.size() - encrypted::headerSize - chunks * (sealedChunk - encrypted::chunkSize));
    QString noRoom;
    if (!detail::roomFor(destination, expected, &noRoom))
        return refuse(DecryptFailure::WriteFailed, noRoom);
    QFile out(destination);
    // This empties a file already there, and a later failure removes it, so the destination must
    // not be the only copy of anything.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return refuse(DecryptFailure::WriteFailed, out.errorString());
    base::makeOwnerOnly(out);
    // Takes over from refuse once the destination is open, so that a partly written database is
    // not left behind.
    auto fail = [&](DecryptFailure kind, const QString& why) {
        out.close();
        out.remove();
        sodium_memzero(&state, sizeof state);
        return refuse(kind, why);
    };
    qint64 written = 0;

    std::vector<unsigned char> sealed(static_cast<size_t>(sealedChunk));
    std::vector<unsigned char> plain(static_cast<size_t>(encrypted::chunkSize));
    bool first = true;
    for (;;) {
        if (between)
            between();
        const qint64 n = readFully(in, reinterpret_cast<char*>(sealed.data()), sealedChunk);
        if (n < 0)
            return fail(DecryptFailure::Unreadable, in.errorString());
        // The file ended on a chunk border before any final tag came, as when whole chunks were
        // cut off its end.
        if (n == 0)
            return fail(DecryptFailure::Truncated, QStringLiteral("فایل پشتیبان ناقص است."));
        unsigned long long plainLength = 0;
        unsigned char tag = 0;
        // Only bytes that passed this check are written out. The first call must pass the same 36
        // header bytes as encryption did, and the later ones none.
        if (crypto_secretstream_xchacha20poly1305_pull(&state, plain.data(), &plainLength, &tag, sealed.data(),
                                                       (unsigned long long)n, first ? header : nullptr,
                                                       first ? prefixSize : 0)
            != 0) {
            // Before the first chunk opens, a wrong password and a changed byte look alike.
            if (first)
                return fail(DecryptFailure::WrongPasswordOrDamaged,
                            QStringLiteral("رمز فایل پشتیبان نادرست است یا فایل آسیب دیده است."));
            // A short last chunk that does not open was cut or changed: the two look alike.
            return fail(DecryptFailure::Damaged, n < sealedChunk ? QStringLiteral("فایل پشتیبان ناقص یا آسیب دیده است.")
                                                                 : QStringLiteral("فایل پشتیبان آسیب دیده است."));
        }
        first = false;
        const int injected = detail::injectedWriteFault(written);
        errno = 0;
        if (injected != 0
            || out.write(reinterpret_cast<const char*>(plain.data()), qint64(plainLength)) != qint64(plainLength)) {
            const int code = injected != 0 ? injected : errno;
            return fail(DecryptFailure::WriteFailed, detail::writeFailure(out, code, expected - written));
        }
        written += qint64(plainLength);
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            char extra;
            // The final chunk must also be the end of the file: a read that gives anything but 0
            // means bytes were added or the end could not be confirmed.
            if (in.read(&extra, 1) != 0)
                return fail(DecryptFailure::Damaged, QStringLiteral("فایل پشتیبان آسیب دیده است."));
            break;
        }
        // Encryption leaves only the last chunk short and tags it final, so a short one without
        // that tag cannot be the proper end.
        if (n < sealedChunk)
            return fail(DecryptFailure::Truncated, QStringLiteral("فایل پشتیبان ناقص است."));
    }
    sodium_memzero(plain.data(), plain.size());
    QString why;
    // Success is reported only once the bytes are flushed to the disk, so a failure here still
    // removes the file.
    if (!detail::syncToDisk(out, &why))
        return fail(DecryptFailure::WriteFailed, why);
    sodium_memzero(&state, sizeof state);
    out.close();
    return true;
}

} // namespace darvel::datacopy
