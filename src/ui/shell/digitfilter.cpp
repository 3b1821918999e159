#include "digitfilter.h"

#include "persian.h"
#include "ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace darvel::shell {

DigitFilter::DigitFilter(QWidget* box, QWidget* noticeOwner, bool displayForm)
    : QObject(box), m_owner(noticeOwner), m_displayForm(displayForm)
{
    box->installEventFilter(this);
}

bool DigitFilter::refuses(const QKeyEvent* key)
{
    // Tab, Esc, Enter and Backspace carry text too ("\t", "\x1b", "\r", "\b"): only a
    // printable character that is not a digit is refused; every other key keeps its meaning.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (!c.isPrint() || c.category() == QChar::Other_Format)
        return false;
    return !c.isDigit();
}

bool DigitFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!refuses(key)) {
        const QString text = key->text();
        const QChar c = text.isEmpty() ? QChar() : text.at(0);
        // Persian and Arabic-Indic digits are the same digits: the box holds them in one form.
        if (c.isDigit() && c.digitValue() >= 0
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const QString digit = QString::number(c.digitValue());
            const QString shown = m_displayForm ? base::displayDigits(digit) : digit;
            auto* edit = qobject_cast<QLineEdit*>(watched);
            // A read-only box takes nothing, from this filter neither.
            if (edit && edit->isReadOnly())
                return true;
            if (edit && shown != text) {
                if (edit->maxLength() > edit->text().size() - edit->selectedText().size())
                    edit->insert(shown);
                return true;
            }
        }
        return false;
    }
    QApplication::beep();
    showNotice(m_owner, QStringLiteral("شما بايد عدد وارد كنيد"), 1000);
    return true;
}

} // namespace darvel::shell
