#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

namespace darvel::shell {

// Refuses every printable character that is not a digit with a beep and the notice
// "شما بايد عدد وارد كنيد" owned by the window; every other key (Tab, Esc, Enter,
// Backspace, Delete, arrows, Home/End, shortcuts) does what it does everywhere else.
// Persian and Arabic-Indic digits are taken as the same ASCII digits.
class DigitFilter final : public QObject {
public:
    // A box that shows digits as the user reads them (an age) gets every accepted digit in
    // that form; its stored value is asciiDigits() of its text.
    DigitFilter(QWidget* box, QWidget* noticeOwner, bool displayForm = false);
    static bool refuses(const QKeyEvent* key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
    bool m_displayForm;
};

} // namespace darvel::shell
