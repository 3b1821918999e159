#include "restore.h"

#include "copysteps.h"
#include "database.h"
#include "datafolder.h"
#include "logging.h"
#include "recovery.h"
#include "servercopy.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace darvel::datacopy {

namespace {

using Step = RestoreProgress::Step;

// The progress the restore's thread writes and the caller's thread reads.
class Progress {
public:
    void begin(Step step, qint64 total)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now = {step, 0, total};
    }
    void advance(qint64 by)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now.done = qMin(m_now.done + by, m_now.total);
    }
    RestoreProgress now() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    // Counts the steps of a copy: copyDataFile and decryptDataFile call it before each.
    Between counter(qint64 bytesPerCall)
    {
        return [this, bytesPerCall] { advance(bytesPerCall); };
    }

private:
    mutable std::mutex m_mutex;
    RestoreProgress m_now;
};

// Runs the work on a thread of its own and calls the watch on this one until it is done.
template <typename Work> void runBeside(Work work, const Progress& progress, const RestoreWatch& watch)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!done) {
        lock.unlock();
        if (watch)
            watch(progress.now());
        lock.lock();
        ended.wait_for(lock, std::chrono::milliseconds(15), [&] { return done; });
    }
    lock.unlock();
    worker.join();
    if (watch)
        watch(progress.now());
}

