#pragma once

#include <QByteArray>
#include <QString>

namespace darvel::updater {

// Checks a detached Ed25519 signature of a whole file against the maker's public key
// (hex). The file is mapped, not read into memory. False with a reason otherwise.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QString& publicKeyHex, QString* why);

// For the maker's release step: a new key pair (public key hex, secret key raw bytes),
// and the detached signature of a whole file with the secret key.
bool makeSigningKeys(QString* publicKeyHex, QByteArray* secretKey);
bool signFile(const QString& path, const QByteArray& secretKey, QByteArray* signature, QString* why);

} // namespace darvel::updater
