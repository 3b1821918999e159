#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace darvel::update {

// Asks the maker's web host for the latest version and, when it is newer, hands over to
// the updater program and ends the main program.
class FrmUpdate final : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdate(QWidget* parent = nullptr);

    void check();
    bool isChecking() const { return m_checking; }

    // The whole check ends by this deadline, however slowly the server answers.
    static constexpr int deadlineMs = 20000;
    static void setDeadlineForTesting(int milliseconds);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void finish();

    QPushButton* m_check = nullptr;
    bool m_checking = false;
};

} // namespace darvel::update
