/*
 * Sorts database errors into kinds of failure and words them in Persian for the user. An error
 * with a five-character code is judged by that code first; if no code fits, its text goes to the
 * second classify(), which looks for known phrases. There the first match wins, so the order of
 * the tests is part of the logic. failureSentence() then words the kind, and withDetail() can
 * append the engine's own text.
 */
#include "failure.h"

#include "persiantext.h"

#include "persiantext.h"

#include <QStringList>

namespace darvel::store {

namespace {

// The match is case-sensitive and classify() lowers its text first, so the words passed in must be
// lower case.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (text.contains(QLatin1String(w)))
            return true;
    return false;
}

} // namespace

Failure classify(const QSqlError& error, When when)
{
    // The server's SQLSTATE says it exactly when there is one; libpq's own failures (the
    // connection, the network) come with none and are read from their words.
    const QString code = error.nativeErrorCode();
    if (code.size() == 5) {
        if (code == QLatin1String("53100"))
            return Failure::DiskFull;
        // This code also belongs to class 28, so it has to be tested before the class as a whole,
        // or a refused machine would read as a wrong password.
        if (code == QLatin1String("28000") && error.text().contains(QLatin1String("pg_hba")))
            return Failure::NotAllowed;
        if (code.startsWith(QLatin1String("28")))
            return Failure::Credentials;
        if (code == QLatin1String("3D000"))
            return Failure::NoDatabase;
        // A serialization failure and a deadlock: the server undid the transaction, and the same
        // work may succeed when run again.
        if (code == QLatin1String("40001") || code == QLatin1String("40P01"))
            return Failure::Conflict;
        if (code == QLatin1String("23505"))
            return Failure::Taken;
        if (code == QLatin1String("25006"))
            return Failure::ReadOnly;
        if (code == QLatin1String("42P01") || code == QLatin1String("42703"))
            return Failure::Incomplete;
        // The server cancelled the statement, as it does when statement_timeout runs out. The code
        // begins with 57 but not 57P, so the test below would not catch it.
        if (code == QLatin1String("57014"))
            return Failure::NoAnswer;
        // Class 08 holds the connection exceptions; 57P covers a server shutting down or not yet
        // accepting connections, such as 57P01.
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
            return Failure::Lost;
    }
    // Reached with no code, a code of another length, or a five-character one not listed above.
    return classify(error.text(), when);
}

Failure classify(const QString& driverText, When when)
{
    const QString t = driverText.toLower();
    // Ordered: a refusal in pg_hba.conf names the user and "SSL off"; a lost TLS connection
    // says "SSL SYSCALL"; both are neither a password nor a TLS failure.
    if (t.contains(QLatin1String("pg_hba")))
        return Failure::NotAllowed;
    if (containsAny(t, {"database or disk is full", "no space left on device", "could not extend file", "disk full"}))
        return Failure::DiskFull;
    if (containsAny(t, {"connection refused"}))
        return Failure::Refused;
    if (containsAny(t, {"no route to host", "network is unreachable", "host is unreachable"}))
        return Failure::NoRoute;
    if (containsAny(t, {"could not translate host name", "name or service not known",
                        "temporary failure in name resolution", "nodename nor servname"}))
        return Failure::UnknownHost;
    // Stands before the lost-connection test, so "SSL SYSCALL error: Connection timed out" reads
    // as NoAnswer, not Lost.
    if (containsAny(t, {"timeout expired", "timed out", "timeout"}))
        return Failure::NoAnswer;
    // Must stay above the TLS test: while connecting, "SSL SYSCALL error: EOF detected" would
    // otherwise match "ssl" there.
    if (containsAny(t, {"server closed the connection", "terminating connection", "no connection to the server",
                        "connection to server was lost", "could not receive data", "could not send data", "ssl syscall",
                        "eof detected", "connection has been closed", "connection reset", "broken pipe",
                        "connection not open", "server conn crashed", "lost synchronization"}))
        return Failure::Lost;
    // The second half catches a missing role whose name is not in straight double quotes. Testing
    // roles before databases keeps a missing role apart from a missing database, as both messages
    // say "does not exist".
    if (containsAny(t, {"password", "authentication", "role \""})
        || (t.contains(QLatin1String("role")) && t.contains(QLatin1String("does not exist"))))
        return Failure::Credentials;
    // On a connection already open these words do not point to its setup, so the text goes on to
    // the tests below.
    if (when == When::Connecting && containsAny(t, {"ssl", "certificate", "tls"}))
        return Failure::Tls;
    // Both phrases are needed, since PostgreSQL says "does not exist" of tables and columns as
    // well.
    if (t.contains(QLatin1String("database")) && t.contains(QLatin1String("does not exist")))
        return Failure::NoDatabase;
    // SQLite writes "readonly database", PostgreSQL "read-only transaction".
    if (containsAny(t, {"readonly database", "read-only", "read only"}))
        return Failure::ReadOnly;
    if (containsAny(t, {"database is locked", "database table is locked", "database is busy"}))
        return Failure::Busy;
    if (containsAny(t, {"malformed", "file is not a database", "disk i/o error"}))
        return Failure::Damaged;
    if (containsAny(t, {"no such table", "no such column"}))
        return Failure::Incomplete;
    // The first phrase is SQLite's, the second PostgreSQL's.
    if (containsAny(t, {"unique constraint failed", "duplicate key"}))
        return Failure::Taken;
    if (containsAny(t, {"could not serialize", "deadlock detected"}))
        return Failure::Conflict;
    return Failure::Other;
}

