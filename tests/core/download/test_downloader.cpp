/*
 * Runs FileDownloader against scripted servers that send exact response bytes, then checks what it
 * signals, what DownloadFile returns and what is left on disk. A download test puts an answer on a
 * RawServer or TlsServer, calls run(), which gathers the signals of one blocking call into an
 * Outcome, and compares that with the destination folder. DownloadFile handles events while it
 * waits, which is what lets a timer or a signal handler cancel it from inside. The last two tests
 * need no server: one signs and verifies a release file, the other checks how a URL gives a file
 * name.
 */
#include "filedownloader.h"
#include "rawserver.h"
#include "signature.h"
#include "tlsserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace darvel::download;

namespace {

// Wine's Schannel, which the Windows build is tested with, takes no certificate authority of a
// test's own; real Windows does.
bool tlsOfItsOwnUnavailable()
{
#ifdef Q_OS_WIN
    // Wine exports wine_get_version from its ntdll.dll and real Windows does not, so a found
    // address means Wine. The lookup is by name at run time because linking to the function would
    // fail on real Windows.
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    // Other platforms are not held back here; redirectToHttpsIsFollowed still asks QSslSocket
    // whether TLS exists at all.
    return false;
#endif
}

// Fills the buffer with a repeating alphabet: offset 0 is 'a', 25 is 'z', 26 is 'a' again. Content
// depends on position, so a lost, doubled or swapped piece shows in a comparison unless it shifts
// the data by a multiple of 26.
QByteArray body(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

// A file that cannot be opened gives the marker "<absent>", while an empty file gives an empty
// array, so the tables can tell the two apart with one comparison.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Everything one call reported, in order.
struct Outcome {
    QStringList errors, progress;
    // A count instead of a flag, so a completion signalled twice fails the comparison with 1.
    int complete = 0;
    bool result = false;
};

// The handlers hold references to the local Outcome, so they must be gone before it is.
// Disconnecting d from itself does that, because d is also the context object of each connection;
// it equally drops a handler that a test connected with d as context. A QSignalSpy is a receiver
// of its own and stays connected.
Outcome run(darvel::download::FileDownloader& d, const QString& url, const QString& destination)
{
    Outcome o;
    QObject::connect(&d, &FileDownloader::DownloadErrors, &d, [&](const QString& e) { o.errors << e; });
    QObject::connect(&d, &FileDownloader::DownloadProgress, &d, [&](const QString& p) { o.progress << p; });
    QObject::connect(&d, &FileDownloader::DowloadComplete, &d, [&] { ++o.complete; });
    // The signals arrive during this call, so the Outcome is filled by the time it returns.
    o.result = d.DownloadFile(url, destination);
    d.disconnect(&d);
    return o;
}

} // namespace

class TestDownloader : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("before"); // the destination's content before, "<absent>" for none
        // "%URL%" stands for the address, which is known only once the server of that row is
        // running.
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("progress"); // checked when not empty
        QTest::addColumn<QByteArray>("after");

