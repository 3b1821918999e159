#pragma once

#include "filedownloader.h"
#include "privatedownload.h"
#include "webfetch.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace darvel::download {
class FileHash;
class SingleUpdater;
} // namespace darvel::download

namespace darvel::updater {

// The updater's window: downloads the new setup program into a folder of its own under the
// data folder, hashing it as it arrives, checks the maker's signature on it, and starts
// that same file.
class Progress final : public QWidget {
    Q_OBJECT
public:
    explicit Progress(QWidget* parent = nullptr);

    static QString setupName(); // "setup-Darvel.exe"
    QString address() const;
    // Where the downloads go, each into a folder of its own: "Update" in the data folder.
    static QString downloadFolder();
    // Removes what earlier downloads left; only the holder of the updater's lock may.
    static void removeLeftovers();
    // The longest signature file that is read.
    static constexpr qint64 signatureLimit = 4096;
    download::FileDownloader* downloader() const { return m_downloader; }
    QString GetFileName(const QString& url) const { return download::GetFileName(url); }
    static QString ownVersion(); // "2.3"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buttonClicked();
    void downloadFailed(const QString& message);
    void downloadComplete();
    void backToIdle();
    // Stops whatever runs, the download or the fetches after it; nothing is started after it.
    void stopEverything();
    bool checkRelease(const QByteArray& hash, QString* why);

    download::FileDownloader* m_downloader = nullptr;
    http::WebFetch* m_fetch = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_button = nullptr;
    QLineEdit* m_address = nullptr;
    QString m_folder;
    QString m_publicKey;
    QString m_host;
    download::PrivateDownload m_download;
    download::FileHash* m_digest = nullptr; // the running download's hash
    bool m_running = false;
    bool m_cancelled = false;
    bool m_started = false;
    bool m_deleteWhenDone = false;
};

// The updater's start: takes the data folder's updater lock, removes what earlier downloads
// left, and shows the window, which comes to the front when the updater is started again.
// Null when another updater runs (asked to come to the front; the user is told) or the lock
// cannot be made (the user is told), with the program's exit code.
Progress* startUpdater(download::SingleUpdater* single, int* exitCode);

} // namespace darvel::updater
