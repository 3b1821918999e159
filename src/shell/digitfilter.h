#pragma once

#include <QObject>

class QWidget;

namespace darvel::shell {

// Lets digits, Backspace and Enter through a text box; any other typed character is
// refused with a beep and the notice "شما بايد عدد وارد كنيد" owned by the window.
// Persian and Arabic-Indic digits are taken as the same digits.
class DigitFilter final : public QObject {
public:
    DigitFilter(QWidget* box, QWidget* noticeOwner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
};

} // namespace darvel::shell
