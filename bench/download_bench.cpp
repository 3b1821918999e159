// Download throughput against curl from the same local server, and memory use:
// download_bench [MB]
#include "filedownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

#include <cstdio>
#include <memory>

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Serves one file to every request, from its own thread, reading it as it goes.
class FileServer final : public QObject {
public:
    explicit FileServer(QString path) : m_path(std::move(path)) {}
    quint16 start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server->nextPendingConnection())
                serve(s);
        });
        return m_server->serverPort();
    }

private:
    void serve(QTcpSocket* s)
    {
        auto file = std::make_shared<QFile>(m_path);
        file->open(QIODevice::ReadOnly);
        auto request = std::make_shared<QByteArray>();
        auto pump = [s, file] {
            while (s->bytesToWrite() < 1 << 20 && !file->atEnd())
                s->write(file->read(256 * 1024));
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
        connect(s, &QTcpSocket::bytesWritten, s, [s, pump] {
            if (s->property("answered").toBool())
                pump();
        });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    QString m_path;
    QTcpServer* m_server = nullptr;
};

bool makeFile(const QString& path, qint64 megabytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, 'd');
    for (qint64 i = 0; i < megabytes; ++i)
        if (f.write(block) != block.size())
            return false;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const QString small = dir.filePath("small.bin"), large = dir.filePath("large.bin");
    if (!makeFile(small, 10) || !makeFile(large, megabytes)) {
        std::fprintf(stderr, "cannot write test files\n");
        return 1;
    }
    QThread thread;
    FileServer smallServer(small), largeServer(large);
    smallServer.moveToThread(&thread);
    largeServer.moveToThread(&thread);
    thread.start();
    quint16 smallPort = 0, largePort = 0;
    QMetaObject::invokeMethod(
        &smallServer, [&] { smallPort = smallServer.start(); }, Qt::BlockingQueuedConnection);
    QMetaObject::invokeMethod(
        &largeServer, [&] { largePort = largeServer.start(); }, Qt::BlockingQueuedConnection);
    const QString smallUrl = QStringLiteral("http://127.0.0.1:%1/small.bin").arg(smallPort);
    const QString largeUrl = QStringLiteral("http://127.0.0.1:%1/setup-Darvel.exe").arg(largePort);

    darvel::download::FileDownloader downloader;
    QString failure;
    QObject::connect(&downloader, &darvel::download::FileDownloader::DownloadErrors,
                     [&](const QString& e) { failure = e; });
    downloader.DownloadFile(smallUrl, dir.filePath("small.out"));
    const long afterSmall = peakKilobytes();

    // Alternating, five rounds each; the median counts.
    std::vector<double> oursRuns, curlRuns;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        if (QProcess::execute("curl", {"-s", "-o", dir.filePath("curl.out"), largeUrl}) != 0) {
            std::fprintf(stderr, "curl failed\n");
            return 1;
        }
        curlRuns.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        if (!downloader.DownloadFile(largeUrl, dir.filePath("ours.out"))) {
            std::fprintf(stderr, "download failed: %s\n", qPrintable(failure));
            return 1;
        }
        oursRuns.push_back(t.nsecsElapsed() / 1e9);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double ours = median(oursRuns), curl = median(curlRuns);
    const long afterLarge = peakKilobytes();
    thread.quit();
    thread.wait();
    const double mb = double(megabytes);
    std::printf(
        "download of %lld MB from 127.0.0.1 (1024-byte parts, a progress event after each): %.2f s, %.0f MB/s\n",
        megabytes, ours, mb / ours);
    std::printf("curl from the same server: %.2f s, %.0f MB/s\n", curl, mb / curl);
    std::printf("throughput ratio to curl (median of 5, alternating): %.2f\n", curl / ours);
    std::printf("peak memory: %ld KB after a 10 MB download, %ld KB after the %lld MB downloads\n", afterSmall,
                afterLarge, megabytes);
    return 0;
}
