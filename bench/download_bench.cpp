// The updater's download of a large setup program against curl from the same local server,
// over plain HTTP and over TLS, alternating, with the longest time the window would not
// have answered meanwhile, and memory use:
//   download_bench [MB] [rounds]
// Two figures: until the last byte is in the file, beside curl; and until its SHA-512 hash
// is known too, so that only the signature's check is left, beside curl followed by
// sha512sum, the same job done with the standard tools.
#include "filedownloader.h"
#include "filehash.h"
#include "signature.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString certificateFile = QStringLiteral(DARVEL_SOURCE_DIR "/tests/core/http/data/tls.crt");
const QString keyFile = QStringLiteral(DARVEL_SOURCE_DIR "/tests/core/http/data/tls.key");

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString loadAverage()
{
    return QString::fromLatin1(readAll(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

// Serves one file to every request, reading it as it goes; over TLS
// with the test certificate when asked.
class FileServer final : public QObject {
public:
    FileServer(QString path, bool tls) : m_path(std::move(path)), m_tls(tls) {}
    quint16 start()
    {
        if (m_tls) {
            auto* server = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(readAll(certificateFile)));
            conf.setPrivateKey(QSslKey(readAll(keyFile), QSsl::Rsa));
            server->setSslConfiguration(conf);
            m_server = server;
            connect(server, &QTcpServer::pendingConnectionAvailable, this, &FileServer::accept);
        } else {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &FileServer::accept);
        }
        m_server->listen(QHostAddress::LocalHost);
        return m_server->serverPort();
    }

private:
    void accept()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection())
            serve(s);
    }
    void serve(QTcpSocket* s)
    {
        auto file = std::make_shared<QFile>(m_path);
        file->open(QIODevice::ReadOnly);
        auto request = std::make_shared<QByteArray>();
        auto pump = [s, file] {
            while (s->bytesToWrite() < 4 << 20 && !file->atEnd())
                s->write(file->read(1 << 20));
            if (file->atEnd() && s->bytesToWrite() == 0)
                s->disconnectFromHost();
        };
        connect(s, &QTcpSocket::readyRead, s, [s, file, request, pump] {
            *request += s->readAll();
            if (!request->contains("\r\n\r\n") || s->property("answered").toBool())
                return;
            s->setProperty("answered", true);
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file->size()) + "\r\n\r\n");
            pump();
        });
        // A TLS socket reports the encrypted bytes it has written.
        auto written = [s, pump] {
            if (s->property("answered").toBool())
                pump();
        };
        if (auto* tls = qobject_cast<QSslSocket*>(s))
            connect(tls, &QSslSocket::encryptedBytesWritten, s, written);
        else
            connect(s, &QTcpSocket::bytesWritten, s, written);
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    QString m_path;
    bool m_tls = false;
    QTcpServer* m_server = nullptr;
};

bool makeFile(const QString& path, qint64 megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 131 + i / 7);
    for (qint64 i = 0; i < megabytes; ++i)
        if (f.write(block) != block.size())
            return false;
    return true;
}

// Runs a program to its end, its output discarded; false unless it succeeded.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The updater's way: the download, and the file's hash.
struct Ours {
    double downloadSeconds = 0; // until the last byte is in the file
    double seconds = 0;         // until its hash is known too
    double longestStallMs = 0;  // the longest gap between two runs of the window's events
    bool ok = false;
};

Ours downloadAsTheUpdaterDoes(darvel::download::FileDownloader& downloader, const QString& url,
                              const QString& destination, QString* failure)
{
    Ours result;
    QElapsedTimer gap;
    QTimer ticker;
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (gap.isValid())
            result.longestStallMs = std::max(result.longestStallMs, gap.nsecsElapsed() / 1e6);
        gap.start();
    });
    ticker.start();
    QElapsedTimer t;
    t.start();
    darvel::download::FileHash digest(destination);
    downloader.setDigest(&digest);
    result.ok = downloader.DownloadFile(url, destination);
    downloader.setDigest(nullptr);
    result.downloadSeconds = t.nsecsElapsed() / 1e9;
    const std::optional<QByteArray> hash = digest.result({}, [] { QCoreApplication::processEvents(); });
    result.seconds = t.nsecsElapsed() / 1e9;
    result.longestStallMs = std::max(result.longestStallMs, gap.nsecsElapsed() / 1e6);
    // The hash is the file's, as the signature's check will take it.
    QString why;
    result.ok = result.ok && hash && hash == darvel::download::fileHash(destination, &why);
    Q_UNUSED(failure);
    return result;
}

} // namespace

