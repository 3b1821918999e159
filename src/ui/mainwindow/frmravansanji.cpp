/*
 * Fills a dialog with fixed text that explains the questionnaire and how its totals are graded.
 * The constructor does all the work: it stacks the paragraphs, a grid of score bands and the site
 * banner in one panel, puts the exit button under it, and applies the stored theme once the
 * widgets exist. Object names matter here, since style sheets pick labels and frames by them.
 */
#include "frmravansanji.h"

#include "artwork.h"
#include "inifile.h"
#include "persian.h"
#include "tableview.h"
#include "theme.h"
#include "ui.h"

#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace darvel::mainwindow {

namespace {
// With bold set the font also grows by 2 points, so a 9-point label becomes an 11-point heading.
// The label belongs to parent, but the caller still has to add it to a layout.
QLabel* paragraph(const QString& name, const QString& text, QWidget* parent, bool bold = false)
{
    // Our own wording, so its numbers follow the digit setting like every other number on screen.
    auto* l = new QLabel(base::displayDigits(text), parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setAlignment(shell::rightEdge | Qt::AlignTop);
    l->setLayoutDirection(Qt::RightToLeft);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        l->setFont(f);
    }
    return l;
}
} // namespace

Frmravansanji::Frmravansanji(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frmravansanji"));
    setWindowTitle(QStringLiteral("معرفي پرسشنامه"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(12540), shell::twips(9255));

    auto* outer = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    // The style sheets in this constructor select by this name. A sheet set on the panel outranks
    // one inherited from the dialog, so the two corrections below hold even though ApplyTheme runs
    // later.
    panel->setObjectName(QStringLiteral("panel"));
    // The skins dress the main window's labels of the same names (the bold header, the hint
    // strip's rule); here they are paragraphs like the others.
    panel->setStyleSheet(QStringLiteral("QFrame#panel QLabel#SkinLabel1 { font-weight: normal; }"
                                        "QFrame#panel QLabel#SkinLabel2 { border: none; padding: 0; }"));
    outer->addWidget(panel);
    auto* col = new QVBoxLayout(panel);
    col->setSpacing(6);

    col->addWidget(paragraph(
        QStringLiteral("SkinLabel2"),
        QStringLiteral("پرسش‌نامه‌ی کوتاه افسردگی دارول (فرم 13 سؤالی)"), panel,
        true));
    col->addWidget(paragraph(QStringLiteral("SkinLabel3_0"), QStringLiteral("دستور اجرا"), panel, true));
    col->addWidget(paragraph(
        QStringLiteral("SkinLabel4"),
        QStringLiteral(
            "به آزمودنی گفته می‌شود: «این پرسش‌نامه از چند گروه جمله ساخته شده است. جمله‌های هر گروه را به ترتیب "
            "بخوانید و از میان آن‌ها جمله‌ای را برگزینید که حال امروز و همین لحظه‌ی شما را بهتر از بقیه نشان "
            "می‌دهد.» آزمودنی در هر گروه تنها یک جمله را انتخاب می‌کند و سپس به گروه بعد می‌رود."),
        panel));
    col->addWidget(paragraph(
        QStringLiteral("SkinLabel1"),
        QStringLiteral(
            "نمره گذاري: روان‌شناس یا پزشک نمره‌ی جمله‌ی انتخاب‌شده در هر سؤال را می‌خواند و نمره‌های سیزده سؤال را "
            "با هم جمع می‌کند. اگر آزمودنی در یک سؤال بیش از یک جمله را برگزیده باشد، تنها جمله‌ای که نمره‌ی "
            "بیشتری دارد به حساب می‌آید. بیشترین نمره‌ی هر سؤال 3 است؛ پس بیشترین نمره‌ی کل پرسش‌نامه 39 "
            "خواهد بود."),
        panel));
    col->addWidget(paragraph(
        QStringLiteral("SkinLabel5"),
        QStringLiteral(
            "اعتبار و روایی: فرم کوتاه این پرسش‌نامه برای غربال‌گری سریع ساخته شده و در پژوهش‌های گوناگون با فرم "
            "بلند آن و با ارزیابی بالینی مقایسه شده است. با این همه، نتیجه‌ی آن جای مصاحبه‌ی بالینی را نمی‌گیرد "
            "و باید در کنار سابقه و مشاهده‌ی بالینی تفسیر شود؛ ارقام پژوهش‌ها را از منابع معتبر همان پژوهش‌ها "
            "ببینید."),
        panel));

    auto* table = new QFrame(panel);
    table->setObjectName(QStringLiteral("bandTable"));
    auto* grid = new QGridLayout(table);
    grid->setSpacing(0);
    // Numbering starts at 1, as SkinLabel3_0 already names a heading above. The counter advances
    // with each call, so the order of the calls settles the names: the title and the two column
    // heads take 1 to 3, the first band 4 and 5, and the last band 16 and 17.
    int entry = 1;
    auto cell = [&](const QString& text, int row, int column, int span = 1) {
        auto* l = new QLabel(base::displayDigits(text), table);
        l->setObjectName(QStringLiteral("SkinLabel3_%1").arg(entry++));
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, row, column, 1, span);
    };
    cell(QStringLiteral("جدول تعيين درجه افسردگي بر اساس هنجار هاي ايراني"), 0, 0, 2);
    cell(QStringLiteral("درجات افسردگي"), 1, 0);
    cell(QStringLiteral("سطح نمره ها"), 1, 1);
    // The bands join without a gap from 0 upwards: a total of 9 belongs to "8-10", the fifth band,
    // shown in grid row 6. They are text for display, and nothing in this dialog calculates with
    // them.
    const char* const bands[][2] = {{"هيچ", "0"},
                                    {"تقريباً هيچ", "1"},
                                    {"ناچيز", "2-3"},
                                    {"خفيف", "4-7"},
                                    {"متوسط-بيشتر از خفيف", "8-10"},
                                    {"متوسط-كمتر از شديد", "11-14"},
                                    {"شديد", "15به بالا"}};
    int row = 2;
    for (const auto& b : bands) {
        cell(QString::fromUtf8(b[0]), row, 0);
        cell(QString::fromUtf8(b[1]), row, 1);
        ++row;
    }
    auto* tableRow = new QHBoxLayout;
    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("Picture1"));
    const store::IniSettings ini = store::IniSettings::load(QDir::currentPath());
    // Drawn at each opening in a size of its own, not taken through cachedPicture as the main
    // window's banner button is.
    picture->setPixmap(artwork::banner(QSize(shell::twips(4200), shell::twips(700)), ini.webSite));
    picture->setToolTip(ini.webSite);
    picture->setAccessibleName(ini.webSite);
    tableRow->addWidget(table, 3);
    tableRow->addWidget(picture, 2, Qt::AlignCenter);
    col->addLayout(tableRow);
    col->addStretch();

    auto* exit = new QPushButton(QStringLiteral("خروج"), this);
    exit->setObjectName(QStringLiteral("Command1"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then close
    // the window.
    exit->setAutoDefault(false);
    exit->setMinimumWidth(shell::twips(1500));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(exit, 0, Qt::AlignLeft);

    shell::placeAt(this, 2340, 200);
    // A view of its own, alive just long enough to read the stored theme, so the dialog needs
    // nothing from its caller.
    store::TableView theme(store::Db::Main, QStringLiteral("Theme"));
    // Has to come before the skin property is read below, because the fallback there replaces the
    // dialog's whole style sheet and is for the case without a skin.
    themes::ApplyTheme(this, theme.text(QStringLiteral("TH")));
    // A skin colours the panel and its table with its own palette, readable in light and dark
    // themes alike; without one the panel keeps its light blue.
    if (property("skin").toString().isEmpty())
        setStyleSheet(QStringLiteral("QFrame#panel { background: rgb(192, 192, 255); border-radius: 6px; }"
                                     "QFrame#panel QLabel { color: #101040; background: transparent; }"
                                     "QFrame#bandTable QLabel { border: 1px solid #5050a0; padding: 2px 8px; }"));
}

} // namespace darvel::mainwindow
