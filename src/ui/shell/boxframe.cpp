#include "boxframe.h"

#include "persiantext.h"
#include "solar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <cmath>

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

QString persianSize(qint64 bytes)
{
    static const char* const units[] = {"بایت", "کیلوبایت", "مگابایت", "گیگابایت"};
    int unit = 0;
    double size = double(bytes);
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return base::displayNumber(qint64(std::ceil(size))) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

// The file lists in the user's words and digits: each name isolated in the direction of its
// first letter (it keeps its place at the right edge of a right-to-left list and reads as it
// is written), sizes and dates in the reader's digits, dates by the Solar Hijri
// calendar. Only what is drawn changes; the model, and so every name chosen, stays as it is.
// Paints a right-to-left button's picture and text as one group in the middle of the button,
// over the bevel its style (or skin) draws.
class CentredButtonLabel final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || event->type() != QEvent::Paint || button->icon().isNull() || button->text().isEmpty()
            || button->layoutDirection() != Qt::RightToLeft)
            return QObject::eventFilter(watched, event);
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = QStyleOptionButton::None;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDown())
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        if (button->isChecked())
            option.state |= QStyle::State_On;
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStylePainter painter(button);
        painter.drawControl(QStyle::CE_PushButtonBevel, option);
        const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const bool enabled = button->isEnabled();
        const QPixmap picture =
            option.icon.pixmap(option.iconSize, button->devicePixelRatioF(), enabled ? QIcon::Normal : QIcon::Disabled);
        const QSize pictureSize = picture.deviceIndependentSize().toSize();
        const int spacing = 4;
        const int textWidth = button->fontMetrics().horizontalAdvance(option.text);
        const int groupWidth = qMin(area.width(), pictureSize.width() + spacing + textWidth);
        const int right = area.right() - (area.width() - groupWidth) / 2;
        const QRect pictureRect(right - pictureSize.width() + 1,
                                area.top() + (area.height() - pictureSize.height()) / 2, pictureSize.width(),
                                pictureSize.height());
        painter.drawPixmap(pictureRect, picture);
        const QRect textRect(area.left(), area.top(), pictureRect.left() - spacing - area.left(), area.height());
        painter.drawItemText(textRect, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextShowMnemonic,
                             button->palette(), enabled, option.text, QPalette::ButtonText);
        if (button->hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(button);
            focus.rect = button->style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, button);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
        return true;
    }
};

// The folder box of a file dialog shows a path; laid out right to left with the dialog, its
// leading slash moves to its end. The box paints itself here, as Qt's own box does (the frame,
// then the path shortened in its middle), with the path isolated so it reads in the direction
// of its first letter while the box stays right to left. The path itself is left as it is.
class IsolatedPathBox final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.iconSize = box->iconSize();
        option.currentIcon = box->itemIcon(box->currentIndex());
        option.subControls = QStyle::SC_All;
        if (box->view() && box->view()->isVisible())
            option.state |= QStyle::State_On;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const int room = field.width() - option.iconSize.width() - 4;
        option.currentText =
            base::isolateAsWritten(option.fontMetrics.elidedText(box->currentText(), Qt::ElideMiddle, room));
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

class PersianFileList final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* files = qobject_cast<const QFileSystemModel*>(index.model());
        if (!files || option->text.isEmpty())
            return;
        option->text = fileListText(files->fileInfo(index), index.column(), option->text);
    }
};
} // namespace

QString fileListText(const QFileInfo& info, int column, const QString& shown)
{
    switch (column) {
    case 0:
        return base::isolateAsWritten(shown);
    case 1:
        return info.isFile() ? persianSize(info.size()) : shown;
    case 2:
        return info.isDir()              ? QStringLiteral("پوشه")
               : info.suffix().isEmpty() ? QStringLiteral("پرونده")
                                         : QStringLiteral("پرونده‌ی ") + base::isolate(info.suffix());
    case 3:
        // Read as a Persian reader reads it: the date first, at the right, then the time.
        if (const QDateTime changed = info.lastModified(); changed.isValid())
            return QChar(0x2067)
                   + base::displayDigits(calendar::SolarDate(changed, 0) + QLatin1Char(' ')
                                         + changed.time().toString(QStringLiteral("HH:mm")))
                   + QChar(0x2069);
        return shown;
    default:
        return shown;
    }
}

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

void padButtons(QWidget* box)
{
    auto* painter = new CentredButtonLabel(box);
    for (QPushButton* button : box->findChildren<QPushButton*>()) {
        button->installEventFilter(painter);
        // room of about a letter's height on each side of the picture and text
        const int room = button->fontMetrics().height();
        button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width() + room));
    }
}

void showNamesAsWritten(QWidget* dialog)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // A line edit in a right-to-left dialog lays every text out right to left, which moves
        // a path's leading slash to its end; each name or path takes the direction of its first
        // letter instead. The direction key is what a line edit keeps for good.
        const auto followText = [edit](const QString& text) {
            QKeyEvent key(QEvent::KeyPress, text.isRightToLeft() ? Qt::Key_Direction_R : Qt::Key_Direction_L,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &key);
        };
        followText(edit->text());
        QObject::connect(edit, &QLineEdit::textChanged, edit, followText);
    }
    if (auto* lookIn = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo")))
        lookIn->installEventFilter(new IsolatedPathBox(lookIn));
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog->findChild<QAbstractItemView*>(QString::fromLatin1(name));
            view && qstrcmp(view->itemDelegate()->metaObject()->className(), "QStyledItemDelegate") == 0)
            view->setItemDelegate(new PersianFileList(view));
}

} // namespace darvel::shell
