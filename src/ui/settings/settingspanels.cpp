/*
 * Builds the controls of the main window's settings, clinic and theme-list panels and stores what
 * the user changes in them. buildSettings makes one SettingsPanels object per window; its
 * constructor lays out and connects the controls, then loads the stored values into them. The
 * clinic name, address and theme number go through the view that the main window hands out, the
 * logo flag through a view held here, and the digit choice to darvel.ini. chooseTheme ends the
 * window's life: it stores the number, shows the confirmation and closes the window.
 */
#include "settingspanels.h"

#include "inifile.h"

#include "persian.h"

#include "frm1.h"
#include "frmclinicpassword.h"
#include "frmskin.h"
#include "tableview.h"
#include "theme.h"
#include "ui.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace darvel::settings {

using shell::setTwipsGeometry;

namespace {

// The two captions of the logo check box; flagChanged swaps them so that the text states the
// current choice.
const QString showsLogo = QStringLiteral("آرم را نمايش مي دهد");
const QString hidesLogo = QStringLiteral("آرم را نمايش نمي دهد");

// One row of the theme list. The name is read as Latin-1 and the caption as UTF-8; the number is
// what chooseTheme stores and what the swatch is drawn from.
struct ThemeButton {
    const char* name;
    const char* caption;
    int number;
};

// Listed from top to bottom as shown. The numbers in the names do not follow the theme numbers
// (Command45 is theme 1, Command41 is theme 9), so the number is kept as a field of its own.
const ThemeButton themeButtons[] = {
    {"Command45", " تم شماره 1", 1},   {"Command44", "تم شماره 2", 2},   {"Command43", "تم شماره 3", 3},
    {"Command42", "تم شماره 4", 4},    {"Command50", " تم شماره 5", 5},  {"Command49", "تم شماره 6", 6},
    {"Command48", "تم شماره 7", 7},    {"Command47", "تم شماره 8", 8},   {"Command41", "تم شماره 9", 9},
    {"Command52", "تم شماره 10 ", 10}, {"Command53", "تم شماره 11", 11},
};

// Makes a panel button with the hand cursor. The default height suits the settings and clinic
// panels; the theme list passes 480.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                    int height = 450)
{
    auto* b = shell::button(parent, QString::fromLatin1(name), caption, {left, top, width, height});
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The settings panels of one main window, with the window's logo-flag view.
class SettingsPanels final : public QObject {
public:
    // The main window is the QObject parent, so this object is deleted with it and m_main stays
    // valid for the slots. showStored comes last because it uses the boxes that the build methods
    // create.
    SettingsPanels(mainwindow::Frm1* main, std::function<void(mainwindow::Frm1*)> editItems)
        : QObject(main), m_main(main), m_flagView(store::Db::Flags, QStringLiteral("Theme"))
    {
        setObjectName(QStringLiteral("settingsPanels"));
        buildSettingsPanel(std::move(editItems));
        buildClinicPanel();
        buildThemeList();
        showStored();
    }

private:
    void buildSettingsPanel(std::function<void(mainwindow::Frm1*)> editItems)
    {
        QFrame* frame = m_main->panel(QStringLiteral("Frame8"));
        auto* themes = button(frame, "Command68", QStringLiteral("تغيير تم برنامه"), 2850, 240, 2460);
        auto* clinic = button(frame, "Command67", QStringLiteral(" تعريف نام کلينيک"), 2850, 840, 2460);
        auto* items = button(frame, "Command66", QStringLiteral(" ويرايش سوالات"), 2850, 1440, 2460);
        auto* logo = button(frame, "Command65", QStringLiteral("انتخاب آرم کلينيک"), 2850, 2040, 2460);

        // The caption is wider than its label, so it wraps within a height of 700.
        auto* label = shell::label(frame, QStringLiteral("SkinLabel21_8"),
                                   QStringLiteral("وضعيت نمايش آرم را مشخص نمائيد"), {240, 240, 2460, 700});
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);

        // Starts unchecked with the matching caption. Loading a stored 0 changes nothing and so
        // emits no toggled signal, which means flagChanged would not correct a wrong caption here.
        m_flag = shell::checkBox(frame, QStringLiteral("Check1"), hidesLogo, {240, 1020, 2460, 420});
        m_flag->setLayoutDirection(Qt::RightToLeft);

        // The one display setting kept in darvel.ini: digits as 0-9 for a user who prefers them.
        m_digits = new QCheckBox(QStringLiteral("نمایش اعداد با رقم‌های لاتین"), frame);
        m_digits->setObjectName(QStringLiteral("CheckDigits"));
        m_digits->setLayoutDirection(Qt::RightToLeft);
        // Set before the signal is connected, so that showing the current choice does not write
        // darvel.ini again.
        m_digits->setChecked(base::latinDigits());
        setTwipsGeometry(m_digits, 120, 1560, 2580, 420);
        // The choice takes effect in the running program first and is then saved in the process's
        // current directory. If saving fails the user is warned, but the choice is not taken back.
        connect(m_digits, &QCheckBox::toggled, this, [this](bool latin) {
            base::setLatinDigits(latin);
            if (!store::IniSettings::saveLatinDigits(QDir::currentPath(), latin))
                shell::message(
                    m_main, QStringLiteral("این انتخاب در پرونده‌ی darvel.ini ذخیره نشد."),
                    shell::programTitle(), shell::Icon::Warning);
        });

        auto* password = button(frame, "Command70", QStringLiteral("رمز کلینیک"), 240, 2040, 2460);
        auto* exit = button(frame, "Command69", QStringLiteral("خروج"), 240, 2640, 5070);

        connect(themes, &QPushButton::clicked, this, [this] { openSubPanel("Frame6", 3420, 780, 2595, 7575); });
        connect(clinic, &QPushButton::clicked, this, [this] { openSubPanel("Frame9", 1620, 840, 6075, 2295); });
        // The lambda keeps its own copy of editItems, which outlives this method. An empty
        // function is skipped, since calling one would throw std::bad_function_call.
        connect(items, &QPushButton::clicked, this, [this, editItems] {
            if (editItems)
                editItems(m_main);
        });
        // The logo is chosen in a separate program; a failure to start it is reported here with
        // the reason appended.
        connect(logo, &QPushButton::clicked, this, [this] {
            QString error;
            if (!shell::startOwnProgram(QStringLiteral("logostore"), &error))
                shell::message(m_main,
                               QStringLiteral("برنامه‌ی انتخاب آرم اجرا نشد.\n") + error,
                               shell::programTitle(), shell::Icon::Warning);
        });
        // exec blocks until the window is closed, so the window can live on the stack.
        connect(password, &QPushButton::clicked, this, [this] {
            privacy::FrmClinicPassword window(m_main);
            window.exec();
        });
        // This connection is in place before showStored runs, so loading a stored 1 also passes
        // through flagChanged, which sets the caption and writes the same 1 again.
        connect(m_flag, &QCheckBox::toggled, this, &SettingsPanels::flagChanged);
        connect(exit, &QPushButton::clicked, m_main, &mainwindow::Frm1::ClosePanels);
    }

    // Builds the name and address rows in one loop, 660 apart: the first at 240, the second at
    // 900. The buttons below start at 1620.
    void buildClinicPanel()
    {
        QFrame* frame = m_main->panel(QStringLiteral("Frame9"));
        const char* const labels[] = {" :نام", " :آدرس"};
        const char* const names[] = {"Text2", "Text14"};
        QLineEdit* boxes[2] = {};
        for (int i = 0; i < 2; ++i) {
            auto* label = shell::label(frame, QStringLiteral("SkinLabel21_%1").arg(i), QString::fromUtf8(labels[i]),
                                       {4860, 240 + i * 660, 1000, 450});
            auto* box =
                shell::lineEdit(frame, QString::fromLatin1(names[i]), QString(), {240, 240 + i * 660, 4560, 450});
            box->setFrame(false);
            box->setAlignment(Qt::AlignCenter);
            box->setLayoutDirection(Qt::RightToLeft);
            // Screen readers get the label without its colon and spaces: " :نام" becomes "نام".
            box->setAccessibleName(QString::fromUtf8(labels[i]).remove(u':').trimmed());
            label->setBuddy(box);
            boxes[i] = box;
        }
        m_name = boxes[0];
        m_address = boxes[1];
        auto* save = button(frame, "Command64", QStringLiteral("ذخيره "), 3120, 1620, 1500);
        auto* cancel = button(frame, "Command7", QStringLiteral("انصراف"), 1440, 1620, 1500);

        // Looked up once; a window without this label still works, as the slot checks for null.
        // The header follows each change of the name box, typed or loaded, so it shows a new name
        // before it is saved.
        QLabel* header = m_main->findChild<QLabel*>(QStringLiteral("SkinLabel1"));
        connect(m_name, &QLineEdit::textChanged, this, [header](const QString& text) {
            if (header)
                header->setText(text);
        });
        connect(save, &QPushButton::clicked, this, &SettingsPanels::saveClinic);
        connect(cancel, &QPushButton::clicked, this, [this, frame] {
            frame->hide();
            // Nothing was written; the boxes and the header go back to what is stored.
            showClinic();
        });
    }

    // Places a button every 600 from 150 down. Eleven themes bring top to 6750, so the exit button
    // spans 6810 to 7290 within the 7575 that openSubPanel gives this panel. A twelfth would push
    // it to 7890, past the edge, unless that height grows too.
    void buildThemeList()
    {
        QFrame* frame = m_main->panel(QStringLiteral("Frame6"));
        int top = 150;
        for (const ThemeButton& t : themeButtons) {
            auto* b = button(frame, t.name, base::displayDigits(QString::fromUtf8(t.caption)), 180, top, 2235, 480);
            const int number = t.number;
            // what the theme looks like, beside its number
            b->setIconSize(QSize(30, 18));
            b->setIcon(themes::swatch(number, b->iconSize()));
            connect(b, &QPushButton::clicked, this, [this, number] { chooseTheme(m_main, number); });
            top += 600;
        }
        auto* exit = button(frame, "Command46", QStringLiteral("خروج"), 180, top + 60, 2235, 480);
        // Hides just the theme list, leaving the settings panel open behind it; the exit button of
        // the settings panel calls ClosePanels instead.
        connect(exit, &QPushButton::clicked, frame, &QWidget::hide);
    }

    // Opens a panel over the settings panel. ClosePanels runs first so that another open sub-panel
    // does not stay; the settings panel is then shown again, and the sub-panel is raised after it
    // to end up in front.
    void openSubPanel(const char* name, int left, int top, int width, int height)
    {
        m_main->ClosePanels();
        QFrame* settingsPanel = m_main->panel(QStringLiteral("Frame8"));
        settingsPanel->show();
        settingsPanel->raise();
        QFrame* sub = m_main->panel(QString::fromLatin1(name));
        setTwipsGeometry(sub, left, top, width, height);
        sub->show();
        sub->raise();
        shell::focusFirstControl(sub);
    }

    // Fills the boxes from the view's current row without refreshing it. Setting the name also
    // updates the header through textChanged.
    void showClinic()
    {
        store::TableView& view = m_main->themeView();
        m_name->setText(view.text(QStringLiteral("Name")));
        // "Adress" is the column name as used for both reading and writing; the two places must
        // stay the same.
        m_address->setText(view.text(QStringLiteral("Adress")));
    }

    void showStored()
    {
        showClinic();
        // Anything but 1, including a missing or non-numeric value, which toInt turns into 0,
        // leaves the box unchecked.
        m_flag->setChecked(m_flagView.value(QStringLiteral("check1")).toInt() == 1);
    }

    // Writes both boxes with one commit and hides the panel on success. On an error the panel
    // stays open and the boxes keep the typed text, so the user can try again.
    void saveClinic()
    {
        store::TableView& view = m_main->themeView();
        if (!view.hasCurrent())
            view.refresh();
        QString error;
        if (!view.hasCurrent()) {
            error = QStringLiteral("ردیف تنظیمات در پایگاه داده پیدا نشد.");
        } else {
            view.setValue(QStringLiteral("Name"), m_name->text());
            view.setValue(QStringLiteral("Adress"), m_address->text());
            view.commit(&error);
        }
        if (!error.isEmpty()) {
            view.refresh();
            shell::message(m_main, error, QStringLiteral("خطا"), shell::Icon::Warning);
            return;
        }
        view.refresh();
        view.refresh();
        m_main->panel(QStringLiteral("Frame9"))->hide();
    }

    // Runs for each change of the box, by the user or by showStored. Without a settings row it
    // changes just the caption, with no message.
    void flagChanged(bool checked)
    {
        m_flag->setText(checked ? showsLogo : hidesLogo);
        // The caption follows the box; a flag that cannot be written is left as it is.
        if (!m_flagView.hasCurrent())
            m_flagView.refresh();
        if (!m_flagView.hasCurrent())
            return;
        m_flagView.setValue(QStringLiteral("check1"), checked ? 1 : 0);
        QString error;
        if (!m_flagView.commit(&error)) {
            m_flagView.refresh();
            shell::message(m_main, QStringLiteral("نمایش آرم ذخیره نشد.\n") + error, QStringLiteral("خطا"),
                           shell::Icon::Warning);
        }
    }

    mainwindow::Frm1* m_main;
    // Separate from the main window's themeView, so writing the flag does not touch that view's
    // current row or pending values.
    store::TableView m_flagView;
    QCheckBox* m_flag = nullptr;
    QCheckBox* m_digits = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
};

} // namespace