        const QByteArray none = "<absent>";
        const QByteArray b3000 = body(3000);
        // The whole body arrives at once and is read as one part, then the empty end part.
        const QStringList p3000 = {"100", "100"};
        // The plain case, and the pattern for the rows below: no errors, one completion, and a
        // file equal to the body.
        QTest::newRow("200") << RawServer::ok(b3000) << none << QStringList() << true << p3000 << b3000;
        // The request asks for "bytes=0-", so a server that honours ranges answers 206 with the
        // whole file. It has to count as success just like 200.
        QTest::newRow("206") << RawServer::ok(b3000, "206 Partial Content") << none << QStringList() << true << p3000
                             << b3000;
        // The old file has 10000 bytes and the new one 3000. Writing over the old one without
        // truncating it would leave 7000 bytes of 'x' at the end.
        QTest::newRow("longer file replaced")
            << RawServer::ok(b3000) << QByteArray(10000, 'x') << QStringList() << true << p3000 << b3000;
        // A success status without content is an error here, and the file already at the
        // destination must survive it.
        QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << QByteArray("old")
                             << QStringList{"Nothing to download!"} << false << QStringList() << QByteArray("old");
        QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n") << none
                             << QStringList{"Authorization failed!"} << false << QStringList() << none;
        QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found") << none
                             << QStringList{"The file, \"%URL%\" was not found!"} << false << QStringList() << none;
        // With no byte of a head received, the report says "<nothing>" in place of the status
        // line.
        QTest::newRow("empty head") << QByteArray() << none
                                    << QStringList{"The server returned the following response:\r\r<nothing>"} << false
                                    << QStringList() << none;
        // The status line is recognised by its CR. Here the lines end in a bare LF, so even a
        // readable "500 Oops" is reported as nothing.
        QTest::newRow("first line without CR")
            << QByteArray("HTTP/1.1 500 Oops\nContent-Length: 0\n\n") << none
            << QStringList{"The server returned the following response:\r\r<nothing>"} << false << QStringList()
            << none;
        // A status without a message of its own is quoted as received, up to and including its CR,
        // hence the "\r" at the end of the expected text.
        QTest::newRow("other status")
            << QByteArray("HTTP/1.1 503 Busy\r\nContent-Length: 0\r\n\r\n") << none
            << QStringList{"The server returned the following response:\r\rHTTP/1.1 503 Busy\r"} << false
            << QStringList() << none;
        // The line has its CR but stops before any status code, which gives a message different
        // from that for an unexpected status.
        QTest::newRow("bare CR LF status")
            << QByteArray("HTTP/1.\r\n\r\n") << none << QStringList{"Cannot establish connection."} << false
            << QStringList() << none;
        // A length of zero counts as a completed download, yet nothing is written: the old content
        // stays and no progress is reported.
        QTest::newRow("Content-Length 0")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << QByteArray("old") << QStringList() << true
            << QStringList() << QByteArray("old");
        // The length is required. A body that simply runs until the connection closes is refused,
        // and the old file is kept.
        QTest::newRow("Content-Length missing") << QByteArray("HTTP/1.1 200 OK\r\n\r\nwhatever") << QByteArray("old")
                                                << QStringList{"The server did not send the length of the file."}
                                                << false << QStringList() << QByteArray("old");
        // Only 1000 of the 3000 announced bytes come before the connection ends. Some progress
        // must have been reported, and the incomplete file must not remain.
        QTest::newRow("body shorter than announced")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body(1000)) << none
            << QStringList{"The connection with the server was reset."} << false << QStringList{"*"} << none;
        // Interim answers before the real one are not the answer.
        QTest::newRow("103 Early Hints first")
            << "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n" + RawServer::ok(b3000) << none
            << QStringList() << true << p3000 << b3000;
        // An interim head may consist of a status line alone. It has to be skipped up to its blank
        // line before the real status is read.
        QTest::newRow("100 Continue first") << "HTTP/1.1 100 Continue\r\n\r\n" + RawServer::ok(b3000) << none
                                            << QStringList() << true << p3000 << b3000;
        // 3000000000 is beyond 2147483647, the largest signed 32-bit value. The header alone
        // decides: no body is sent, and none is needed for the error.
        QTest::newRow("length too large") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3000000000\r\n\r\n") << none
                                          << QStringList{"Error: Overflow occurred."} << false << QStringList() << none;
    }
    // Checks one row of answers_data() from end to end: signals, return value, destination,
    // leftover files and the request as the server saw it.
    void answers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, before);
        QFETCH(QStringList, errors);
        QFETCH(bool, complete);
        QFETCH(QStringList, progress);
        QFETCH(QByteArray, after);
        RawServer server;
        server.set("/Soft/Darvel/setup-Darvel.exe", answer);
        QTemporaryDir dir;
        const QString destination = dir.filePath("setup-Darvel.exe");
        // The old file is written inside its own block, so it is flushed and closed before the
        // download touches the same path.
        if (before != "<absent>") {
            QFile f(destination);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        darvel::download::FileDownloader d;
        const QString url = server.url("/Soft/Darvel/setup-Darvel.exe");
        // run() does not collect this signal, so a spy does; it must be attached before the
        // download starts.
        QSignalSpy events(&d, &FileDownloader::DownloadEvents);
        const Outcome o = run(d, url, destination);
        // Only the fetched copy of the list changes, so the row's data stays as it was.
        errors.replaceInStrings("%URL%", url);
        QCOMPARE(o.errors, errors);
        QCOMPARE(o.complete, complete ? 1 : 0);
        QCOMPARE(o.result, complete);
        // "*" asks for at least one report without fixing the values. Any other list must match
        // exactly, so an empty one demands that no progress was reported.
        if (progress == QStringList{"*"})
            QVERIFY(!o.progress.isEmpty());
        else
            QCOMPARE(o.progress, progress);
        QCOMPARE(read(destination), after);
        // Counting the files catches what the check above cannot see: a temporary or partial file
        // left beside the destination under another name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), after == "<absent>" ? 0 : 1);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().toString(), QString("Getting file information"));
        // One request has to do for everything. Asking for the length first and the body
        // afterwards would make two.
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests.first().contains("GET /Soft/Darvel/setup-Darvel.exe HTTP/1.1\r\n"));
        // The range starts at zero even when a file is already there, so a download starts over
        // and never resumes.
        QVERIFY(server.requests.first().contains("\r\nRange: bytes=0-\r\n"));
    }

    // A download that gets no answer says why, in Persian, instead of an empty response.
    void failuresWithoutAnAnswerAreNamed_data()
    {
        // Each row picks a way to fail and a fragment of the message that must name it. The
        // fragment leaves the rest of the wording free.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("reason");
        QTest::newRow("connection refused") << "closed port"
                                            << "اتصال را نپذیرفت";
        QTest::newRow("unknown host") << "unknown host"
                                      << "پیدا نشد";
        QTest::newRow("untrusted certificate") << "tls"
                                               << "گواهی امنیتی سرور را مرجع معتبری امضا نکرده است";
        QTest::newRow("endless head") << "endless head"
                                      << "سرآغاز پاسخ سرور";
        QTest::newRow("silent server") << "silent"
                                       << "پاسخ کاملی نداد";
        // U+2066 and U+2069 isolate the Latin word so that it keeps its direction within
        // right-to-left text. They are part of the message, so the fragment has to contain them.
        QTest::newRow("redirect to plain http") << "redirect to http"
                                                << "امن (\u2066https\u2069) نیست";
    }
    void failuresWithoutAnAnswerAreNamed()
    {
        QFETCH(QString, server);
        QFETCH(QString, reason);
        RawServer raw, other;
        TlsServer tls(RawServer::ok(body(10)));
        // This address serves the rows that use the raw server; the branches below either change
        // the address or give the server an answer for it.
        QString url = raw.url("/x.exe");
        if (server == "closed port")
            url.replace(QString::number(QUrl(raw.host()).port()), "1");
        // The top-level domain .invalid is reserved and never resolves, so the lookup fails on any
        // network with a proper resolver.
        if (server == "unknown host")
            url = "http://does-not-exist.invalid/x.exe";
        // No TrustTestCertificate exists in this test, so the server's certificate has no accepted
        // authority behind it. Under Wine this row is skipped.
        if (server == "tls") {
            if (tlsOfItsOwnUnavailable())
                QSKIP("Wine's Schannel takes no test certificate");
            url = tls.url("/x.exe");
        }
        // After the status line come 100000 letters without a line end, so the head never
        // finishes. The downloader has to give up on it instead of collecting more.
        if (server == "endless head")
            raw.set("/x.exe", QByteArray("HTTP/1.1 200 OK\r\n" + QByteArray(100000, 'h')));
        if (server == "silent")
            raw.set("/x.exe", RawServer::Answer{QByteArray(), false});
        // The target would serve a good file, so following the redirect would succeed and fail
        // this test. Its empty request list below proves that it was not even contacted.
        if (server == "redirect to http") {
            other.set("/x.exe", RawServer::ok(body(10)));
            raw.set("/x.exe", "HTTP/1.1 301 Moved Permanently\r\nLocation: " + other.url("/x.exe").toLatin1()
                                  + "\r\nContent-Length: 0\r\n\r\n");
        }
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        // A short limit keeps the row with the silent server from holding up the whole run.
        d.setTimeout(1500);
        const Outcome o = run(d, url, dir.filePath("x.exe"));
        // One failure gives one message; a general error on top of the specific one would be
        // counted here.
        QCOMPARE(o.errors.size(), 1);
        const QString text = o.errors.first();
        QVERIFY2(text.startsWith("فایل نصب دانلود نشد: ") && text.contains(reason), qPrintable(text));
        // Persian throughout: Latin letters only inside the isolated names and addresses.
        static const QRegularExpression isolated("\u2066[^\u2069]*\u2069");
        // The isolated stretches are cut from a copy, since remove() changes the string it is
        // called on and the full text is still needed for the failure output. Any Latin letter
        // left over is an untranslated piece.
        QVERIFY2(!QString(text).remove(isolated).contains(QRegularExpression("[A-Za-z]")), qPrintable(text));
        QVERIFY(!o.result);
        QVERIFY(!QFile::exists(dir.filePath("x.exe")));
        QVERIFY(other.requests.isEmpty());
        // In the certificate row this shows that the refusal came before any request was sent over
        // the connection.
        QVERIFY(tls.requests.isEmpty());
    }

    // A setup program moved to an https address is followed there, as the signature is.
    void redirectToHttpsIsFollowed()
    {
        // The test needs a TLS backend that accepts an authority supplied by the test, so it is
        // skipped where either is lacking.
        if (!QSslSocket::supportsSsl() || tlsOfItsOwnUnavailable())
            QSKIP("no TLS backend that takes a test certificate");
        const QByteArray b = body(70000);
        TlsServer tls(RawServer::ok(b));
        // Must be alive while the download runs. The "untrusted certificate" row above has no such
        // object and expects the same kind of server to be refused.
        TrustTestCertificate trust;
        RawServer moved;
        moved.set("/Soft/Darvel/setup-Darvel.exe",
                  "HTTP/1.1 301 Moved Permanently\r\nLocation: " + tls.url("/mirror/setup-Darvel.exe").toLatin1()
                      + "\r\nContent-Length: 0\r\n\r\n");
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        const Outcome o = run(d, moved.url("/Soft/Darvel/setup-Darvel.exe"), dir.filePath("setup-Darvel.exe"));
        QVERIFY2(o.errors.isEmpty(), qPrintable(o.errors.join('\n')));
        QCOMPARE(o.complete, 1);
        QCOMPARE(read(dir.filePath("setup-Darvel.exe")), b);
        QVERIFY(tls.requests.startsWith("GET /mirror/setup-Darvel.exe HTTP/1.1\r\n"));
        // The second request must carry the Range header again; it is not enough to have sent it
        // to the first server.
        QVERIFY(tls.requests.contains("\r\nRange: bytes=0-\r\n"));
    }

    // The two rows sit on either side of the limit for a body of 3000 bytes: 3000 free is enough,
    // 2999 is not.
    void freeSpace_data()
    {
        QTest::addColumn<qint64>("free");
        QTest::addColumn<bool>("enough");
        QTest::newRow("exactly the length") << qint64(3000) << true;
        QTest::newRow("one byte short") << qint64(2999) << false;
    }
    void freeSpace()
    {
        QFETCH(qint64, free);
        QFETCH(bool, enough);
        RawServer server;
        server.set("/f.exe", RawServer::ok(body(3000)));
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        QString asked;
        // Replaces the disk query with a fixed figure, so the result does not depend on the
        // machine, and records which folder was asked about.
        d.setFreeSpace([&](const QString& folder) {
            asked = folder;
            return free;
        });
        const Outcome o = run(d, server.url("/f.exe"), dir.filePath("f.exe"));
        // Canonical paths are compared because a temporary folder may be reached through a
        // symbolic link. A folder that does not exist would give an empty path and fail.
        QCOMPARE(QFileInfo(asked).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
        QCOMPARE(o.result, enough);
        QCOMPARE(o.errors,
                 enough ? QStringList() : QStringList{"There is not enough free space on disk for this file."});
        // When space is short, the refusal must come without leaving even an empty file.
        QCOMPARE(QFile::exists(dir.filePath("f.exe")), enough);
    }

    void cancelWhileWaitingForTheHead()
    {
        RawServer server;
        server.set("/slow.exe", RawServer::Answer{QByteArray(), false});
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        // The timer can only fire because DownloadFile handles events while it waits for the head;
        // a wait that blocked the thread would never see the cancel.
        QTimer::singleShot(150, &d, &FileDownloader::Cancel);
        QElapsedTimer t;
        t.start();
        const Outcome o = run(d, server.url("/slow.exe"), dir.filePath("slow.exe"));
        QVERIFY(t.elapsed() < 5000);
        // Cancelling is neither a failure nor a success: no error is signalled, no completion is
        // signalled, and the call returns false.
        QVERIFY(o.errors.isEmpty());
        QCOMPARE(o.complete, 0);
        QVERIFY(!o.result);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void cancelDuringTheTransfer()
    {
        RawServer server;
        server.set("/big.exe", RawServer::Answer{RawServer::ok(body(20000)), true, 2048, 30});
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        // Cancel is called from within a progress signal, so the downloader must bear being
        // stopped in the middle of its own transfer. Handlers run in the order they were
        // connected, so run() still records the value that triggered the cancel.
        connect(&d, &FileDownloader::DownloadProgress, &d, [&](const QString& p) {
            if (p.toInt() > 10)
                d.Cancel();
        });
        const Outcome o = run(d, server.url("/big.exe"), dir.filePath("big.exe"));
        QVERIFY(!o.progress.isEmpty());
        QVERIFY(o.errors.isEmpty());
        QCOMPARE(o.complete, 0);
        // Part of the body had already arrived, so this checks that the incomplete file is cleaned
        // up.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void bodyInSmallPiecesArrivesWhole()
    {
        RawServer server;
        const QByteArray b = body(5000);
        // With pieces of one byte the line ends of the head and the blank line after it arrive
        // split as well, so the reader cannot count on finding a whole line in one read.
        server.set("/p.exe", RawServer::Answer{RawServer::ok(b), true, 1, 0});
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        const Outcome o = run(d, server.url("/p.exe"), dir.filePath("p.exe"));
        QVERIFY(o.errors.isEmpty());
        QCOMPARE(read(dir.filePath("p.exe")), b);
    }

    void folders()
    {
        RawServer server;
        server.set("/f.exe", RawServer::ok(body(10)));
        QTemporaryDir dir;
        darvel::download::FileDownloader d;
        // The folder "new" does not exist yet; the downloader has to create it before it writes.
        Outcome o = run(d, server.url("/f.exe"), dir.filePath("new/f.exe"));
        QVERIFY(o.result);
        QCOMPARE(read(dir.filePath("new/f.exe")), body(10));

        // An ordinary file now stands where the path needs a folder, so the folder cannot be
        // created. The same downloader is used again, which also shows that the earlier success
        // does not leak into the second result.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        o = run(d, server.url("/f.exe"), dir.filePath("file/f.exe"));
        QCOMPARE(o.errors.size(), 1);
        // Only the fixed beginning is compared; what follows "Error " is left open.
        QVERIFY(o.errors.first().startsWith("Cannot write file to disk.\r\rError "));
        QVERIFY(!o.result);
    }

    // Follows a signature through its life: make keys, sign, write as text, parse, verify. After
    // that it changes one part at a time, and each change must be refused.
    void signingToolsSignaturesVerify()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("setup-Darvel.exe");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body(70000));
        // Closing flushes the data; signing reads the file by its path and must see all 70000
        // bytes.
        file.close();
        QString publicKey, why;
        QByteArray secret;
        darvel::download::ReleaseSignature signature;
        QVERIFY(darvel::download::makeSigningKeys(&publicKey, &secret));
        QVERIFY(darvel::download::signRelease(path, "2.4", secret, &signature, &why));
        // Verification below uses this parsed copy and not the signed original, so a loss in the
        // text form would make it fail.
        const std::optional<darvel::download::ReleaseSignature> parsed =
            darvel::download::parseReleaseSignature(darvel::download::releaseSignatureText(signature), &why);
        QVERIFY(parsed);
        QCOMPARE(parsed->version, QString("2.4"));
        QVERIFY2(darvel::download::verifyRelease(path, *parsed, publicKey, &why), qPrintable(why));
        // The version is signed too: the same signature under another version fails.
        darvel::download::ReleaseSignature relabelled = *parsed;
        relabelled.version = "2.5";
        QVERIFY(!darvel::download::verifyRelease(path, relabelled, publicKey, &why));
        QString otherKey;
        QByteArray otherSecret;
        QVERIFY(darvel::download::makeSigningKeys(&otherKey, &otherSecret));
        // An unrelated key pair, so the signature is well formed but belongs to someone else.
        QVERIFY(!darvel::download::verifyRelease(path, *parsed, otherKey, &why));
        // A key that is not even valid text must give a plain refusal, like any wrong key.
        QVERIFY(!darvel::download::verifyRelease(path, *parsed, "not hex", &why));
        // Versions are numbers with points; the leading "v" is refused already at signing.
        QVERIFY(!darvel::download::signRelease(path, "v2", secret, &signature, &why));
        QVERIFY(!darvel::download::parseReleaseSignature(signature.signature, &why)); // the bare signature of old
        // Header and version line are in order here, so the refusal has to come from the signature
        // itself, which is only one byte long.
        QVERIFY(
            !darvel::download::parseReleaseSignature("darvel-release-signature 1\nversion 2.4\nsignature 00\n", &why));
    }

    void fileNameRule_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("setup") << "http://www.darvelsoft.ir/Soft/Darvel/setup-Darvel.exe" << "setup-Darvel.exe";
        QTest::newRow("https") << "https://www.darvelsoft.ir/Soft/Darvel/setup-Darvel.exe" << "setup-Darvel.exe";
        // Without a path the last segment is the host, and its points are enough to make it a
        // name.
        QTest::newRow("host only") << "http://www.darvelsoft.ir" << "www.darvelsoft.ir";
        QTest::newRow("ends in a slash") << "http://www.darvelsoft.ir/Soft/" << "";
        // A closing slash stays on the segment, so the point in "a.b/" has characters after it and
        // the name is "a.b/". "Soft/" above has no point and gives nothing.
        QTest::newRow("segment with a point, then slash") << "http://h/a.b/" << "a.b/";
        QTest::newRow("no point") << "http://www.darvelsoft.ir/Soft/setup" << "";
        QTest::newRow("point only last") << "http://h/setup." << "";
        QTest::newRow("scheme only") << "http://" << "";
        // The scheme is compared by case, unlike in general URL handling.
        QTest::newRow("upper-case scheme") << "HTTP://h/a.exe" << "";
        QTest::newRow("ftp") << "ftp://h/a.exe" << "";
        // Shorter than any scheme, so this guards against reading past the end of the text.
        QTest::newRow("one character") << "h" << "";
        // clang-format on
    }
    void fileNameRule()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(darvel::download::GetFileName(url), name);
    }
};

// Supplies main() with an application object, which the event loops and timers of these tests
// need. The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestDownloader)
#include "test_downloader.moc"