// The servers run in a process of their own, so that the memory and the processor time
// measured here are the updater's alone: download_bench --serve FILE prints its two ports.
int serve(const QString& file)
{
    FileServer plainServer(file, false), tlsServer(file, true);
    const quint16 plainPort = plainServer.start(), tlsPort = tlsServer.start();
    std::printf("%u %u\n", plainPort, tlsPort);
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLocal8Bit(argv[2]));
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 7;
    const QString loadBefore = loadAverage();
    QTemporaryDir dir;
    const QString large = dir.filePath("setup-Darvel.exe");
    if (!makeFile(large, megabytes)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.addCaCertificate(QSslCertificate(readAll(certificateFile)));
    QSslConfiguration::setDefaultConfiguration(trust);

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), large});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const QList<QByteArray> ports = server.readLine().trimmed().split(' ');
    const quint16 plainPort = quint16(ports.value(0).toUInt()), tlsPort = quint16(ports.value(1).toUInt());

    darvel::download::FileDownloader downloader;
    QString failure;
    QObject::connect(&downloader, &darvel::download::FileDownloader::DownloadErrors,
                     [&](const QString& e) { failure = e; });
    const long before = peakKilobytes();
    const QString out = dir.filePath("ours.out"), curlOut = dir.filePath("curl.out");

    std::printf("%lld MB from 127.0.0.1, %d rounds alternating with curl, medians; load average %s before\n", megabytes,
                rounds, qPrintable(loadBefore));
    for (const bool tls : {false, true}) {
        const QString url = QStringLiteral("%1://127.0.0.1:%2/setup-Darvel.exe")
                                .arg(tls ? QStringLiteral("https") : QStringLiteral("http"))
                                .arg(tls ? tlsPort : plainPort);
        QStringList curlArguments{"-s", "-o", curlOut, url};
        if (tls)
            curlArguments << "--cacert" << certificateFile;
        std::vector<double> oursRuns, downloadRuns, curlRuns, hashRuns, stalls;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            if (!run("curl", curlArguments)) {
                std::fprintf(stderr, "curl failed on %s\n", qPrintable(url));
                return 1;
            }
            curlRuns.push_back(t.nsecsElapsed() / 1e9);
            // The same job with the standard tools: the download, then its hash.
            t.restart();
            if (!run("sha512sum", {curlOut})) {
                std::fprintf(stderr, "sha512sum failed\n");
                return 1;
            }
            hashRuns.push_back(t.nsecsElapsed() / 1e9);
            QFile::remove(curlOut);
            const Ours ours = downloadAsTheUpdaterDoes(downloader, url, out, &failure);
            if (!ours.ok) {
                std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
                return 1;
            }
            oursRuns.push_back(ours.seconds);
            downloadRuns.push_back(ours.downloadSeconds);
            stalls.push_back(ours.longestStallMs);
            QFile::remove(out);
        }
        const double ours = median(oursRuns), download = median(downloadRuns), curl = median(curlRuns);
        const double hash = median(hashRuns);
        const double mb = double(megabytes);
        std::printf("%s: curl %.2f s (%.0f MB/s), then sha512sum %.2f s; updater %.2f s to the last byte "
                    "(%.2f x curl's throughput), %.2f s until its hash is known too (%.2f x curl + sha512sum); "
                    "the window's longest wait for its events: median %.0f ms, worst %.0f ms\n",
                    tls ? "TLS " : "HTTP", curl, mb / curl, hash, download, curl / download, ours, (curl + hash) / ours,
                    median(stalls), *std::max_element(stalls.begin(), stalls.end()));
        std::fflush(stdout);
    }
    server.kill();
    server.waitForFinished();
    std::printf("peak memory: %ld KB before the downloads, %ld KB after them\n", before, peakKilobytes());
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
