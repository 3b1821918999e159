/*
 * Runs the updater's window through whole downloads from a local server and checks the boxes
 * shown, the program started and the files left behind. Most tests make a key pair, write the
 * server's address and public key to darvel.ini, set the server's answers for the setup program,
 * its .sig file and the version file, and then click the download button. Boxes, program starts
 * and requests to end the program are recorded through shell::testing, which the tests share, so
 * starters and hooks have to be in place before the click. The cancel tests press a second time
 * from a timer while that first click is still running.
 */
#include "filehash.h"
#include "fixture.h"
#include "persiantext.h"
#include "progress.h"
#include "rawserver.h"
#include "signature.h"
#include "ui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>

#include <sodium.h>

using namespace darvel;

namespace {

// Both buffers get their full size before the constructor's body runs, because libsodium writes
// straight into them. Every object is a new pair, so a second one signs with a key that the
// configured public key does not match.
struct Keys {
    QByteArray pk = QByteArray(crypto_sign_PUBLICKEYBYTES, 0), sk = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    Keys()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    }
    // The .sig file of a release: its version and the signature over version and file.
    QByteArray release(const QByteArray& file, const QString& version) const
    {
        QByteArray hash(crypto_hash_sha512_BYTES, 0);
        crypto_hash_sha512(reinterpret_cast<unsigned char*>(hash.data()),
                           reinterpret_cast<const unsigned char*>(file.constData()), quint64(file.size()));
        // The signature covers a message made of the version and the file's hash, not the file
        // alone, so neither can be exchanged without breaking it.
        return download::releaseSignatureText({version, sign(download::releaseMessage(version, hash))});
    }
    QByteArray sign(const QByteArray& message) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        // The length pointer may be null because a detached signature has a fixed size,
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
                             reinterpret_cast<const unsigned char*>(sk.constData()));
        return sig;
    }
};

