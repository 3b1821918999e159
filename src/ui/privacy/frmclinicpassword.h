#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace darvel::privacy {

// Sets, changes and removes the clinic password and sets the idle lock's minutes. While a
// password is set, every change asks for it first.
class FrmClinicPassword final : public QDialog {
    Q_OBJECT
public:
    explicit FrmClinicPassword(QWidget* owner = nullptr);

private:
    void save();
    void remove();
    // Checks the current password box; false (already told) when it is not the password.
    bool currentPasswordGiven();

    bool m_isSet = false;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_repeat = nullptr;
    QSpinBox* m_minutes = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace darvel::privacy
