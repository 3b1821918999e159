#pragma once

#include <QDialog>

class QPushButton;

namespace darvel::privacy {

class PasswordPanel;

// A small window that asks for the clinic password; accepted only on the right one.
class FrmPassword final : public QDialog {
    Q_OBJECT
public:
    FrmPassword(QWidget* owner, const QString& title, const QString& prompt, const QString& cancelText);
    PasswordPanel* panel() const { return m_panel; }

private:
    PasswordPanel* m_panel = nullptr;
};

// At start, before the main window reads a record: true when no password is set or the
// right one was given, false when the user chose to leave.
bool askAtStart();
// Before a locked test window is left early: true when the right password was given.
bool askToLeave(QWidget* owner);

// The theme number stored in the main database's settings row, for the windows of this
// folder (empty while the database is not open: the plain look).
QString storedTheme();

} // namespace darvel::privacy
