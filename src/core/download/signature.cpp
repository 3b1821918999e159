/*
 * Reads, writes, makes and checks the Ed25519 signature that ties a release file to its version.
 * For a check, parseReleaseSignature() turns the signature text into a version and raw bytes,
 * verifyRelease() hashes the file, and verifyReleaseHash() rebuilds the signed message and tests
 * it against the public key. signRelease() builds its message through the same releaseMessage(),
 * so any change there invalidates the signatures already made. The functions share no mutable
 * state.
 */
#include "signature.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <sodium.h>

namespace darvel::download {

namespace {
const QByteArray firstLine = QByteArrayLiteral("darvel-release-signature 1");

QString damaged()
{
    return QStringLiteral("امضای فایل دانلودشده نیامد یا آسیب دیده است؛ فایل پاک شد و اجرا نشد.");
}
} // namespace

bool isReleaseVersion(const QString& version)
{
    // One to four digits on each side of a single point: "2.4" and "12.0345" match, "2.4.1" and
    // "v2.4" do not.
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,4}\\.[0-9]{1,4}$"));
    return form.match(version).hasMatch();
}

std::optional<ReleaseSignature> parseReleaseSignature(const QByteArray& text, QString* why)
{
    // Trimming the whole text first drops the final newline, which would otherwise give a fourth,
    // empty line; trimming each line then removes the carriage return of CRLF text.
    QList<QByteArray> lines = text.trimmed().split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    if (lines.size() != 3 || lines[0] != firstLine || !lines[1].startsWith("version ")
        || !lines[2].startsWith("signature ")) {
        *why = damaged();
        return std::nullopt;
    }
    ReleaseSignature s;
    // 8 is the length of "version " and, below, 10 that of "signature ", both prefixes checked
    // above.
    s.version = QString::fromLatin1(lines[1].mid(8).trimmed());
    const QByteArray hex = lines[2].mid(10).trimmed();
    s.signature = QByteArray::fromHex(hex);
    // fromHex() skips characters that are not hex digits, so the text and the decoded bytes are
    // both measured: 126 digits and two other characters are 128 long but decode to 63 bytes, and
    // are refused.
    if (!isReleaseVersion(s.version) || hex.size() != 2 * crypto_sign_BYTES
        || s.signature.size() != crypto_sign_BYTES) {
        *why = damaged();
        return std::nullopt;
    }
    return s;
}

QByteArray releaseSignatureText(const ReleaseSignature& signature)
{
    return firstLine + "\nversion " + signature.version.toLatin1() + "\nsignature " + signature.signature.toHex()
           + "\n";
}

QByteArray releaseMessage(const QString& version, const QByteArray& fileHash)
{
    // The zero bytes are added as single characters, because a "\0" string literal would append
    // nothing. For version "2.4" the message is 23 + 1 + 3 + 1 + 64 = 92 bytes long.
    return QByteArrayLiteral("Darvel setup release v1") + '\0' + version.toLatin1() + '\0' + fileHash;
}

std::optional<QByteArray> fileHash(const QString& path, QString* why)
{
    // sodium_init() returns 1 when the library is already set up, so only a negative value is a
    // failure and repeated calls do no harm.
    if (sodium_init() < 0) {
        *why = QStringLiteral("The signature library could not be started.");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("The downloaded file cannot be read: ") + file.errorString();
        return std::nullopt;
    }
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    QByteArray part(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(part.data(), part.size());
        // A negative count is a read error and 0 is the end of the file; taking the error for the
        // end would yield the hash of a truncated file.
        if (got < 0) {
            *why = QStringLiteral("The downloaded file cannot be read: ") + file.errorString();
            return std::nullopt;
        }
        if (got == 0)
            break;
        crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(part.constData()), quint64(got));
    }
    QByteArray hash(crypto_hash_sha512_BYTES, 0);
    crypto_hash_sha512_final(&state, reinterpret_cast<unsigned char*>(hash.data()));
    return hash;
}

bool verifyReleaseHash(const QByteArray& fileHash, const ReleaseSignature& signature, const QString& publicKeyHex,
                       QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    if (sodium_init() < 0) {
        *why = QStringLiteral(
            "کتابخانه‌ی امضا آغاز به کار نکرد؛ فایل دانلودشده اجرا نشد.");
        return false;
    }
    const QByteArray key = QByteArray::fromHex(publicKeyHex.toLatin1());
    if (key.size() != crypto_sign_PUBLICKEYBYTES) {
        *why = QStringLiteral("کلید سازنده در \u2066darvel.ini\u2069 کلید درستی نیست؛ فایل دانلودشده اجرا نشد.");
        return false;
    }
    // The library takes bare pointers and reads fixed lengths from them, so shorter arrays would
    // be read past their end.
    if (signature.signature.size() != crypto_sign_BYTES || fileHash.size() != crypto_hash_sha512_BYTES) {
        *why = damaged();
        return false;
    }
    // The version comes from the signature itself, so an altered version line gives another
    // message and the check below fails.
    const QByteArray message = releaseMessage(signature.version, fileHash);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.signature.constData()),
                                    reinterpret_cast<const unsigned char*>(message.constData()),
                                    quint64(message.size()), reinterpret_cast<const unsigned char*>(key.constData()))
        != 0) {
        *why = QStringLiteral("فایل دانلودشده امضای سازنده را ندارد؛ فایل پاک شد و اجرا نشد.");
        return false;
    }
    return true;
}

bool verifyRelease(const QString& path, const ReleaseSignature& signature, const QString& publicKeyHex, QString* why)
{
    QString dummy;
    if (!why)
        why = &dummy;
    const std::optional<QByteArray> hash = fileHash(path, why);
    // When hashing fails, the reason fileHash() stored in why is kept and the signature is not
    // checked.
    return hash && verifyReleaseHash(*hash, signature, publicKeyHex, why);
}

bool makeSigningKeys(QString* publicKeyHex, QByteArray* secretKey)
{
    if (sodium_init() < 0)
        return false;
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, 0);
    // The library writes the whole key through the pointer, so the array needs its full size
    // beforehand.
    secretKey->resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()),
                        reinterpret_cast<unsigned char*>(secretKey->data()));
    *publicKeyHex = QString::fromLatin1(pk.toHex());
    return true;
}

bool signRelease(const QString& path, const QString& version, const QByteArray& secretKey, ReleaseSignature* signature,
                 QString* why)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        *why = QStringLiteral("not a secret key");
        return false;
    }
    // parseReleaseSignature() demands the same form, so a signature for any other version text
    // could not be read back.
    if (!isReleaseVersion(version)) {
        *why = QStringLiteral("the version must be written as major.minor, e.g. 2.4");
        return false;
    }
    const std::optional<QByteArray> hash = fileHash(path, why);
    if (!hash)
        return false;
    const QByteArray message = releaseMessage(version, *hash);
    // The output is filled only after every check has passed; a failed call leaves the caller's
    // signature as it was.
    signature->version = version;
    signature->signature.resize(crypto_sign_BYTES);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature->signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return true;
}

} // namespace darvel::download
