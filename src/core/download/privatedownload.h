#pragma once

#include <QString>

#include <memory>

namespace darvel::download {

// The folder of one download: made new for it, for its owner alone, under the parent the
// updater keeps its downloads in, and holding the one file being downloaded. No other
// updater knows its name, so nothing but this download writes the file; once the file is
// complete it is sealed, checked, and that same file is started.
class PrivateDownload final {
public:
    PrivateDownload();
    ~PrivateDownload();
    PrivateDownload(const PrivateDownload&) = delete;
    PrivateDownload& operator=(const PrivateDownload&) = delete;

    // Makes the folder; the file in it (fileName) does not exist yet.
    bool create(const QString& parent, const QString& fileName, QString* error);
    bool isValid() const { return !m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    QString filePath() const;

    // Ends the writing for good: the file becomes read-only (and executable) for its owner
    // and is kept that way until it has been started; false, with a reason, unless it holds
    // exactly the bytes written. On Windows the file is held open without sharing write
    // access, so that no process can open it for writing until the updater has ended.
    bool seal(qint64 writtenBytes, QString* error);

    // Removes the folder and its file.
    void remove();

    // Removes what earlier downloads left under the parent: the folder of one killed
    // half-way and that of the setup program the last update started. Only the holder of the
    // updater's lock may call it.
    static void removeLeftovers(const QString& parent);
    static QString folderPrefix(); // "download-"

private:
    QString m_folder;
    QString m_fileName;
    struct Held;
    std::unique_ptr<Held> m_held;
};

} // namespace darvel::download
