/*
 * Passes or swallows each key press of one text box: false from the filter lets the box handle the
 * key, true ends it here.
 */
#include "digitfilter.h"

#include "ui.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace darvel::shell {

DigitFilter::DigitFilter(QWidget* box, QWidget* noticeOwner) : QObject(box), m_owner(noticeOwner)
{
    box->installEventFilter(this);
}

bool DigitFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        return false;
    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false; // not a typed character: navigation, Tab, shortcuts
    const QChar c = text.at(0);
    if (c >= '0' && c <= '9')
        return false;
    // ASCII digits have already been let through, so this takes the others: ۵ has the digit value
    // 5, so "5" is inserted and the key is swallowed, or the box would take ۵ as well.
    if (c.isDigit() && c.digitValue() >= 0) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            edit->insert(QString::number(c.digitValue()));
        return true;
    }
    QApplication::beep();
    showNotice(m_owner, QStringLiteral("شما بايد عدد وارد كنيد"), 1000);
    return true;
}

} // namespace darvel::shell
