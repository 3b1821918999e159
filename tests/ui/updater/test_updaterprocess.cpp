// The updater as separate processes, started the way its program starts: two of them one
// after the other, as after two starts of Darvel, and one killed in the middle of a download.
#include "progress.h"
#include "signature.h"
#include "singleupdater.h"
#include "ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <csignal>

using namespace darvel;

namespace {

// The same length, so that the second body overwrites the first one whole.
const QByteArray signedSetup = "#!/bin/sh\necho signed > \"$RACE_MARKER\"\nexit 0\n";
const QByteArray unsignedSetup = "#!/bin/sh\necho UNSIGN > \"$RACE_MARKER\"\nexit 0\n";

QByteArray answer(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray signedRelease(const QByteArray& body, const QByteArray& sk)
{
    QByteArray hash(crypto_hash_sha512_BYTES, 0);
    crypto_hash_sha512(reinterpret_cast<unsigned char*>(hash.data()),
                       reinterpret_cast<const unsigned char*>(body.constData()), quint64(body.size()));
    const QByteArray message = download::releaseMessage("2.4", hash);
    QByteArray sig(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                         reinterpret_cast<const unsigned char*>(sk.constData()));
    return download::releaseSignatureText({"2.4", sig});
}

// The update host: the first request for the setup program gets its head at once and its
// (unsigned) body only on release(); every later one gets the signed program whole.
class HoldingServer final : public QObject {
public:
    HoldingServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->property("request").toByteArray() + s->readAll();
                    s->setProperty("request", request);
                    if (!request.contains("\r\n\r\n") || s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    const QByteArray path = request.split(' ').value(1);
                    requests << path;
                    serve(s, path);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int count(const QByteArray& path) const { return int(requests.count(path)); }
    bool holding() const { return !m_held.isNull(); }
    // The held answer's body, then the end of the connection.
    void release()
    {
        if (!m_held)
            return;
        m_held->write(unsignedSetup);
        m_held->flush();
        m_held->disconnectFromHost();
    }
    // Only part of the held body, the connection left open.
    void trickle(const QByteArray& bytes)
    {
        if (m_held)
            m_held->write(bytes);
    }

    QByteArray signature;
    QList<QByteArray> requests;

private:
    void serve(QTcpSocket* s, const QByteArray& path)
    {
        QByteArray bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        if (path == "/Soft/Darvel/setup-Darvel.exe") {
            if (count(path) == 1) {
                s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(unsignedSetup.size()) + "\r\n\r\n");
                m_held = s;
                return;
            }
            bytes = answer(signedSetup);
        } else if (path == "/Soft/Darvel/setup-Darvel.exe.sig") {
            bytes = answer(signature);
        } else if (path == "/Soft/Darvel/LastVersion.txt") {
            bytes = answer("2.4\n");
        }
        s->write(bytes);
        s->flush();
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_held;
};

// One updater as its program starts it, in a child process. UPDATER_CHILD=download presses
// its download button, every box logged to standard output instead of waiting for a person,
// and runs the setup program for real once the parent has created the file "go" in the
// data folder; UPDATER_CHILD=start only starts and ends.
int runChild()
{
    static int argc = 1;
    static char name[] = "Darvelshupdate";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    shell::testing::setScripted(true);
    shell::testing::setRecording(true);
    shell::testing::setNoticeDelayFactor(0.02);
    const QString data = qEnvironmentVariable("DARVEL_DATA");
    QDir::setCurrent(data);
    shell::testing::setProgramStarter([data](const QString& program, const QString&) {
        for (int waited = 0; !QFile::exists(QDir(data).filePath("go")) && waited < 30000; waited += 20)
            QTest::qWait(20);
        return QProcess::execute(program, {}) == 0;
    });
    auto report = [] {
        for (const shell::testing::Shown& s : shell::testing::shown())
            std::printf("%s: %s\n", qPrintable(s.kind), qPrintable(s.text.simplified()));
        std::fflush(stdout);
    };
    download::SingleUpdater single;
    int code = 0;
    updater::Progress* w = updater::startUpdater(&single, &code);
    if (w && qEnvironmentVariable("UPDATER_CHILD") == QLatin1String("download"))
        w->findChild<QPushButton*>("cmdUpdate")->click();
    report();
    return code;
}

struct Keys {
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0), sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    Keys()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
};

QString dataFolder(const QTemporaryDir& root, const QString& name, const HoldingServer& server, const Keys& keys)
{
    const QString path = root.filePath(name);
    QDir().mkpath(path);
    QFile ini(QDir(path).filePath("darvel.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[update]\nhost=" + server.host().toLatin1() + "\npublicKey=" + keys.pk.toHex() + "\n");
    return path;
}

void startChild(QProcess& p, const QString& mode, const QString& data, const QString& marker)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DARVEL_DATA", data);
    env.insert("RACE_MARKER", marker);
    env.insert("UPDATER_CHILD", mode);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(p.waitForStarted());
}

QStringList leftovers(const QString& data)
{
    return QDir(QDir(data).filePath("Update")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

class TestUpdaterProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // The first updater's answer is held back after its head until the second has
    // downloaded and checked the signed program and waits to start it; then the first one's
    // unsigned bytes arrive. "one data folder": a second start of Darvel and a second check;
    // "two data folders": two updaters that share no lock.
    void aSecondUpdaterNeverStartsItsBytes_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("one data folder") << true;
        QTest::newRow("two data folders") << false;
    }
    void aSecondUpdaterNeverStartsItsBytes()
    {
        QFETCH(bool, shared);
        const Keys keys;
        HoldingServer server;
        server.signature = signedRelease(signedSetup, keys.sk);
        QTemporaryDir root;
        const QString marker = root.filePath("marker");
        const QString firstData = dataFolder(root, "first", server, keys);
        const QString secondData = shared ? firstData : dataFolder(root, "second", server, keys);

        QProcess first, second;
        startChild(first, "download", firstData, marker);
        QTRY_VERIFY_WITH_TIMEOUT(server.holding(), 20000);
        QTest::qWait(300); // its file is open by now
        startChild(second, "download", secondData, marker);
        QTRY_VERIFY_WITH_TIMEOUT(
            second.state() == QProcess::NotRunning || server.count("/Soft/Darvel/LastVersion.txt") > 0, 30000);
        QTest::qWait(300);
        server.release();
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 30000);
        for (const QString& data : {firstData, secondData}) {
            QFile go(QDir(data).filePath("go"));
            QVERIFY(go.open(QIODevice::WriteOnly));
        }
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        const QString firstOut = QString::fromUtf8(first.readAllStandardOutput());
        const QString secondOut = QString::fromUtf8(second.readAllStandardOutput());
        QFile ran(marker);
        const QByteArray what = ran.open(QIODevice::ReadOnly) ? ran.readAll().trimmed() : QByteArray("nothing");
        qInfo().noquote() << "first:" << firstOut.trimmed() << "| second:" << secondOut.trimmed() << "| ran:" << what;

        QVERIFY2(what != "UNSIGN", "the unsigned bytes were started");
        // The first one's bytes fail the signature wherever they went.
        QVERIFY2(firstOut.contains("امضای سازنده را ندارد"), qPrintable(firstOut));
        QVERIFY(!firstOut.contains("دانلود فايل با موفقيت"));
        if (shared) {
            // One updater at a time: the second one asks nothing of the server.
            QCOMPARE(second.exitCode(), 0);
            QVERIFY2(secondOut.contains("هم‌اکنون باز است"), qPrintable(secondOut));
            QCOMPARE(server.count("/Soft/Darvel/setup-Darvel.exe"), 1);
            QCOMPARE(what, QByteArray("nothing"));
        } else {
            QVERIFY2(secondOut.contains("دانلود فايل با موفقيت"), qPrintable(secondOut));
            QCOMPARE(what, QByteArray("signed"));
        }
    }

    // An updater killed in the middle of a download leaves its partial file; the next start
    // takes over the dead one's lock and removes it.
    void aKilledDownloadIsRemovedAtTheNextStart()
    {
        const Keys keys;
        HoldingServer server;
        QTemporaryDir root;
        const QString data = dataFolder(root, "data", server, keys);
        QProcess killed;
        startChild(killed, "download", data, root.filePath("marker"));
        QTRY_VERIFY_WITH_TIMEOUT(server.holding(), 20000);
        server.trickle(unsignedSetup.left(10));
        QTRY_COMPARE_WITH_TIMEOUT(leftovers(data).size(), 1, 10000);
        const QString partial = QDir(data).filePath("Update/" + leftovers(data).first() + "/setup-Darvel.exe");
        QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(partial).size(), qint64(10), 10000);
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(partial));
        QVERIFY(QFile::exists(QDir(data).filePath(download::SingleUpdater::lockFileName())));

        QProcess next;
        startChild(next, "start", data, root.filePath("marker"));
        QVERIFY(next.waitForFinished(20000));
        QCOMPARE(next.exitCode(), 0);
        QVERIFY2(!next.readAllStandardOutput().contains("notice"), "the dead updater's lock was not taken over");
        QVERIFY(leftovers(data).isEmpty());
    }
};

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsSet("UPDATER_CHILD"))
        return runChild();
    QApplication app(argc, argv);
    TestUpdaterProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_updaterprocess.moc"
