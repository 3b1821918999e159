#pragma once

#include <QWidget>

class QCheckBox;
class QTimer;

namespace darvel::shell {
class HoverButton;
}

namespace darvel::backup {

// The exit confirmation: leave the program, leave by way of the backup window, or go
// back to a new main window.
class exitpro final : public QWidget {
    Q_OBJECT
public:
    explicit exitpro(QWidget* parent = nullptr);

    // The confirmation that is shown now, or a new one.
    static exitpro* instance();

    QCheckBox* backupBox() const { return m_check; }
    shell::HoverButton* confirmButton() const { return m_confirm; }
    shell::HoverButton* cancelButton() const { return m_cancel; }

    void confirm();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCheckBox* m_check = nullptr;
    shell::HoverButton* m_confirm = nullptr;
    shell::HoverButton* m_cancel = nullptr;
    QTimer* m_timer2 = nullptr;
    QTimer* m_timer3 = nullptr;
    bool m_cancelled = false;
};

} // namespace darvel::backup