// The host is used only for UnknownHost, the database name only for NoDatabase and the seconds
// only for NoAnswer, so a caller may leave out the rest. An omitted name shows as empty quotation
// marks.
QString failureSentence(Failure failure, const QString& host, const QString& dbname, int seconds)
{
    switch (failure) {
    case Failure::Lost:
        return QStringLiteral("ارتباط با سرور قطع شد.");
    case Failure::NoAnswer:
        // Zero means the length of the wait is not known, and the sentence then speaks of a few
        // seconds.
        if (seconds > 0)
            return QStringLiteral(
                       "سرور در %1 ثانیه پاسخ نداد؛ کار نیمه‌کاره رها شد.")
                .arg(base::displayNumber(seconds));
        return QStringLiteral("سرور در چند ثانیه پاسخ نداد.");
    case Failure::Refused:
        return QStringLiteral(
            "سرور اتصال را نپذیرفت (برنامه‌ی سرور روشن نیست یا نشانی و درگاه درست نیست).");
    case Failure::NoRoute:
        return QStringLiteral(
            "رایانه‌ی سرور در شبکه در دسترس نیست (شبکه‌ی این رایانه یا نشانی سرور را ببینید).");
    case Failure::UnknownHost:
        return QStringLiteral("نام سرور «%1» شناخته نشد.").arg(host);
    case Failure::NotAllowed:
        return QStringLiteral(
            "سرور اتصال از این رایانه را نمی‌پذیرد (در پرونده‌ی pg_hba.conf سرور به آن اجازه داده نشده است).");
    case Failure::Credentials:
        return QStringLiteral(
            "نام کاربری یا گذرواژه پذیرفته نشد (پرونده‌ی ‎.pgpass را ببینید).");
    case Failure::Tls:
        return QStringLiteral("اتصال امن (TLS) برقرار نشد.");
    case Failure::NoDatabase:
        return QStringLiteral("پایگاه داده‌ی «%1» روی سرور نیست.").arg(dbname);
    case Failure::DiskFull:
        return QStringLiteral("دیسک پر است و جایی برای نوشتن نمانده است؛ جایی باز کنید و دوباره بکوشید.");
    case Failure::ReadOnly:
        return QStringLiteral(
            "پایگاه داده تنها خواندنی است و در آن نوشته نمی‌شود.");
    case Failure::Busy:
        return QStringLiteral(
            "پایگاه داده در دست برنامه‌ی دیگری است؛ کمی بعد دوباره بکوشید.");
    case Failure::Damaged:
        return QStringLiteral(
            "پایگاه داده آسیب دیده است یا دیسک آن خوانده نمی‌شود.");
    case Failure::Incomplete:
        return QStringLiteral("پایگاه داده ناقص است: جدول یا ستونی که دارول به آن نیاز دارد در آن نیست.");
    case Failure::Conflict:
        return QStringLiteral(
            "این کار با نوشتن هم‌زمان رایانه‌ی دیگری برخورد کرد؛ دوباره بکوشید.");
    case Failure::Taken:
        return QStringLiteral("ردیفی با همین کد پیش‌تر ثبت شده است.");
    // Listed by name instead of as a default, so that a compiler can warn when a new Failure has
    // no sentence.
    case Failure::Other:
        break;
    }
    return QStringLiteral("کار پایگاه داده انجام نشد.");
}

QString withDetail(const QString& sentence, const QString& detail)
{
    // Joins a message of several lines into one and drops the newline at its end; a detail of
    // blanks alone becomes empty and adds nothing.
    const QString d = detail.simplified();
    if (d.isEmpty())
        return sentence;
    // U+2068 takes its direction from the first strong letter of the detail, and U+2069 must close
    // it.
    return sentence + QStringLiteral("\nجزئیات: \u2068") + d + QChar(0x2069);
}

} // namespace darvel::store
