#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace darvel::download {

// The signature file published beside a release ("setup-Darvel.exe.sig"), three lines:
//   darvel-release-signature 1
//   version 2.4
//   signature <128 hex digits>
// The Ed25519 signature covers a domain-separated message: the context text
// "Darvel setup release v1", a zero byte, the version text, a zero byte, and the 64-byte
// SHA-512 hash of the whole file. A signature thus binds the file to its version: an older
// release keeps its own older version and cannot be passed off as a newer one.
struct ReleaseSignature {
    QString version;
    QByteArray signature; // 64 bytes
};
std::optional<ReleaseSignature> parseReleaseSignature(const QByteArray& text, QString* why);
QByteArray releaseSignatureText(const ReleaseSignature& signature);
// The message that is signed, from the version and the file's SHA-512 hash.
QByteArray releaseMessage(const QString& version, const QByteArray& fileHash);
// The SHA-512 hash of a whole file, read in parts.
std::optional<QByteArray> fileHash(const QString& path, QString* why);

// Checks that a file of this SHA-512 hash carries the maker's signature for that version
// (publicKeyHex: the maker's Ed25519 public key, hex). False with a reason, in Persian, otherwise.
bool verifyReleaseHash(const QByteArray& fileHash, const ReleaseSignature& signature, const QString& publicKeyHex,
                       QString* why);
// The same for a file on disk, hashed whole.
bool verifyRelease(const QString& path, const ReleaseSignature& signature, const QString& publicKeyHex, QString* why);

// For the maker's release step: a new key pair (public key hex, secret key raw bytes),
// and the signature of a release file for its version.
bool makeSigningKeys(QString* publicKeyHex, QByteArray* secretKey);
bool signRelease(const QString& path, const QString& version, const QByteArray& secretKey, ReleaseSignature* signature,
                 QString* why);
// A version text as releases are numbered: digits, one point, digits ("2.4").
bool isReleaseVersion(const QString& version);

} // namespace darvel::download
