#include "logotheme.h"

#include "database.h"
#include "logging.h"
#include "serversettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <optional>

namespace darvel::logotool {

namespace {
// The theme of a main database made fresh.
QString startingTheme()
{
    return QStringLiteral("1");
}

// The first settings row's theme in the data folder's main database, opened read-only under
// a connection of its own and closed again, so Darvel's own writes are never held up.
std::optional<QString> themeInFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QString connection = QStringLiteral("logostore-theme");
    std::optional<QString> theme;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT TH FROM Theme ORDER BY rowid LIMIT 1")) && q.next())
                theme = q.value(0).toString();
            else
                qCWarning(base::log::logo) << "no theme read from" << path;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return theme;
}

// While the records are on a server each workstation keeps its own theme; a workstation
// that never chose one shows the server's.
std::optional<QString> themeOnServer(const QString& dataDir)
{
    const QSettings own(QDir(dataDir).filePath(QStringLiteral("workstation.ini")), QSettings::IniFormat);
    if (const QVariant theme = own.value(QStringLiteral("display/theme")); theme.isValid())
        return theme.toString();
    if (!store::isOnServer(store::Db::Logo))
        return std::nullopt;
    // The logo lies in the same server database as the settings row.
    QSqlQuery q(store::database(store::Db::Logo));
    if (q.exec(QStringLiteral("SELECT th FROM theme LIMIT 1")) && q.next())
        return q.value(0).toString();
    return std::nullopt;
}
} // namespace

QString chosenTheme(const QString& dataDir)
{
    store::ServerSettings server;
    QString unused;
    const bool onServer = store::ServerSettings::load(dataDir, &server, &unused) && server.enabled;
    const std::optional<QString> theme =
        onServer ? themeOnServer(dataDir) : themeInFile(store::filePath(store::Db::Main, dataDir));
    return theme.value_or(startingTheme());
}

} // namespace darvel::logotool
