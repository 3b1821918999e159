// The three programs as they are started: each a real process, offscreen, with a
// temporary home and data folder.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every entry below a folder with its size and modification time, to show that nothing changed.
QStringList snapshot(const QString& dir)
{
    // One entry is path, size and modification time in milliseconds, so a new, removed, resized or
    // rewritten file changes the list. An empty folder gives an empty list, which the tests
    // compare with QStringList(). Hidden entries count too, so a dot folder made in the home is
    // noticed.
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.filePath())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // QDirIterator promises no order, so without sorting two snapshots of an unchanged folder
    // could differ.
    out.sort();
    return out;
}

// One child process together with the diagnostics read from it so far. A test makes it, calls
// start(), then waits with waitForLog() or on process().
class Program {
public:
    // An empty data path means that DARVEL_DATA is absent, not set to an empty value, so a setting
    // inherited from the tester's environment cannot reach the child.
    Program(const QString& path, const QString& home, const QString& data)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // An inherited XDG_DATA_HOME would take precedence over HOME and lead the per-user folder
        // out of the temporary home.
        env.remove("XDG_DATA_HOME");
        if (data.isEmpty())
            env.remove("DARVEL_DATA");
        else
            env.insert("DARVEL_DATA", data);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // waitForLog() depends on these messages; diagnosticsAreSilentUnlessTurnedOn() takes the
        // rule out again.
        env.insert("QT_LOGGING_RULES", "darvel.*=true");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(path);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    // Tests declare their temporary folders before the programs, so this runs first and the child
    // is gone before its folders are deleted. A failed check returns early from a test and is
    // cleaned up here too.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The working folder can decide the data folder, so the default is the root and not wherever
    // the test runs. The call does not wait: a program that cannot be started shows up in the wait
    // that follows.
    void start(const QStringList& args = {}, const QString& workingDir = QStringLiteral("/"))
    {
        m_process.setArguments(args);
        m_process.setWorkingDirectory(workingDir);
        m_process.start();
    }
    // Waits until the diagnostics contain the text.
    bool waitForLog(const QByteArray& text, int ms = 15000)
    {
        // The log grows over calls and is not cleared, so a text that arrived during an earlier
        // wait is found at once. The loop ends on the text, the time limit or the end of the
        // process, whichever comes first.
        QElapsedTimer timer;
        timer.start();
        while (!m_log.contains(text) && timer.elapsed() < ms && m_process.state() != QProcess::NotRunning) {
            // Short waits of at most 100 ms let the loop look at the clock and the process state
            // again, even when the program writes nothing.
            m_process.waitForReadyRead(100);
            m_log += m_process.readAllStandardError();
        }
        // Catches what was written just before the process ended. For a process that has already
        // finished the loop is skipped, and this read alone collects its diagnostics.
        m_log += m_process.readAllStandardError();
        return m_log.contains(text);
    }
    // Holds what waitForLog() has read; without such a call it is empty, and the output is still
    // waiting in process().
    QByteArray log() const { return m_log; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_log;
};

} // namespace

