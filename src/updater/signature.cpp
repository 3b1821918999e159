/*
 * Makes signing keys, signs whole files and checks those signatures, using libsodium's detached
 * signatures. The public key travels as hex and is decoded again for checking, while the secret
 * key and the signature stay raw bytes. Each function starts the library before using it and
 * reports failure by returning false.
 */
#include "signature.h"

#include <QFile>

#include <sodium.h>

namespace darvel::updater {

bool verifyFileSignature(const QString& path, const QByteArray& signature, const QString& publicKeyHex, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    // sodium_init gives 1 when the library is already started, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) {
        *why = QStringLiteral("The signature library could not be started.");
        return false;
    }
    // fromHex skips characters that are not hex digits, so a damaged key shows up as a wrong
    // length: 64 digits must give 32 bytes. The library gets a bare pointer and would read past a
    // shorter key.
    const QByteArray key = QByteArray::fromHex(publicKeyHex.toLatin1());
    if (key.size() != crypto_sign_PUBLICKEYBYTES) {
        *why = QStringLiteral("The maker's public key in darvel.ini is not a valid key.");
        return false;
    }
    if (signature.size() != crypto_sign_BYTES) {
        *why = QStringLiteral("The signature of the downloaded file is missing or damaged.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The downloaded file cannot be read: ") + file.errorString();
        return false;
    }
    const qint64 size = file.size();
    // An empty file cannot be mapped, so a null pointer means failure only when the size is above
    // zero; the check then gets the address of a dummy byte with length 0.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    static const uchar empty = 0;
    if (size > 0 && !data) {
        *why = QStringLiteral("The downloaded file cannot be read: ") + file.errorString();
        return false;
    }
    const int verdict = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                                    size > 0 ? data : &empty, quint64(size),
                                                    reinterpret_cast<const unsigned char*>(key.constData()));
    if (data)
        file.unmap(const_cast<uchar*>(data));
    // Nothing is deleted here, so the wording holds only for a caller that removes the file.
    if (verdict != 0) {
        *why =
            QStringLiteral("The downloaded file does not carry the maker's signature; it was deleted and not started.");
        return false;
    }
    return true;
}

bool makeSigningKeys(QString* publicKeyHex, QByteArray* secretKey)
{
    if (sodium_init() < 0)
        return false;
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0);
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
    *publicKeyHex = QString::fromLatin1(pk.toHex());
    return true;
}

bool signFile(const QString& path, const QByteArray& secretKey, QByteArray* signature, QString* why)
{
    // Unlike in verifyFileSignature, the reason pointer must not be null here.
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        *why = QStringLiteral("not a secret key");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    static const uchar empty = 0;
    // The mapping is released when the QFile goes out of scope, after the signature is made.
    const uchar* data = size > 0 ? file.map(0, size) : &empty;
    if (!data) {
        *why = file.errorString();
        return false;
    }
    signature->resize(crypto_sign_BYTES);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature->data()), nullptr, data, quint64(size),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return true;
}

} // namespace darvel::updater
