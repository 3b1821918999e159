#pragma once

#include "coredata.h"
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
class DataFolderFixture : public CoreData {
public:
    explicit DataFolderFixture(bool openDatabases = true);
    ~DataFolderFixture();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    bool open(QString* error = nullptr);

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
