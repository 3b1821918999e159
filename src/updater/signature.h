#pragma once

#include <QByteArray>
#include <QString>

namespace darvel::updater {

// Checks a detached Ed25519 signature of a whole file against the maker's public key
// (hex). The file is mapped, not read into memory. False with a reason otherwise.
bool verifyFileSignature(const QString& path, const QByteArray& signature, const QString& publicKeyHex, QString* why);

} // namespace darvel::updater
