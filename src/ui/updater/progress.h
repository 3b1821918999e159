#pragma once

#include "filedownloader.h"
#include "webfetch.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace darvel::updater {

// The updater's window: downloads the new setup program into the updater's folder,
// checks the maker's signature on it, and starts it.
class Progress final : public QWidget {
    Q_OBJECT
public:
    explicit Progress(QWidget* parent = nullptr);

    static QString setupName(); // "setup-Darvel.exe"
    QString address() const;
    // The folder the setup program is saved in: the updater's own.
    void setFolder(const QString& folder) { m_folder = folder; }
    QString folder() const { return m_folder; }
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
    bool checkRelease(const QString& file, QString* why);
    QString partialPath() const;

    download::FileDownloader* m_downloader = nullptr;
    http::WebFetch* m_fetch = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_percent = nullptr;
    QPushButton* m_button = nullptr;
    QLineEdit* m_address = nullptr;
    QString m_folder;
    QString m_publicKey;
    QString m_host;
    QString m_destination;
    bool m_running = false;
    bool m_cancelled = false;
};

} // namespace darvel::updater
