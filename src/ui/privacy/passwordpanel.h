#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace darvel::privacy {

// The password question shared by the start dialog, the locked test window and the lock
// screen: a hidden box, an OK button and a line that says what went wrong or how long
// to wait after three wrong answers in a row.
class PasswordPanel final : public QWidget {
    Q_OBJECT
public:
    PasswordPanel(const QString& prompt, const QString& okText, QWidget* parent = nullptr);

    QLineEdit* box() const { return m_box; }
    QPushButton* okButton() const { return m_ok; }
    // Looks at the box's password: emits accepted when it is the clinic's.
    void submit();
    // Shows the wait left, if any, and enables the box when it is over.
    void refreshWait();
    // The keyboard to the box, or to the panel while the box waits.
    void takeFocus();

signals:
    void accepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_prompt = nullptr;
    QLineEdit* m_box = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_waitTimer = nullptr;
};

} // namespace darvel::privacy
