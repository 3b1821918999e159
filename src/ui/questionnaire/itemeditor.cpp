#include "itemeditor.h"

#include "frm1.h"
#include "persian.h"
#include "tableview.h"
#include "ui.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>

#include <memory>

namespace darvel::questionnaire {

using shell::setTwipsGeometry;

namespace {

class ItemEditor final : public QObject {
    Q_OBJECT
public:
    explicit ItemEditor(mainwindow::Frm1* main)
        : QObject(main), m_main(main), m_view(store::Db::Main, QStringLiteral("QUS"))
    {
        QFrame* frame = main->panel(QStringLiteral("Frame1"));
        auto* label =
            shell::label(frame, QStringLiteral("SkinLabel7"), QStringLiteral(": شماره سوال  "), {7800, 120, 1800, 400});
        m_number = shell::lineEdit(frame, QStringLiteral("Text21"), QString(), {6900, 120, 900, 400});
        m_number->setAlignment(Qt::AlignCenter);
        m_number->setFrame(false);
        // One narrow digit ("۱") in a wide box: bold and a size up, it reads at a glance.
        QFont numberFont = m_number->font();
        numberFont.setBold(true);
        numberFont.setPointSizeF(numberFont.pointSizeF() + 2);
        m_number->setFont(numberFont);
        m_number->setAccessibleName(QStringLiteral("شماره سوال"));
        label->setBuddy(m_number);
        auto* previous =
            shell::button(frame, QStringLiteral("Command18"), QStringLiteral("<<<قبلي"), {5400, 90, 1350, 450});
        auto* next =
            shell::button(frame, QStringLiteral("Command14"), QStringLiteral("بعدي >>>"), {3900, 90, 1350, 450});
        const char* const fields[] = {"QU1", "QU2", "QU3", "QU4", "QU5"};
        int top = 660;
        for (int i = 0; i < 5; ++i) {
            auto* box = shell::placed(new QTextEdit(frame), QStringLiteral("Text18_%1").arg(i), {120, top, 9555, 600});
            box->setProperty("field", QString::fromLatin1(fields[i]));
            box->setLayoutDirection(Qt::RightToLeft);
            box->setAccessibleName(i == 0 ? QStringLiteral("عنوان سؤال")
                                          : QStringLiteral("جمله‌ی %1").arg(base::displayNumber(i)));
            // Every paragraph right to left at the right edge, even one that starts with a Latin letter.
            QTextOption paragraph = box->document()->defaultTextOption();
            paragraph.setTextDirection(Qt::RightToLeft);
            paragraph.setAlignment(shell::rightEdge);
            box->document()->setDefaultTextOption(paragraph);
            box->setFrameShape(QFrame::NoFrame);
            // the scroll bar comes when a text is longer than its box; a box its text fits shows none
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            box->setAcceptRichText(false);
            box->setTabChangesFocus(true); // a tab character in an item text is never meant
            top += 660;
            m_boxes[i] = box;
        }
        auto* save =
            shell::button(frame, QStringLiteral("Command16"), QStringLiteral("ذخيره "), {5100, 3950, 1500, 450});
        auto* cancel =
            shell::button(frame, QStringLiteral("Command15"), QStringLiteral("انصراف"), {3450, 3950, 1500, 450});

        connect(m_number, &QLineEdit::textChanged, this, &ItemEditor::select);
        connect(next, &QPushButton::clicked, this, [this] { step(+1); });
        connect(previous, &QPushButton::clicked, this, [this] { step(-1); });
        connect(save, &QPushButton::clicked, this, &ItemEditor::save);
        connect(cancel, &QPushButton::clicked, frame, &QWidget::hide);
    }

    void open()
    {
        QFrame* frame = m_main->panel(QStringLiteral("Frame1"));
        setTwipsGeometry(frame, 90, 855, 9795, 4500);
        frame->show();
        frame->raise();
        m_number->setText(QString());
        m_number->setText(QStringLiteral("1"));
        shell::focusFirstControl(frame);
        // Selected, the single digit would show as a thin block beside the cursor, like an empty
        // box; the cursor stands after it instead.
        m_number->deselect();
        m_number->end(false);
    }

private:
    void select()
    {
        const QString text = base::asciiDigits(m_number->text());
        if (text.isEmpty()) {
            m_number->setText(QStringLiteral("1"));
            return;
        }
        m_view.filterByField(QStringLiteral("ID"), text);
        for (QTextEdit* box : m_boxes) {
            box->setPlainText(m_view.text(box->property("field").toString()));
        }
        bool ok = false;
        const double n = text.toDouble(&ok);
        if (ok && n > 13) {
            m_number->setText(QStringLiteral("13"));
        } else if (ok && n < 1) {
            m_number->setText(QStringLiteral("1"));
        } else if (m_number->text() != base::displayDigits(text)) {
            // The number reads in the user's digits, whichever digits were typed.
            const QSignalBlocker quiet(m_number);
            const int cursor = m_number->cursorPosition();
            m_number->setText(base::displayDigits(text));
            m_number->setCursorPosition(cursor);
        }
    }

    void step(int delta) { m_number->setText(QString::number(base::asciiDigits(m_number->text()).toDouble() + delta)); }

    void save()
    {
        // A number that names no item (2.5) shows no row: there is nothing to write.
        if (!m_view.hasCurrent()) {
            shell::showNotice(
                m_main,
                QStringLiteral(
                    "سوالی با این شماره نیست و چیزی ذخیره نشد؛ شماره‌ی سوال را عددی درست از ۱ تا ")
                    + QStringLiteral("۱۳ بنویسید."),
                2000);
            return;
        }
        for (QTextEdit* box : m_boxes)
            m_view.setValue(box->property("field").toString(), box->toPlainText());
        QString error;
        if (!m_view.commit(&error)) {
            shell::message(m_main, QStringLiteral("متن سؤال ذخیره نشد.\n") + error, QStringLiteral("خطا"),
                           shell::Icon::Warning);
            return;
        }
        shell::showNotice(m_main, QStringLiteral("تغييرات با موفقيت ذخيره شد"), 1000);
    }

    mainwindow::Frm1* m_main;
    store::TableView m_view;
    QLineEdit* m_number = nullptr;
    QTextEdit* m_boxes[5] = {};
};

} // namespace

void openItemEditor(mainwindow::Frm1* main)
{
    // The panel is filled when it is first opened, so the main window paints without it.
    auto* editor = main->findChild<ItemEditor*>(QString(), Qt::FindDirectChildrenOnly);
    if (!editor)
        editor = new ItemEditor(main);
    editor->open();
}

} // namespace darvel::questionnaire

#include "itemeditor.moc"
