#pragma once

#include "datacopy.h"

#include <QByteArray>
#include <QString>

namespace darvel::datacopy {

// A backup file protected by a password: a 60-byte header, then the database as a
// libsodium crypto_secretstream_xchacha20poly1305 stream in 64 KiB chunks.
//
//   0  8  "DARVELEB"                       the format's name
//   8  1  format version (1)
//   9  3  zero
//  12  4  Argon2id operations limit, little-endian
//  16  4  Argon2id memory limit in KiB, little-endian
//  20 16  random salt of the key derivation (crypto_pwhash, Argon2id 1.3)
//  36 24  the stream's header
//
// The first 36 bytes are bound to the first chunk as its additional data, so a changed
// limit, salt or version is found like any changed byte. The last chunk carries the
// stream's final tag: a file cut short, or with bytes after that chunk, is refused.
namespace encrypted {
constexpr int headerSize = 60;
constexpr int formatVersion = 1;
constexpr qint64 chunkSize = 64 * 1024;
QByteArray magic(); // "DARVELEB"
} // namespace encrypted

// What the key derivation costs. Backups are made with the moderate limits (the file
// leaves the clinic on a USB stick); files record their own limits, and a reader accepts
// nothing above the sensitive ones, so a made-up file cannot exhaust the machine.
struct KeyCost {
    quint32 operations;
    quint32 memoryKiB;
    static KeyCost moderate();
    static KeyCost interactive();
};

// True when the file begins with the name of our encrypted format (of any version).
bool isEncryptedBackup(const QString& path);

// Writes the source, encrypted with the password, to the destination. The destination is
// replaced only once the whole file is written and on disk; a failure leaves it as it was.
bool encryptDataFile(const QString& source, const QString& destination, const QString& password, const Between& between,
                     QString* error, const KeyCost& cost = KeyCost::moderate());

enum class DecryptFailure {
    None,
    Unreadable,
    NotEncrypted,
    OtherVersion,
    WrongPasswordOrDamaged,
    Damaged,
    Truncated,
    WriteFailed
};

// Decrypts an encrypted backup into the destination (a new or temporary file). Every chunk
// is authenticated before it is written; on any failure the destination is removed and
// the error says why, in Persian.
bool decryptDataFile(const QString& source, const QString& destination, const QString& password, const Between& between,
                     QString* error, DecryptFailure* failure = nullptr);

} // namespace darvel::datacopy