QByteArray setupBody()
{
    QByteArray b(5000, Qt::Uninitialized);
    // The pattern runs 0, 7, 14 and wraps at 256 (index 37 gives 259, stored as 3), so
    // neighbouring bytes differ and missing or shifted bytes show in a comparison.
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 7);
    return b;
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The downloads' folders under the data folder's "Update".
QStringList downloads()
{
    // A missing Update folder gives an empty list, the same as one whose downloads have all been
    // removed.
    return QDir(updater::Progress::downloadFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// What a start was given: the program, its bytes and permissions at that moment.
struct Start {
    QString program, folder;
    QByteArray bytes;
    QFile::Permissions permissions;
    QFile::Permissions folderPermissions;
};
// The caller owns the list. The installed starter keeps only a bare pointer to it, so the starter
// has to be replaced before the list is deleted.
QList<Start>* recordStarts()
{
    auto* starts = new QList<Start>;
    shell::testing::setProgramStarter([starts](const QString& program, const QString& folder) {
        // Read during the call, so that the record shows what would have been run at that moment,
        // whatever happens to the file later.
        QFile f(program);
        f.open(QIODevice::ReadOnly);
        starts->append({program, folder, f.readAll(), QFileInfo(program).permissions(),
                        QFileInfo(QFileInfo(program).path()).permissions()});
        return true;
    });
    return starts;
}

// A data folder whose darvel.ini points the updater at the local server and the key.
void configure(const DataFolderFixture& f, const RawServer& server, const Keys& keys)
{
    QFile ini(f.file("darvel.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The key is written as hex digits, two for each byte. The file is flushed and closed when ini
    // goes out of scope, so it is complete before a window is made.
    ini.write("[update]\nhost=" + server.host().toLatin1() + "\npublicKey=" + keys.pk.toHex() + "\n");
}

} // namespace

// A download runs to its end inside button->click(), which keeps handling events meanwhile. Checks
// can therefore follow the click directly, but whatever has to happen halfway must be set up as a
// timer before it.
class TestUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    // sodium_init() returns 1 when the library is already initialised and a negative number only
    // on failure. It has to run before the first Keys object is made.
    void initTestCase() { QVERIFY(sodium_init() >= 0); }
    void cleanup() { closeAllWindows(); }

    void window()
    {
        DataFolderFixture f(false);
        auto* w = new updater::Progress;
        w->show();
        QCOMPARE(w->windowTitle(), QString("Downloading File ... "));
        QCOMPARE(w->address(), QString("https://www.darvelsoft.ir/Soft/Darvel/setup-Darvel.exe"));
        QCOMPARE(w->GetFileName(w->address()), QString("setup-Darvel.exe"));
        QCOMPARE(w->pos(), QPoint(shell::twips(2475), shell::twips(1620)));
        QCOMPARE(w->findChild<QPushButton*>("cmdUpdate")->text(), QString("دانلود"));
        QCOMPARE(w->findChild<QLabel*>("Label3")->text(), QString("Darvel"));
        QVERIFY(!w->findChild<QWidget*>("Text")->isVisible());
        // 0x066a is the Arabic percent sign, so the label holds the digit and this sign.
        QCOMPARE(w->findChild<QLabel*>("Label4")->text(), base::displayDigits("0") + QChar(0x066a));
        w->findChild<QProgressBar*>("ProgressBar")->setValue(37);
        // The label may follow the bar with a delay, so the comparison is repeated for up to 1.5
        // s.
        QTRY_COMPARE_WITH_TIMEOUT(w->findChild<QLabel*>("Label4")->text(), base::displayDigits("37") + QChar(0x066a),
                                  1500);
        w->findChild<QPushButton*>("Command1")->click();
        // In a test the request to end the program is only counted, so the process goes on.
        QCOMPARE(shell::testing::endProgramCalls(), 1);
    }

    void download_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("valid signature") << "valid";
        QTest::newRow("one byte changed") << "changed";
        QTest::newRow("truncated file") << "truncated";
        QTest::newRow("63-byte signature") << "short";
        QTest::newRow("another key's signature") << "otherkey";
        QTest::newRow("no signature") << "nosig";
        QTest::newRow("bare signature of old") << "bare";
        QTest::newRow("older release, validly signed") << "older";
        QTest::newRow("this very release, validly signed") << "same";
        QTest::newRow("signed 2.5, host announces 2.4") << "mismatch";
        QTest::newRow("version relabelled in the .sig") << "relabelled";
        QTest::newRow("no file, 404") << "404";
        QTest::newRow("5,000-byte version file") << "long version file";
        QTest::newRow("version file an error page") << "version file 503";
    }
    void download()
    {
        QFETCH(QString, kind);
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        const QByteArray body = setupBody();
        QByteArray served = body;
        QByteArray sig = keys.release(body, "2.4");
        // Flips one bit in the middle. The length stays at 5,000 bytes, so only the hash can tell
        // the difference.
        if (kind == "changed")
            served[2500] = char(served[2500] ^ 1);
        // Leaves 4,900 bytes under a signature made for all 5,000.
        if (kind == "truncated")
            served.chop(100);
        // Takes out the two characters before the last one and keeps the last, so the text still
        // ends as it did.
        if (kind == "short")
            sig.replace(sig.size() - 3, 2, "");
        if (kind == "otherkey")
            sig = Keys().release(body, "2.4");
        // The signature's raw bytes, made over the file itself: no version and none of the .sig
        // file's text around it.
        if (kind == "bare")
            sig = keys.sign(body);
        // This row and the next are properly signed, but 2.2 and 2.3 are not newer than the 2.3
        // the expected message names. The host still announces 2.4, and yet the message must be
        // the one about age, not the one about differing versions.
        if (kind == "older")
            sig = keys.release(body, "2.2");
        if (kind == "same")
            sig = keys.release(body, "2.3");
        if (kind == "mismatch")
            sig = keys.release(body, "2.5");
        if (kind == "relabelled")
            sig.replace("version 2.4", "version 2.5");
        // The relabelled row announces 2.5 as well, so that the version file and the .sig file
        // agree and only the signature is left to refuse it.
        QByteArray announced = kind == "relabelled" ? "2.5\n" : "2.4\n";
        // The version is followed by 4,996 spaces, and the download must still succeed: this is
        // the second row counted as valid below.
        if (kind == "long version file")
            announced += QByteArray(5000 - announced.size(), ' ');
        server.set("/Soft/Darvel/LastVersion.txt", RawServer::ok(announced));
        // An error page is no version, even one that starts with the right number.
        if (kind == "version file 503")
            server.set("/Soft/Darvel/LastVersion.txt", RawServer::ok("2.4 is being published", "503 Unavailable"));
        // A path that is never set is how this row gets its 404; the row without a signature
        // leaves out the .sig path in the same way.
        if (kind != "404")
            server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::ok(served));
        if (kind != "nosig")
            server.set("/Soft/Darvel/setup-Darvel.exe.sig", RawServer::ok(sig));

        std::unique_ptr<QList<Start>> started(recordStarts());
        auto* w = new updater::Progress;
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        button->click();

        const auto shown = shell::testing::shown();
        // Each kind, good or bad, ends in exactly one box.
        QCOMPARE(shown.size(), 1);
        const bool valid = kind == "valid" || kind == "long version file";
        if (valid) {
            QCOMPARE(shown.first().text, QString("دانلود فايل با موفقيت به پايان رسيد "));
            QCOMPARE(shown.first().title, QString("Success"));
            QCOMPARE(shown.first().icon, shell::Icon::Information);
            // Exactly the signed bytes, in a folder of this download's own, for the owner
            // alone and no longer writable even by the owner.
            QCOMPARE(started->size(), 1);
            const Start& s = started->first();
            QCOMPARE(s.bytes, body);
            QCOMPARE(QFileInfo(s.program).fileName(), QString("setup-Darvel.exe"));
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link. value(0) gives an empty string instead of asserting when there is no
            // download folder.
            QCOMPARE(QFileInfo(QFileInfo(s.program).path()).canonicalFilePath(),
                     QFileInfo(QDir(updater::Progress::downloadFolder()).filePath(downloads().value(0)))
                         .canonicalFilePath());
            QCOMPARE(s.folder, QFileInfo(s.program).path());
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                              | QFile::WriteOther | QFile::ExeOther;
            // Qt also reports the current user's rights as separate flags, so the mask keeps only
            // owner, group and others. What must remain is read and execute for the owner.
            QCOMPARE(s.permissions & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | others),
                     QFile::ReadOwner | QFile::ExeOwner);
            QCOMPARE(s.folderPermissions & others, QFile::Permissions());
            QCOMPARE(shell::testing::endProgramCalls(), 1);
            // After a success the folder stays, because the program just started lies in it.
            QCOMPARE(downloads().size(), 1);
        } else {
            QCOMPARE(shown.first().title, QString("Error"));
            QCOMPARE(shown.first().icon, shell::Icon::Error);
            // The message has to name the real cause. The kinds without a branch of their own fall
            // to the last one, which looks for the Persian word for signature.
            const QString text = shown.first().text;
            if (kind == "404")
                QCOMPARE(text, "The file, \"" + w->address() + "\" was not found!");
            else if (kind == "older" || kind == "same")
                QVERIFY2(text.contains("تازه‌تر از این نسخه ("
                                       + base::isolate(base::displayDigits("2.3")) + ") نیست"),
                         qPrintable(text));
            else if (kind == "mismatch")
                QVERIFY2(text.contains("نسخه‌ی " + base::isolate(base::displayDigits("2.4")) + " را اعلام"),
                         qPrintable(text));
            else if (kind == "version file 503")
                QVERIFY2(text.contains("هیچ نسخه‌ای را اعلام"), qPrintable(text));
            else
                QVERIFY2(text.contains("امضا"), qPrintable(text));
            QVERIFY(started->isEmpty());
            QCOMPARE(shell::testing::endProgramCalls(), 0);
            // Nothing of the download is left.
            QVERIFY(downloads().isEmpty());
        }
        // The recording starter points into the list that ends with this function, so a harmless
        // one takes its place.
        shell::testing::setProgramStarter([](const QString&, const QString&) { return true; });
        QCOMPARE(button->text(), QString("دانلود"));
        QCOMPARE(w->findChild<QProgressBar*>("ProgressBar")->value(), 0);
    }

    // Cancel, or exit, while the signature is still on its way: nothing is started, ever,
    // and the window is idle again at once.
    void cancelOrExitDuringTheSignatureStartsNothing_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("cancel") << "cmdUpdate";
        QTest::newRow("exit") << "Command1";
    }
    void cancelOrExitDuringTheSignatureStartsNothing()
    {
        QFETCH(QString, press);
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        const QByteArray body = setupBody();
        const QByteArray sig = keys.release(body, "2.4");
        server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::ok(body));
        server.set("/Soft/Darvel/LastVersion.txt", RawServer::ok("2.4"));
        // The signature comes only after 4 s.
        const QByteArray sigAnswer = RawServer::ok(sig);
        server.set("/Soft/Darvel/setup-Darvel.exe.sig",
                   RawServer::Answer{sigAnswer, true, int(sigAnswer.size()), 4000});
        QStringList started;
        shell::testing::setProgramStarter([&](const QString& program, const QString&) {
            started << program;
            return true;
        });
        auto* w = new updater::Progress;
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        QString captionAfter;
        QTimer poll;
        connect(&poll, &QTimer::timeout, w, [&] {
            // The longer .sig path as the latest request means that the signature has been asked
            // for and is still 4 s away: the moment the press has to hit.
            if (!server.requests.isEmpty()
                && server.requests.last().startsWith("GET /Soft/Darvel/setup-Darvel.exe.sig")) {
                // Stopped before the press, so that the timer cannot press again; on the same
                // button a second press could begin another download.
                poll.stop();
                w->findChild<QPushButton*>(press)->click();
                // Read right after the press, while the first click is still running, to show that
                // the caption changes at once.
                captionAfter = button->text();
            }
        });
        poll.start(20);
        QElapsedTimer clock;
        clock.start();
        button->click();
        // Less than the 4 s the signature takes, so the wait must have been broken off and not
        // simply run out.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        if (press == "cmdUpdate") {
            QCOMPARE(captionAfter, QString("دانلود"));
            QCOMPARE(button->text(), QString("دانلود"));
        }
        QVERIFY(shell::testing::shown().isEmpty());
        QVERIFY(started.isEmpty());
        QCOMPARE(shell::testing::endProgramCalls(), press == "Command1" ? 1 : 0);
        QVERIFY(downloads().isEmpty());
        // Later, nothing arrives that starts it after all.
        QTest::qWait(press == "Command1" ? 100 : 4500);
        // The cancel row has waited 4.5 s by now, longer than the answer's 4 s, so a late
        // signature would have had its effect.
        QVERIFY(started.isEmpty());
        QVERIFY(shell::testing::shown().isEmpty());
    }

    // Cancel, exit or closing the window while a large file's hash is still being finished,
    // as on a slow processor: the window answers, and nothing runs, not even later.
    void cancelExitOrCloseWhileTheFileIsCheckedStartsNothing_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("exit") << "exit";
        QTest::newRow("close the window") << "close";
        // The control: left alone, the same download is started and leaves its marker.
        QTest::newRow("nothing pressed") << "nothing";
    }
    void cancelExitOrCloseWhileTheFileIsCheckedStartsNothing()
    {
        QFETCH(QString, press);
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        // A real setup program that leaves a marker when it runs, made large by what follows its end.
        QTemporaryDir scratch;
        const QString marker = scratch.filePath("ran");
        QByteArray body = "#!/bin/sh\ntouch '" + marker.toLocal8Bit() + "'\nexit 0\n";
        // The shell stops at exit 0 and does not run the 48 MiB of filler, which only makes the
        // file long to hash.
        body += QByteArray(48 * 1024 * 1024, '#');
        server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::ok(body));
        server.set("/Soft/Darvel/setup-Darvel.exe.sig", RawServer::ok(keys.release(body, "2.4")));
        server.set("/Soft/Darvel/LastVersion.txt", RawServer::ok("2.4\n"));
        // With an empty starter the setup program is really run; the row where nothing is pressed
        // depends on this for its marker.
        shell::testing::setProgramStarter({});

        // The hash is held before its last megabyte until 300 ms after the press.
        std::atomic<qint64> releaseAt{std::numeric_limits<qint64>::max()};
        QElapsedTimer clock;
        clock.start();
        // Parts before the last megabyte pass at once; from there on the call sleeps in steps of 5
        // ms until the clock reaches releaseAt. That value is atomic because the timer sets it
        // while the hash waits on another thread.
        download::FileHash::setBeforePartForTesting([&](qint64 hashed) {
            while (hashed >= body.size() - 1024 * 1024 && clock.elapsed() < releaseAt)
                QThread::msleep(5);
        });
        // Becomes null when the window is deleted, which the close row checks at the end.
        QPointer<updater::Progress> w = new updater::Progress;
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        auto* bar = w->findChild<QProgressBar*>("ProgressBar");
        int ticksWhileChecking = 0;
        bool pressed = false;
        QString captionAfter;
        QTimer poll;
        // The timer is its own context, so the connection does not depend on a window that one of
        // the rows closes.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            // The bar's text tells that the check has begun. pressed is tested first, so the bar
            // is not touched again once the window may be gone.
            if (pressed || bar->format() != QString("در حال بررسی امضای نسخه‌ی تازه"))
                return;
            // The window answers while the hash is held: the timer keeps running.
            if (++ticksWhileChecking < 10)
                return;
            pressed = true;
            // The hash stays held for 300 ms after the press, so the press is handled while the
            // check is still unfinished.
            releaseAt = clock.elapsed() + 300;
            if (press == "nothing")
                return;
            if (press == "cancel")
                button->click();
            else if (press == "exit")
                w->findChild<QPushButton*>("Command1")->click();
            else
                w->close();
            captionAfter = button->text();
        });
        poll.start(20);
        button->click();
        // Frees a hash that is still held when the click has returned: the elapsed time is never
        // below zero.
        releaseAt = 0;
        // The hook refers to local variables of this test, so it has to be removed before they
        // end.
        download::FileHash::setBeforePartForTesting({});
        // Without this a row could pass although the check was never seen and nothing was pressed.
        QVERIFY(pressed);
        if (press == "nothing") {
            QCOMPARE(shell::testing::shownTexts(), QStringList{"دانلود فايل با موفقيت به پايان رسيد "});
            // The setup program runs as a process of its own, so its marker may appear a little
            // later.
            QTRY_VERIFY(QFile::exists(marker));
            return;
        }
        if (press == "cancel")
            QCOMPARE(captionAfter, QString("دانلود"));
        // Closing the window counts as ending the program, just as the exit button does; cancel
        // does not.
        QCOMPARE(shell::testing::endProgramCalls(), press == "cancel" ? 0 : 1);
        QVERIFY2(shell::testing::shown().isEmpty(), qPrintable(shell::testing::shownTexts().join('\n')));
        // Time for the released hash to finish and for a program started by mistake to leave its
        // marker.
        QTest::qWait(1000);
        QVERIFY(!QFile::exists(marker));
        QVERIFY(downloads().isEmpty());
        if (press == "close") {
            QTRY_VERIFY(w.isNull());
        }
    }

    // With the placeholder key no release could verify: nothing is even asked of the server.
    void withoutAMakersKeyNothingIsDownloaded()
    {
        DataFolderFixture f(false);
        RawServer server;
        QFile ini(f.file("darvel.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[update]\nhost=" + server.host().toLatin1() + "\n");
        // Closed by hand because ini lives until the end of the test, and the window must find the
        // text on disk, not in a buffer.
        ini.close();
        auto* w = new updater::Progress;
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        button->click();
        QCOMPARE(shell::testing::shown().size(), 1);
        QVERIFY2(shell::testing::shown().first().text.contains("کلید سازنده"),
                 qPrintable(shell::testing::shown().first().text));
        QCOMPARE(shell::testing::shown().first().icon, shell::Icon::Error);
        // A request already on its way would reach the server within this time, so the empty list
        // below is not just too early.
        QTest::qWait(100);
        QVERIFY(server.requests.isEmpty());
        QCOMPARE(button->text(), QString("دانلود"));
        QVERIFY(downloads().isEmpty());
    }

    void downloadThenCancelBeforeTheHead()
    {
        DataFolderFixture f(false);
        RawServer server;
        const Keys keys;
        configure(f, server, keys);
        // With an empty answer the download is still waiting for the head when the timer cancels
        // it.
        server.set("/Soft/Darvel/setup-Darvel.exe", RawServer::Answer{QByteArray(), false});
        auto* w = new updater::Progress;
        w->show();
        auto* button = w->findChild<QPushButton*>("cmdUpdate");
        // Fires inside the click below, 150 ms into the download, when the button must already
        // offer to cancel.
        QTimer::singleShot(150, button, [button] {
            QCOMPARE(button->text(), QString("انصراف"));
            button->click();
            button->click(); // at once again: the first download is still unwinding
        });
        button->click();
        // By now the outer click has returned and both inner ones are done: the button is idle,
        // and neither a box nor a folder may remain.
        QCOMPARE(button->text(), QString("دانلود"));
        QVERIFY(shell::testing::shown().isEmpty());
        QVERIFY(downloads().isEmpty());
    }
};

QTEST_MAIN(TestUpdaterWindow)
#include "test_updaterwindow.moc"
