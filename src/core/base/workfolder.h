#pragma once

#include "folderlock.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace darvel::base {

// A private folder in the system's temporary folder for the pieces of a file being made (an
// export's workbook, a report's parts, the preview's copy): only its owner may enter it, it
// goes with everything in it when done, and should the program be killed meanwhile, the
// next start or the next export removes it (removeLeftoverWorkFolders): the pieces hold
// records.
class WorkFolder final {
public:
    WorkFolder();
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return m_lock != nullptr; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString errorString() const { return m_error; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FolderLock> m_lock;
    QString m_error;
};

// Removes the work folders that no running program holds, and the pieces earlier versions
// left in folders of their own; returns how many folders went. Cheap enough for every start.
int removeLeftoverWorkFolders();

} // namespace darvel::base
