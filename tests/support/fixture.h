#pragma once

#include "database.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWidget>

#include <memory>

// A data folder in a temporary directory, made the working folder, with the three
// databases opened (created fresh unless told otherwise). Boxes that wait for the user
// are scripted; notices are real but quick.
class DataFolderFixture {
public:
    explicit DataFolderFixture(bool openDatabases = true);
    ~DataFolderFixture();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    bool open(QString* error = nullptr);

    // Direct SQL for setting up and checking a case.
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

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Deletes the windows a test left open.
void closeAllWindows();

// The top-level windows of a kind that are shown now, once pending deletions have run.
template <typename T> QList<T*> visibleWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<T*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            found << t;
    return found;
}
