/*
 * Tests the updater window against a local server, with real libsodium signatures and message
 * boxes and program starts recorded by shell::testing. The download tests write a settings file
 * naming the server and a fresh public key, register answers, then click the button of a new
 * window. That click returns only when the download has ended, so the checks follow without
 * waiting. They compare the messages, started programs, exit count and folder contents with what
 * the row expects.
 */
#include "fixture.h"
#include "progress.h"
#include "rawserver.h"
#include "ui.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <sodium.h>

using namespace darvel;

namespace {

// Each object generates its own random pair, so a second Keys yields signatures that the first
// one's public key rejects.
struct Keys {
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0), sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    Keys()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    QByteArray sign(const QByteArray& message) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        // The length output may be null because a detached signature always fills
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

// Repeatable content without a random source: each byte is i * 7 cut to eight bits, so index 37
// gives 259, stored as 3.
QByteArray setupBody()
{
    QByteArray b(5000, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 7);
    return b;
}

// The marker keeps a file that can't be opened distinct from an empty one, and shows up in the
// failure output.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// A data folder whose darvel.ini points the updater at the local server and the key.
void configure(const DataFolderFixture& f, const RawServer& server, const Keys& keys)
{
    // The file is flushed and closed when this object goes out of scope, so the settings are on
    // disk before the caller creates its window.
    QFile ini(f.file("darvel.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[update]\nhost=" + server.host().toLatin1() + "\npublicKey=" + keys.pk.toHex() + "\n");
}

} // namespace

class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    // sodium_init returns 1 if the library was already initialised and -1 on failure, hence the
    // comparison with zero.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    // Runs after every test function and data row, even when a failed check returned early; the
    // tests don't delete their windows themselves.
    void cleanup() { closeAllWindows(); }

    void window()
    {
        DataFolderFixture f(false);
        auto* w = new updater::Progress;
        w->show();
        QCOMPARE(w->windowTitle(), QString("Downloading File ... "));
        QCOMPARE(w->address(), QString("https://www.darvelsoft.ir/Soft/Darvel/setup-Darvel.exe"));
        QCOMPARE(w->GetFileName(w->address()), QString("setup-Darvel.exe"));
        // At 96 dpi these are 165 and 108 pixels, as an inch has 1440 twips.
        QCOMPARE(w->pos(), QPoint(shell::twips(2475), shell::twips(1620)));
        QCOMPARE(w->findChild<QPushButton*>("cmdUpdate")->text(), QString("دانلود"));
        QCOMPARE(w->findChild<QLabel*>("Label3")->text(), QString("Darvel"));
        QVERIFY(!w->findChild<QWidget*>("Text")->isVisible());
        QCOMPARE(w->findChild<QLabel*>("Label4")->text(), QString("0"));
        w->findChild<QProgressBar*>("ProgressBar")->setValue(37);
        // The label may lag behind the bar, so this polls for up to 1.5 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(w->findChild<QLabel*>("Label4")->text(), QString("37"), 1500);
        w->findChild<QPushButton*>("Command1")->click();
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    // Qt Test pairs this with download() by name and runs that once per row; kind selects the
    // branches there.
    void download_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("valid signature") << "valid";
        QTest::newRow("one byte changed") << "changed";
        QTest::newRow("truncated file") << "truncated";
        QTest::newRow("63-byte signature") << "short";
        QTest::newRow("another key's signature") << "otherkey";
        QTest::newRow("no signature") << "nosig";
        QTest::newRow("no file, 404") << "404";
    }
    void download()
    {
        QFETCH(QString, kind);
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        const QByteArray body = setupBody();
        // Writing to served detaches it from body, which stays intact for signing and for the
        // final comparison.
        QByteArray served = body;
        QByteArray sig = keys.sign(body);
        // Flips the lowest bit of one byte: index 2500 holds 17500 mod 256 = 92 and becomes 93,
        // while the signature still covers the original.
        if (kind == "changed")
            served[2500] = char(served[2500] ^ 1);
        if (kind == "truncated")
            served.chop(100);
        if (kind == "short")
            sig.chop(1);
        if (kind == "otherkey")
            sig = Keys().sign(body);
        // Only the program is left out in the 404 row; its signature is still served.
        if (kind != "404")
            server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::ok(served));
        if (kind != "nosig")
            server.set("/Soft/Darvel/setup-Darvel.exe.sig", RawServer::ok(sig));

        QStringList started;
        // Records the path and reports success instead of launching anything.
        shell::testing::setProgramStarter([&](const QString& program, const QString&) {
            started << program;
            return true;
        });
        // The older file shows both outcomes: a valid download must replace it, a rejected one
        // must leave its content alone.
        QTemporaryDir folder;
        const QString setup = QDir(folder.path()).filePath("setup-Darvel.exe");
        QFile old(setup);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older setup program");
        old.close();

        auto* w = new updater::Progress;
        w->setFolder(folder.path());
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        button->click();

        const auto shown = shell::testing::shown();
        // Checked first because first() needs a non-empty list.
        QCOMPARE(shown.size(), 1);
        if (kind == "valid") {
            QCOMPARE(shown.first().text, QString("دانلود فايل با موفقيت به پايان رسيد "));
            QCOMPARE(shown.first().title, QString("Success"));
            QCOMPARE(shown.first().icon, shell::Icon::Information);
            QCOMPARE(read(setup), body);
            QCOMPARE(started, QStringList{setup});
            QCOMPARE(shell::testing::endProgramCalls(), 1);
        } else {
            QCOMPARE(shown.first().title, QString("Error"));
            QCOMPARE(shown.first().icon, shell::Icon::Error);
            if (kind == "404")
                QCOMPARE(shown.first().text, "The file, \"" + w->address() + "\" was not found!");
            else
                QVERIFY2(shown.first().text.contains("signature"), qPrintable(shown.first().text));
            QVERIFY(started.isEmpty());
            QCOMPARE(shell::testing::endProgramCalls(), 0);
            QCOMPARE(read(setup), QByteArray("an older setup program"));
        }
        // Holds for every row: a leftover partial or signature file would add an entry.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"setup-Darvel.exe"});
        QCOMPARE(button->text(), QString("دانلود"));
        QCOMPARE(w->findChild<QProgressBar*>("ProgressBar")->value(), 0);
    }

    void downloadThenCancelBeforeTheHead()
    {
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        // No bytes are sent as the answer, so the download is still pending when the timer fires.
        server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::Answer{QByteArray(), false});
        QTemporaryDir folder;
        auto* w = new updater::Progress;
        w->setFolder(folder.path());
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        // Must be armed before the click below, which blocks while its event loop delivers this
        // timer.
        QTimer::singleShot(150, button, [button] {
            QCOMPARE(button->text(), QString("انصراف"));
            button->click();
            button->click(); // at once again: the first download is still unwinding
        });
        button->click();
        // Cancelling is silent: the caption returns, no message appears and nothing stays in the
        // folder, even after the second click.
        QCOMPARE(button->text(), QString("دانلود"));
        QVERIFY(shell::testing::shown().isEmpty());
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    }
};

// Supplies main() with a GUI application; the moc include is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_MAIN(TestUpdaterWindow)
#include "test_updaterwindow.moc"
