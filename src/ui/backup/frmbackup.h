#pragma once

#include "datacopy.h"
#include "restore.h"
#include "tableview.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace darvel::backup {

// The backup window: copies the main database out to a backup file or a backup file
// back over the main database. It is the program's last window: a successful copy and
// every way of closing it end the program.
class Frmbackup final : public QWidget {
    Q_OBJECT
public:
    explicit Frmbackup(QWidget* parent = nullptr);
    ~Frmbackup() override;

    // Copies with the window's messages; false when the copy failed (already told).
    bool CopyDataFile(const QString& source, const QString& destination);
    // The same for a backup protected by a password.
    bool EncryptDataFile(const QString& source, const QString& destination, const QString& password);
    QString defaultName() const;
    bool isCopying() const { return m_copying; }

    static QString databasePath();
    static QString backupFolder();
    static QString filter(); // "Database Backup |*.mdbB"

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseBackupPath();
    void chooseRestoreFile();
    void makeBackup();
    void restore();
    bool restoreFrom(const QString& source);
    // Runs a copy with the window busy: no other copy starts and the window stays open.
    bool runCopy(const std::function<bool(const datacopy::Between&, QString*)>& copy, QString* error);
    // While a copy runs, the window's commands are off and it cannot be closed; a restore
    // shows what it is doing on the progress bar.
    void setBusy(bool busy, bool withProgress = false);
    void showProgress(const datacopy::RestoreProgress& progress);
    QString startFolder() const;
    void tick();

    std::unique_ptr<store::TableView> m_themeView;
    QLineEdit* m_backupPath = nullptr;
    QLineEdit* m_restorePath = nullptr;
    QLineEdit* m_backupPassword = nullptr;
    QLineEdit* m_backupRepeat = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_dateCopy = nullptr;
    QLabel* m_clock = nullptr;
    QFrame* m_help = nullptr;
    QLabel* m_step = nullptr;
    QProgressBar* m_progress = nullptr;
    QList<QWidget*> m_commands;
    QTimer* m_timer = nullptr;
    bool m_copying = false;
};

} // namespace darvel::backup
