#include "clinicpassword.h"

#include "database.h"
#include "serverconnection.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sodium.h>

namespace darvel::password {

namespace {

std::function<qint64()> g_clock;
std::function<qint64()> g_steadyClock;

qint64 now()
{
    return g_clock ? g_clock() : QDateTime::currentSecsSinceEpoch();
}

// Milliseconds on a clock that nobody sets: putting the computer's clock forward does not move it.
qint64 steadyNow()
{
    if (g_steadyClock)
        return g_steadyClock();
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// The wait as this process measures it on the steady clock, for the stored wait it was
// started from: whichever of the two ends later ends the wait.
struct SteadyWait {
    qint64 storedUntil = 0; // the stored WaitUntil it belongs to
    qint64 endsAt = 0;      // on the steady clock
};
SteadyWait g_steady;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

struct Row {
    QString hash;
    int idleMinutes = defaultIdleMinutes;
    int failedTries = 0;
    qint64 waitUntil = 0;
};

// The settings database holds at most one row; a missing row is "no password". A row that
// cannot be read is not "no password" but a password that cannot be checked: the user is told
// why, and the question stays.
std::optional<Row> readRow()
{
    Row row;
    if (!store::isOpen(store::Db::Flags))
        return row;
    QSqlQuery q(store::database(store::Db::Flags));
    if (!q.exec(QStringLiteral("SELECT Hash, IdleMinutes, FailedTries, WaitUntil FROM Password LIMIT 1"))) {
        store::reportFailure(store::Db::Flags, q.lastError());
        return std::nullopt;
    }
    if (q.next()) {
        row.hash = q.value(0).toString();
        row.idleMinutes = q.value(1).isNull() ? defaultIdleMinutes : q.value(1).toInt();
        row.failedTries = q.value(2).toInt();
        row.waitUntil = q.value(3).toLongLong();
    }
    return row;
}

bool writeRow(const Row& row, QString* error)
{
    store::Transaction t(store::Db::Flags);
    QSqlQuery q(store::database(store::Db::Flags));
    bool ok = t.isActive() && q.exec(QStringLiteral("DELETE FROM Password"))
              && q.prepare(QStringLiteral(
                  "INSERT INTO Password (Hash, IdleMinutes, FailedTries, WaitUntil) VALUES (?, ?, ?, ?)"));
    if (ok) {
        q.bindValue(0, row.hash);
        q.bindValue(1, row.idleMinutes);
        q.bindValue(2, row.failedTries);
        q.bindValue(3, row.waitUntil);
        ok = q.exec();
    }
    QString why = t.isActive() ? store::failureMessage(store::Db::Flags, q.lastError()) : t.error();
    if (!ok || !t.commit(&why)) {
        if (error)
            *error =
                QStringLiteral("تنظیم رمز در پایگاه داده‌ی تنظیمات نوشته نشد: %1")
                    .arg(why);
        return false;
    }
    return true;
}

// The row to change, or nothing (with the reason) when it cannot be read: a change made on a
// row that was not read would put an empty hash over the password.
std::optional<Row> rowToChange(QString* error)
{
    std::optional<Row> row = readRow();
    if (!row && error)
        *error = QStringLiteral(
            "تنظیم رمز از پایگاه داده‌ی تنظیمات خوانده نشد؛ چیزی تغییر نکرد.");
    return row;
}

// Keeps the password's bytes out of freed memory.
struct WipedBytes {
    QByteArray bytes;
    explicit WipedBytes(const QString& password) : bytes(passwordBytes(password)) {}
    ~WipedBytes() { sodium_memzero(bytes.data(), size_t(bytes.size())); }
};

} // namespace

QByteArray passwordBytes(const QString& password)
{
    return password.normalized(QString::NormalizationForm_KC).toUtf8();
}

std::optional<QString> hashPassword(const QString& password, QString* error)
{
    char out[crypto_pwhash_STRBYTES];
    WipedBytes bytes(password);
    if (!sodiumReady()
        || crypto_pwhash_str(out, bytes.bytes.constData(), quint64(bytes.bytes.size()),
                             crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
               != 0) {
        if (error)
            *error = QStringLiteral("رمز ساخته نشد: حافظه‌ی کافی در دسترس نیست.");
        return std::nullopt;
    }
    return QString::fromLatin1(out);
}

bool verifyHash(const QString& hash, const QString& password)
{
    if (hash.isEmpty() || !sodiumReady())
        return false;
    const QByteArray stored = hash.toLatin1();
    WipedBytes bytes(password);
    return crypto_pwhash_str_verify(stored.constData(), bytes.bytes.constData(), quint64(bytes.bytes.size())) == 0;
}

bool isPasswordSet()
{
    const std::optional<Row> row = readRow();
    return !row || !row->hash.isEmpty();
}

bool setPassword(const QString& password, QString* error)
{
    if (password.isEmpty()) {
        if (error)
            *error = QStringLiteral("رمز نمی‌تواند خالی باشد.");
        return false;
    }
    const std::optional<QString> hash = hashPassword(password, error);
    std::optional<Row> row = hash ? rowToChange(error) : std::nullopt;
    if (!row)
        return false;
    row->hash = *hash;
    row->failedTries = 0;
    row->waitUntil = 0;
    if (!writeRow(*row, error))
        return false;
    g_steady = SteadyWait();
    return true;
}

bool removePassword(QString* error)
{
    std::optional<Row> row = rowToChange(error);
    if (!row)
        return false;
    row->hash.clear();
    row->failedTries = 0;
    row->waitUntil = 0;
    if (!writeRow(*row, error))
        return false;
    g_steady = SteadyWait();
    return true;
}

int idleMinutes()
{
    return qMax(0, readRow().value_or(Row()).idleMinutes);
}

bool setIdleMinutes(int minutes, QString* error)
{
    std::optional<Row> row = rowToChange(error);
    if (!row)
        return false;
    row->idleMinutes = qMax(0, minutes);
    return writeRow(*row, error);
}

int secondsToWait()
{
    const std::optional<Row> read = readRow();
    const qint64 waitUntil = read ? read->waitUntil : 0;
    const qint64 stored = waitUntil - now();
    if (waitUntil != 0 && waitUntil != g_steady.storedUntil) {
        // A wait this process has not measured yet (one left by an earlier start or another
        // program on the same folder): from now on the steady clock counts it too. Only the
        // right password, or a new one, ends a wait early; a row that cannot be read does not.
        g_steady.storedUntil = waitUntil;
        g_steady.endsAt = steadyNow() + qBound<qint64>(0, stored, qint64(waitSeconds)) * 1000;
    }
    const qint64 steady = g_steady.endsAt ? (g_steady.endsAt - steadyNow() + 999) / 1000 : 0;
    // A clock put back must not make the wait longer than it was meant to be: a stored time
    // further away than a whole wait counts for nothing, and the steady clock measures it.
    const qint64 wall = stored > waitSeconds ? 0 : stored;
    return int(qBound<qint64>(0, qMax(wall, steady), qint64(waitSeconds)));
}

Attempt tryPassword(const QString& password)
{
    if (secondsToWait() > 0)
        return Attempt::Waiting;
    const std::optional<Row> read = readRow();
    if (!read)
        return Attempt::Wrong; // the user has been told why it cannot be checked
    Row row = *read;
    // A try that cannot be counted is told: the wait after wrong answers depends on it.
    QString error;
    if (verifyHash(row.hash, password)) {
        g_steady = SteadyWait();
        if (row.failedTries != 0 || row.waitUntil != 0) {
            row.failedTries = 0;
            row.waitUntil = 0;
            if (!writeRow(row, &error))
                store::reportServerTrouble(error);
        }
        return Attempt::Right;
    }
    ++row.failedTries;
    if (row.failedTries >= triesBeforeWait) {
        row.failedTries = 0;
        row.waitUntil = now() + waitSeconds;
        g_steady = {row.waitUntil, steadyNow() + waitSeconds * 1000};
    }
    if (!writeRow(row, &error))
        store::reportServerTrouble(error);
    return Attempt::Wrong;
}

namespace testing {
void setClock(std::function<qint64()> clock)
{
    g_clock = std::move(clock);
}
void setSteadyClock(std::function<qint64()> milliseconds)
{
    g_steadyClock = std::move(milliseconds);
    g_steady = SteadyWait();
}
} // namespace testing

} // namespace darvel::password