QString describe(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The store's reasons name the file they looked at; the user chose another.
QString namingSource(QString why, const QString& looked, const QString& source)
{
    return why.replace(describe(looked), describe(source));
}

// Holds the main database for the restore: no other connection (another Darvel, an export
// from the command line) reads or writes it until the restore lets go. Created, used and
// removed on the restore's own thread.
class DatabaseHold {
public:
    enum class State { Held, InUse, Unusable, Missing };

    explicit DatabaseHold(const QString& database)
        : m_name(QStringLiteral("darvel-restore-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
    {
        if (!QFileInfo::exists(database)) {
            m_state = State::Missing;
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(database);
        // A write of another program takes milliseconds; a reader that holds on longer is told.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            m_why = db.lastError().text();
            m_state = State::Unusable;
            return;
        }
        // Taking the lock passes through a shared one, for which SQLite first rolls back a
        // journal that a write cut off by a crash left (a hot one).
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
            m_state = State::Held;
            return;
        }
        m_why = q.lastError().text();
        const QString code = q.lastError().nativeErrorCode();
        // 5 and 6: SQLITE_BUSY and SQLITE_LOCKED, with their extended codes.
        const int primary = code.toInt() & 0xff;
        m_state = primary == 5 || primary == 6 ? State::InUse : State::Unusable;
    }
    ~DatabaseHold() { release(); }

    State state() const { return m_state; }
    QString why() const { return m_why; }

    void release()
    {
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_state == State::Held)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    QString m_name;
    State m_state = State::Unusable;
    QString m_why;
};

QString journalOf(const QString& database)
{
    return database + QStringLiteral("-journal");
}

struct Work {
    QString source;
    QString password;
    bool encrypted = false;
    RestoreResult result;
    Progress progress;
    bool stopped = false; // a test ended the work at a step, as a crash there would

    bool fail(RestoreFailure failure, const QString& why)
    {
        result.ok = false;
        result.failure = failure;
        result.error = why;
        return false;
    }

    // Writes the backup's records, decrypted or as they are, into the temporary file beside
    // the database; beside false (a server's), an encrypted backup's into target itself.
    bool writeRecords(const QString& target, bool beside)
    {
        const qint64 size = QFileInfo(source).size();
        QString why;
        if (encrypted) {
            progress.begin(Step::Decrypting, size);
            if (!decryptDataFile(source, beside ? detail::besideName(target) : target, password,
                                 progress.counter(encrypted::chunkSize), &why, &result.decryptFailure))
                // Writing the records out is the copy's part, whatever the backup's kind.
                return fail(result.decryptFailure == DecryptFailure::WriteFailed ? RestoreFailure::Copy
                                                                                 : RestoreFailure::Decrypt,
                            why);
            return true;
        }
        progress.begin(Step::Copying, size);
        QFile in(source);
        if (!detail::openSource(in, &why))
            return fail(RestoreFailure::Copy, why);
        return detail::writeBeside(in, target, progress.counter(copyChunk), &why) || fail(RestoreFailure::Copy, why);
    }

    bool check(const QString& file)
    {
        progress.begin(Step::Checking, 0);
        QString why;
        if (!store::checkDatabaseFile(store::Db::Main, file, &why))
            return fail(RestoreFailure::Refused, namingSource(why, file, source));
        return true;
    }

    bool stop(testing::Step step)
    {
        stopped = detail::stopAfter(step);
        return stopped;
    }

    // Steps 1 to 4 in the data folder; on the restore's own thread.
    bool intoFile(const QString& database, const QString& keptCopy)
    {
        progress.begin(Step::Preparing, 0);
        DatabaseHold hold(database);
        if (hold.state() == DatabaseHold::State::InUse)
            return fail(
                RestoreFailure::InUse,
                QStringLiteral(
                    "پایگاه داده‌ی برنامه را هم‌اکنون برنامه‌ی دیگری باز نگه داشته است "
                    "(برای نمونه خروجی‌گرفتن از اطلاعات یا دارولی دیگر)؛ چیزی بازیابی نشد. "));
        // The journal must never lie beside the restored file, where SQLite would play it into
        // it. Held, the database has none that is hot (SQLite rolled it back): one that is left
        // is one SQLite ignores (a header never finished, or zeroed by a commit cut off before
        // the file went), and it goes. A database that does not open may still have a hot
        // journal: that one goes with the kept copy, whose journal it is from then on.
        const QString journal = journalOf(database);
        bool journalMoved = false;
        std::function<void()> moveJournal, putJournalBack;
        if (hold.state() == DatabaseHold::State::Held || hold.state() == DatabaseHold::State::Missing) {
            if (QFile::remove(journal))
                qCInfo(base::log::backup) << "removed a journal nothing writes:" << journal;
        } else if (hold.state() == DatabaseHold::State::Unusable) {
            qCWarning(base::log::backup) << "the database to replace does not open:" << hold.why();
            moveJournal = [&] {
                if (QFileInfo::exists(journal)) {
                    QFile::remove(journalOf(keptCopy));
                    journalMoved = QFile::rename(journal, journalOf(keptCopy));
                }
            };
            putJournalBack = [&] {
                if (journalMoved)
                    QFile::rename(journalOf(keptCopy), journal);
            };
        }
        if (stop(testing::Step::DatabaseHeld))
            return false;
        const QString copy = detail::besideName(database);
        if (!writeRecords(database, true))
            return false;
        if (stop(testing::Step::CopyWritten))
            return false;
        if (!check(copy))
            return false;
        if (stop(testing::Step::Checked))
            return false;
        progress.begin(Step::Replacing, 0);
        const std::function<void()> beforeRename = [&] {
            if (moveJournal)
                moveJournal();
#ifdef Q_OS_WIN
            // Windows renames nothing over a file that is open: the hold goes first.
            hold.release();
#endif
        };
        QString why;
        if (!detail::putInPlace(database, keptCopy, &why, beforeRename, putJournalBack)) {
            stopped = why.isEmpty();
            return stopped || fail(RestoreFailure::Copy, why);
        }
        hold.release();
        return true;
    }
};

RestoreResult intoServer(Work& work, const QString& dataDir, const RestoreWatch& watch)
{
    // The decrypted copy never leaves the data folder's private database folder (which a
    // workstation on a server may not have yet), and goes when the restore ends.
    const QString folder = QFileInfo(store::filePath(store::Db::Main, dataDir)).absolutePath();
    std::unique_ptr<QTemporaryFile> plain;
    QString file = work.source;
    bool ok = true;
    if (work.encrypted) {
        store::makePrivateFolder(folder);
        plain = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/restore-XXXXXX.tmp"));
        if (!plain->open()) {
            work.fail(RestoreFailure::Copy, plain->errorString());
            return work.result;
        }
        plain->close();
        file = plain->fileName();
    }
    runBeside(
        [&] {
            ok = (!work.encrypted || work.writeRecords(file, false)) && !work.stop(testing::Step::CopyWritten)
                 && work.check(file) && !work.stop(testing::Step::Checked);
        },
        work.progress, watch);
    if (!ok)
        return work.result;
    // The rows go in through the store's own connection, which lives on this thread.
    work.progress.begin(Step::Server, 0);
    if (watch)
        watch(work.progress.now());
    QString why;
    if (!store::replaceServerRows(store::Db::Main, file, &why))
        work.fail(RestoreFailure::Server, namingSource(why, file, work.source));
    else
        work.result.ok = true;
    return work.result;
}

} // namespace

RestoreResult restoreDatabase(const QString& source, const QString& password, const QString& dataDir,
                              const RestoreWatch& watch)
{
    Work work;
    work.source = source;
    work.password = password;
    // A missing file or a folder is told in the store's words before anything is touched.
    QString why;
    if (!QFileInfo(source).isFile() && !store::checkDatabaseFile(store::Db::Main, source, &why)) {
        work.fail(RestoreFailure::Refused, why);
        return work.result;
    }
    work.encrypted = isEncryptedBackup(source);
    QElapsedTimer timer;
    timer.start();
    if (store::isOnServer(store::Db::Main)) {
        intoServer(work, dataDir, watch);
        qCInfo(base::log::backup) << "restore to the server" << (work.result.ok ? "done" : "failed") << "in"
                                  << timer.elapsed() << "ms";
        return work.result;
    }

    const QString database = store::filePath(store::Db::Main, dataDir);
    const QString keptCopy = store::keptCopyPath(dataDir);
    store::closeDatabase(store::Db::Main);
    bool ok = false;
    runBeside([&] { ok = work.intoFile(database, keptCopy); }, work.progress, watch);
    work.result.ok = ok;
    if (work.stopped)
        work.result.failure = RestoreFailure::Copy;
    else
        QFile::remove(detail::besideName(database)); // a copy that did not become the database
    qCInfo(base::log::backup) << "restore" << (ok ? "done" : "failed") << "in" << timer.elapsed() << "ms";

    // The database is back in use, the restored one or the old one after a failure.
    if (!store::openDatabase(store::Db::Main, dataDir, &why)) {
        work.result.reopened = false;
        work.result.reopenError = why;
        qCWarning(base::log::backup) << "the database did not open again:" << why;
    }
    return work.result;
}

QString serverBackupCopyName()
{
    return QStringLiteral("server-backup.tmp");
}

void removeLeftovers(const QString& dataDir)
{
    const QDir data(dataDir);
    const QString databaseFolder = QFileInfo(store::filePath(store::Db::Main, dataDir)).absolutePath();
    QStringList gone;
    auto removeMatching = [&gone](const QString& folder, const QStringList& patterns) {
        QDirIterator it(folder, patterns, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            const QString file = it.next();
            if (QFile::remove(file))
                gone << file;
        }
    };
    removeMatching(databaseFolder, {QStringLiteral("*.darvel-copy"), QStringLiteral("restore-*.tmp")});
    removeMatching(data.filePath(QStringLiteral("Back")), {QStringLiteral("*.darvel-copy")});
    removeMatching(dataDir, {serverBackupCopyName(), serverBackupCopyName() + QStringLiteral(".creating")});
    for (const QString& file : std::as_const(gone))
        qCInfo(base::log::backup) << "removed a copy a crash left:" << file;
}

} // namespace darvel::datacopy
