#pragma once

#include "database.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

// Direct SQL for setting up and checking a case on the open databases. No widget: the tests of
// the cores use it as the window tests do (through DataFolderFixture).
struct CoreData {
    static QVariant scalar(const QString& sql, const QVariantList& values = {},
                           darvel::store::Db db = darvel::store::Db::Main);
    static bool exec(const QString& sql, const QVariantList& values = {},
                     darvel::store::Db db = darvel::store::Db::Main);
    static QStringList column(const QString& sql, const QVariantList& values = {},
                              darvel::store::Db db = darvel::store::Db::Main);
    // Adds a subject row and its answer row; answers are 13 texts or fewer (rest empty).
    static void addSubject(const QString& code, const QString& first = QStringLiteral("علی"),
                           const QString& last = QStringLiteral("رضایی"), const QString& group = QStringLiteral("A"),
                           const QStringList& answers = {}, bool withAnswerRow = true);
};

// A data folder in a temporary directory with the three databases opened (created fresh unless
// told otherwise), for a core's test: no boxes, no windows, the working folder left alone.
class CoreDataFolder : public CoreData {
public:
    explicit CoreDataFolder(bool openDatabases = true);
    ~CoreDataFolder();
    CoreDataFolder(const CoreDataFolder&) = delete;
    CoreDataFolder& operator=(const CoreDataFolder&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    bool open(QString* error = nullptr);

private:
    QTemporaryDir m_dir;
};
