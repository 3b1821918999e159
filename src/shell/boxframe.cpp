#include "boxframe.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QStyledItemDelegate>

namespace darvel::shell {

namespace {
// The window manager's title bar holds an icon and a button or two besides the title, in
// a font that is often bolder than the program's.
int titleWidth(const QWidget* box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(box->windowTitle());
    return text + text / 5 + 120;
}

// Draws each cell's text as a left-to-right run inside the view's own order: a name keeps
// its place at the right edge of a right-to-left list and reads as it is written.
class LeftToRightNames final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->text.isEmpty())
            option->text = QChar(0x2066) + option->text + QChar(0x2069);
    }
};
} // namespace

void fitTitle(QWidget* box)
{
    const int width = titleWidth(box);
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        // A message box sizes itself to its text when shown; a spanning spacer makes its
        // layout at least as wide as the title.
        if (auto* grid = qobject_cast<QGridLayout*>(message->layout()))
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                          grid->columnCount());
        return;
    }
    // An input box keeps itself to its layout's size, which its text box sets.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setMinimumWidth(width - 2 * box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    else
        box->setMinimumWidth(width);
}

void showNamesLeftToRight(QWidget* dialog)
{
    for (const char* name : {"fileNameEdit"})
        if (auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name))) {
            // A line edit takes its text's direction, whatever its layout direction; the
            // direction key is what sets it for good.
            edit->setLayoutDirection(Qt::LeftToRight);
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &key);
        }
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            view && qstrcmp(view->itemDelegate()->metaObject()->className(), "QStyledItemDelegate") == 0)
            view->setItemDelegate(new LeftToRightNames(view));
}

} // namespace darvel::shell