void buildSettings(mainwindow::Frm1* main, std::function<void(mainwindow::Frm1*)> editItems)
{
    // SettingsPanels has no Q_OBJECT macro, so it is looked up as a plain QObject by the name its
    // constructor sets. If the two names differed, each call would add a second set of controls to
    // the same panels.
    if (!main->findChild<QObject*>(QStringLiteral("settingsPanels"), Qt::FindDirectChildrenOnly))
        new SettingsPanels(main, std::move(editItems));
}

void chooseTheme(mainwindow::Frm1* main, int number)
{
    // Set ahead of the close at the end; the error path puts Confirm back because the window then
    // stays open.
    main->setCloseMode(mainwindow::Frm1::CloseMode::Quiet);
    store::TableView& view = main->themeView();
    view.refresh();
    QString error;
    if (!view.hasCurrent())
        error = QStringLiteral("ردیف تنظیمات در پایگاه داده پیدا نشد.");
    else if (view.setValue(QStringLiteral("TH"), QString::number(number)) && !view.commit(&error) && error.isEmpty())
        error = QStringLiteral("شماره‌ی تم ذخیره نشد.");
    view.refresh();
    if (!error.isEmpty()) {
        // The theme was not stored: the main window stays as it is.
        main->setCloseMode(mainwindow::Frm1::CloseMode::Confirm);
        shell::message(main, error, QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    // Has no parent, so it survives the main window. It is shown before the main window closes, so
    // that Qt, which by default quits when the last visible window closes, still has one open.
    auto* confirmation = new Frmskin;
    confirmation->show();
    main->close();
}

} // namespace darvel::settings
