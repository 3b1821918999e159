// The maker's release step for the updater:
//   darvel-sign keygen SECRET-KEY-FILE   writes a new secret key, prints the public key for darvel.ini
//   darvel-sign sign SECRET-KEY-FILE VERSION FILE   writes FILE.sig: the release's version and the
//                                                   signature over it and the file, which the updater checks
#include "signature.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace darvel::download;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString why;
    if (args.size() == 3 && args[1] == QLatin1String("keygen")) {
        QString publicKey;
        QByteArray secret;
        QFile out(args[2]);
        if (out.exists() || !darvel::download::makeSigningKeys(&publicKey, &secret)
            || !out.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write a new key to %s (it must not exist yet)\n", qPrintable(args[2]));
            return 1;
        }
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(secret);
        std::printf("[update]\npublicKey=%s\n", qPrintable(publicKey));
        return 0;
    }
    if (args.size() == 5 && args[1] == QLatin1String("sign")) {
        QFile key(args[2]);
        darvel::download::ReleaseSignature signature;
        if (!key.open(QIODevice::ReadOnly)
            || !darvel::download::signRelease(args[4], args[3], key.readAll(), &signature, &why)) {
            std::fprintf(stderr, "cannot sign %s: %s\n", qPrintable(args[4]), qPrintable(why));
            return 1;
        }
        QFile out(args[4] + QStringLiteral(".sig"));
        const QByteArray text = darvel::download::releaseSignatureText(signature);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: darvel-sign keygen SECRET-KEY-FILE | darvel-sign sign SECRET-KEY-FILE VERSION FILE\n");
    return 2;
}