class TestPrograms : public QObject {
    Q_OBJECT
private slots:
    void versionAndHelpTouchNothing_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("exitCode");
        // The program paths and the version texts below are matched by index, so both lists must
        // keep the same order.
        const QStringList programs{DARVEL_BIN, LOGOSTORE_BIN, UPDATER_BIN};
        const QStringList versions{"Darvel 2.3\n", "logostore (Darvel 2.3)\n", "Darvelshupdate (Darvel 2.3)\n"};
        for (int i = 0; i < programs.size(); ++i) {
            const QString name = QFileInfo(programs.at(i)).fileName();
            QTest::newRow(qPrintable(name + " --version")) << programs.at(i) << "--version" << versions.at(i) << 0;
            QTest::newRow(qPrintable(name + " --help")) << programs.at(i) << "--help"
                                                        << "  --data FOLDER" << 0;
            // A null text is contained in any output, so this row rests on exit code 2 and on the
            // two folders staying empty.
            QTest::newRow(qPrintable(name + " wrong option")) << programs.at(i) << "--nonsense" << QString() << 2;
        }
    }
    void versionAndHelpTouchNothing()
    {
        QFETCH(QString, program);
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QFETCH(int, exitCode);
        QTemporaryDir home, work;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.remove("DARVEL_DATA");
        env.remove("XDG_DATA_HOME");
        // No display at all: an answer that needed a window would fail here.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // The xcb platform ends a process that creates a GUI application without a display, so
        // these answers have to come before that point.
        env.insert("QT_QPA_PLATFORM", "xcb");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work.path());
        p.start(program, {argument});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), exitCode);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        // The version is compared whole, line end included, while the help only has to mention the
        // data option.
        if (argument == "--version")
            QCOMPARE(out, expected);
        else
            QVERIFY2(out.contains(expected), qPrintable(out));
        QCOMPARE(snapshot(home.path()), QStringList());
        QCOMPARE(snapshot(work.path()), QStringList());
    }

    void secondStartRaisesTheFirstAndExits()
    {
        QTemporaryDir home, data;
        Program first(DARVEL_BIN, home.path(), data.path());
        first.start();
        QVERIFY2(first.waitForLog("main window shown"), first.log().constData());
        // Taken once the window is shown, when the first start has made its files; an earlier
        // snapshot would differ through the first program's own work.
        const QStringList before = snapshot(data.path());

        Program second(DARVEL_BIN, home.path(), data.path());
        second.start();
        QVERIFY(second.process().waitForFinished(15000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        // The message is looked for in the first program's log: the second one ends with 0, and
        // the running one raises its window.
        QVERIFY2(first.waitForLog("window brought to the front: \"Frm1\""), first.log().constData());
        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(snapshot(data.path()), before);
    }

    void theSameFolderReachedTwoWaysIsOneInstance()
    {
        // Once through DARVEL_DATA, once as the working folder holding the database.
        QTemporaryDir home, data;
        Program first(DARVEL_BIN, home.path(), data.path());
        first.start();
        // The first start also creates the database, by which the second recognises its working
        // folder, so the second must not start earlier.
        QVERIFY2(first.waitForLog("main window shown"), first.log().constData());
        Program second(DARVEL_BIN, home.path(), QString());
        second.start({}, data.path());
        QVERIFY(second.process().waitForFinished(15000));
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(first.waitForLog("window brought to the front"));
    }

    void lockOfAKilledProcessIsTakenOver()
    {
        QTemporaryDir home, data;
        {
            Program killed(DARVEL_BIN, home.path(), data.path());
            killed.start();
            QVERIFY2(killed.waitForLog("main window shown"), killed.log().constData());
            // On Unix kill() cannot be caught, so the program has no chance to remove its lock.
            killed.process().kill();
            QVERIFY(killed.process().waitForFinished(5000));
        }
        // Without a lock left behind, the start below would succeed for the wrong reason and show
        // nothing about taking it over.
        QVERIFY(QFileInfo::exists(data.filePath("darvel.lock")));
        Program next(DARVEL_BIN, home.path(), data.path());
        next.start();
        QVERIFY2(next.waitForLog("main window shown"), next.log().constData());
        QVERIFY(next.log().contains("holding the data folder"));
    }

    // A kill between making the lock file and writing it, or while an older start cleared a
    // stale one, leaves an empty file: it is a stale lock, never a running Darvel.
    void anEmptyLockIsTakenOver_data()
    {
        QTest::addColumn<bool>("rmlock");
        QTest::newRow("empty lock") << false;
        QTest::newRow("empty lock and the lock of its clearing") << true;
    }
    void anEmptyLockIsTakenOver()
    {
        QFETCH(bool, rmlock);
        QTemporaryDir home, data;
        for (const QString& name :
             rmlock ? QStringList{"darvel.lock", "darvel.lock.rmlock"} : QStringList{"darvel.lock"}) {
            // Opening for writing creates the file, and the destructor closes it with no bytes in
            // it at the end of each turn.
            QFile empty(data.filePath(name));
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        Program next(DARVEL_BIN, home.path(), data.path());
        next.start();
        QVERIFY2(next.waitForLog("main window shown"), next.log().constData());
        QVERIFY(next.log().contains("holding the data folder"));
        // The lock must be judged stale at once, without first being reported as another holder;
        // the leftover clearing lock has to go as well.
        QVERIFY(!next.log().contains("data folder held by"));
        QVERIFY(!QFileInfo::exists(data.filePath("darvel.lock.rmlock")));
    }

    void diagnosticsAreSilentUnlessTurnedOn()
    {
        QTemporaryDir home, data;
        Program quiet(DARVEL_BIN, home.path(), data.path());
        // Changes the environment made by the constructor, which must happen before start(), since
        // a running process keeps the one it was given.
        QProcessEnvironment env = quiet.process().processEnvironment();
        env.remove("QT_LOGGING_RULES");
        quiet.process().setProcessEnvironment(env);
        quiet.start();
        // With logging off there is no message to wait for, so the database file serves as the
        // sign that the start has got this far.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data.filePath("sample.mdb")), 15000);
        // Gives later steps of the start time to write something before the process is killed and
        // its output read.
        QTest::qWait(500);
        quiet.process().kill();
        QVERIFY(quiet.process().waitForFinished(5000));
        const QByteArray err = quiet.process().readAllStandardError();
        QVERIFY2(!err.contains("darvel."), err.constData());
    }

    void companionsStartedAloneUseThePerUserFolder()
    {
        QTemporaryDir home;
        Program logo(LOGOSTORE_BIN, home.path(), QString());
        logo.start();
        // With no DARVEL_DATA and the root as working folder, the per-user folder under HOME is
        // what remains. The logo tool runs first and creates the database; the updater must then
        // name the same folder.
        const QString folder = home.filePath(".local/share/Darvel");
        QVERIFY2(logo.waitForLog("created \"" + QDir(folder).filePath("sample.mdb").toUtf8()), logo.log().constData());
        Program updater(UPDATER_BIN, home.path(), QString());
        updater.start();
        QVERIFY2(updater.waitForLog("data folder: \"" + folder.toUtf8() + "\""), updater.log().constData());
    }

    void dataOptionWinsAndCompanionsAgree()
    {
        // --data chooses the folder even when DARVEL_DATA names another; the logo tool,
        // started as Darvel starts it (working folder and DARVEL_DATA set to the folder),
        // opens the same logo database.
        QTemporaryDir home, data, other;
        Program darvel(DARVEL_BIN, home.path(), other.path());
        darvel.start({"--data", data.path()});
        QVERIFY2(darvel.waitForLog("main window shown"), darvel.log().constData());
        QVERIFY(QFileInfo::exists(data.filePath("sample.mdb")));
        // The folder named by DARVEL_DATA must stay empty: not even a lock or a database may be
        // made there before the option is looked at.
        QCOMPARE(snapshot(other.path()), QStringList());

        Program logo(LOGOSTORE_BIN, home.path(), data.path());
        logo.start({}, data.path());
        // The text is "opened" and not "created", which shows that the tool found the database
        // Darvel had made.
        QVERIFY2(logo.waitForLog("opened \"" + data.filePath("sample.mdb").toUtf8()), logo.log().constData());
    }

    // The export is written by modules/darvel-reports.so, which Darvel loads from beside itself; a
    // program without it says so in Persian and writes nothing.
    void exportRunsThroughTheModuleBesideTheProgram()
    {
        QTemporaryDir home, data, alone;
        {
            // This run gives the folder a database for the export to read. The block ends it, so
            // the export below does not meet a running Darvel.
            Program first(DARVEL_BIN, home.path(), data.path());
            first.start();
            QVERIFY2(first.waitForLog("main window shown"), first.log().constData());
        }
        Program darvel(DARVEL_BIN, home.path(), data.path());
        darvel.start({"--export", data.filePath("all.xlsx")});
        QVERIFY(darvel.process().waitForFinished(15000));
        QVERIFY2(darvel.waitForLog("loaded \"" + QFileInfo(DARVEL_BIN).absolutePath().toUtf8()
                                   + "/modules/darvel-reports.so"),
                 darvel.log().constData());
        QCOMPARE(darvel.process().exitCode(), 0);
        QFile xlsx(data.filePath("all.xlsx"));
        QVERIFY(xlsx.open(QIODevice::ReadOnly));
        // An xlsx file is a zip archive, and those begin with the letters PK.
        QCOMPARE(xlsx.read(2), QByteArray("PK"));

        // The copy stands in a folder without modules, while the data folder is the same one that
        // worked above, so the missing module is the one difference.
        const QString copy = alone.filePath("Darvel");
        QVERIFY(QFile::copy(DARVEL_BIN, copy));
        Program without(copy, home.path(), data.path());
        without.start({"--export", data.filePath("again.csv")});
        QVERIFY(without.process().waitForFinished(15000));
        QVERIFY(without.process().exitCode() != 0);
        // waitForLog() was not called here, so the message is still unread in the process.
        const QString told = QString::fromLocal8Bit(without.process().readAllStandardError() + without.log());
        QVERIFY2(told.contains(QStringLiteral("بار نشد")) && told.contains(alone.filePath("modules/darvel-reports.so")),
                 qPrintable(told));
        QVERIFY(!QFileInfo::exists(data.filePath("again.csv")));

        // A module that is not one (a broken copy) is refused at load, with the same care.
        QVERIFY(QDir(alone.path()).mkpath("modules"));
        // Now a file exists under the right name but is no library, so the message must differ
        // from the one for a missing file.
        QFile broken(alone.filePath("modules/darvel-reports.so"));
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a library") > 0);
        // Closing writes out the buffered bytes before the program tries to load the file.
        broken.close();
        Program mismatched(copy, home.path(), data.path());
        mismatched.start({"--export", data.filePath("again.csv")});
        QVERIFY(mismatched.process().waitForFinished(15000));
        QVERIFY(mismatched.process().exitCode() != 0);
        const QString refused = QString::fromLocal8Bit(mismatched.process().readAllStandardError());
        QVERIFY2(refused.contains(QStringLiteral("جور نیست")), qPrintable(refused));
        QVERIFY(!QFileInfo::exists(data.filePath("again.csv")));
    }
};

// The windows belong to the child processes, so the test itself runs without a GUI application.
QTEST_GUILESS_MAIN(TestPrograms)
#include "test_programs.moc"
