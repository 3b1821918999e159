#include "pathbox.h"

#include "persiantext.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace darvel::backup {

PathBox::PathBox(QWidget* parent) : QLineEdit(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    // Qt lays a line's text out in the direction of its first letter, so a path that starts
    // with a Persian folder would read from the right with its slashes turned round. The
    // direction key a keyboard sends to fix a box's direction fixes it here for good.
    QKeyEvent leftToRight(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
    QLineEdit::keyPressEvent(&leftToRight);
    connect(this, &QLineEdit::textChanged, this, &PathBox::pathChanged);
}

void PathBox::pathChanged(const QString& path)
{
    // The tooltip is a right-to-left label: the path is isolated so its slashes stay put.
    setToolTip(path.isEmpty() ? QString() : base::isolate(path));
    update();
}

QRect PathBox::textArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // QLineEdit's own inner margin of 2 pixels on each side.
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &option, this)
        .marginsRemoved(margins)
        .adjusted(2, 0, -2, 0);
}

QString PathBox::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideLeft, textArea().width());
}

namespace {
// Each folder and file name of a left-to-right path reads in the direction of its own first
// letter: the backup's Persian name «در تاريخ1405.9.27 ساعت(19.13).mdbB» would otherwise have
// its time and brackets turned round by the path around it.
QString namesAsWritten(const QString& path)
{
    QStringList parts = path.split(QLatin1Char('/'));
    for (QString& part : parts)
        if (base::hasRightToLeftLetter(part))
            part = base::isolateAsWritten(part);
    return parts.join(QLatin1Char('/'));
}
} // namespace

QString PathBox::paintedText() const
{
    return namesAsWritten(shownText());
}

void PathBox::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (hasFocus() || (shown == text() && !base::hasRightToLeftLetter(shown)) || echoMode() != QLineEdit::Normal) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(textArea(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextForceLeftToRight, paintedText());
}

} // namespace darvel::backup
