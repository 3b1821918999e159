#include "frmklid.h"

#include "frm1.h"
#include "frmravand.h"
#include "helpframe.h"
#include "history.h"
#include "historysheet.h"
#include "logging.h"
#include "panelcover.h"
#include "persian.h"
#include "reportpreview.h"
#include "score.h"
#include "tablepreview.h"
#include "theme.h"
#include "ui.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace darvel::scoring {

using shell::setTwipsGeometry;

namespace {
struct Detail {
    const char* name;
    const char* field;
    const char* label;
};
const Detail details[] = {
    {"Text15", "Code", " :کد"},
    {"Text3_3", "FName", " :نام"},
    {"Text12", "LName", " :نام خانوادگي"},
    {"Text10", "Jens", " :جنس"},
    {"Text6", "Sen", " :سن"},
    {"Text11", "Taahol", " :وضعيت تاهل"},
    {"Text7", "Tahsil", " :ميزان تحصيلات"},
    {"Text8", "Date", " :تاريخ"},
    {"Text9", "Time", " :ساعت"},
};
} // namespace

FrmkLID::FrmkLID(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmkLID"));
    setWindowTitle(QStringLiteral("کليد گذاري"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(10200), shell::twips(7200));

    using store::Db;
    m_themeView = std::make_unique<store::TableView>(Db::Main, QStringLiteral("Theme"));
    m_answersView = std::make_unique<store::TableView>(Db::Main, QStringLiteral("Answer"));
    m_detailsView = std::make_unique<store::TableView>(Db::Main, QStringLiteral("IDE"));
    m_resultView = std::make_unique<store::TableView>(Db::Main, QStringLiteral("IDE"));
    m_flagView = std::make_unique<store::TableView>(Db::Flags, QStringLiteral("Theme"));
    m_logoView = std::make_unique<store::TableView>(Db::Logo, QStringLiteral("Test"));
    // The theme goes on before the controls exist, so each is styled once as it is first shown.
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));

    m_details = shell::frame(this, QStringLiteral("Frame5"), {120, 120, 9960, 2400});
    m_details->setProperty("panel", true);
    auto* grid = new QGridLayout(m_details);
    int i = 0;
    for (const Detail& d : details) {
        auto* box = new QLineEdit(m_details);
        box->setObjectName(QString::fromLatin1(d.name));
        box->setProperty("field", QString::fromLatin1(d.field));
        // A value of digits alone (date, time, age, code) would otherwise sit at the left.
        box->setAlignment(shell::rightEdge | Qt::AlignVCenter);
        // The boxes show the chosen subject; nothing typed here would be kept. A click still
        // selects for copying, but Tab goes straight to the buttons.
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus);
        auto* caption = new QLabel(m_details);
        shell::setPersianText(caption, QString::fromUtf8(d.label));
        caption->setBuddy(box);
        box->setAccessibleName(QString::fromUtf8(d.label).remove(u':').trimmed());
        grid->addWidget(caption, i / 3, (i % 3) * 2);
        grid->addWidget(box, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    m_details->findChild<QLineEdit*>(QStringLiteral("Text6"))->setMaxLength(3);
    for (int n = 0; n < 13; ++n) {
        m_answers[n] = new QLineEdit(this);
        m_answers[n]->setObjectName(QStringLiteral("Txt3_%1").arg(n + 1));
        m_answers[n]->setReadOnly(true);
        m_answers[n]->setGeometry(-200, -200, 10, 10); // outside the visible area
        m_answers[n]->setFocusPolicy(Qt::NoFocus);     // so never a Tab stop that nobody can see
    }

    auto* scoreLabel = new QLabel(this);
    shell::setPersianText(scoreLabel, QStringLiteral("نمره کل"));
    setTwipsGeometry(scoreLabel, 8000, 2800, 1800, 500);
    m_total = shell::lineEdit(this, QStringLiteral("Text2"), QString(), {6300, 2700, 1600, 750});
    m_total->setReadOnly(true);
    m_total->setFocusPolicy(Qt::ClickFocus);
    m_total->setAlignment(Qt::AlignCenter);
    QFont big = m_total->font();
    big.setPointSize(24);
    big.setBold(true);
    m_total->setFont(big);
    auto* degree =
        shell::label(this, QStringLiteral("SkinLabel1_1"), QStringLiteral("درجه افسردگي"), {8000, 3650, 1800, 500});
    m_sentence = shell::label(this, QStringLiteral("SkinLabel3"), QString(), {600, 3600, 7300, 600});
    QFont sf = m_sentence->font();
    sf.setPointSize(14);
    sf.setBold(true);
    m_sentence->setFont(sf);

    m_attention = new QLabel(this);
    m_attention->setObjectName(QStringLiteral("LabelAttention"));
    m_attention->setText(record::attentionText());
    m_attention->setWordWrap(true);
    // Its own light box in the printed sheet's colours (contrast 5.5:1), whatever the theme: dark red on a
    // dark theme's ground cannot be read.
    m_attention->setStyleSheet(QStringLiteral("QLabel#LabelAttention { color: #be0000; background: #ffe4e4; "
                                              "border: 1px solid #be0000; border-radius: 4px; padding: 2px 6px; "
                                              "font-weight: bold; }"));
    // Across the foot of the window, under the buttons, as wide as their rows: there the help frame,
    // which covers the rest of the window while it is open, never hides it.
    setTwipsGeometry(m_attention, 1400, 6300, 8500, 750);
    m_attention->hide();

    auto button = [this](const char* name, const QString& caption, int left, int top, int width) {
        auto* b = shell::button(this, QString::fromLatin1(name), caption, {left, top, width, 540});
        b->setAutoDefault(false);
        return b;
    };
    connect(button("Command1", QStringLiteral("انتخاب آزمودني"), 7200, 4800, 2700), &QPushButton::clicked, this,
            &FrmkLID::selectSubject);
    m_printSelected = button("Command6", QStringLiteral("پرينت آزمودني انتخاب شده"), 4300, 4800, 2700);
    connect(m_printSelected, &QPushButton::clicked, this, &FrmkLID::printSelected);
    connect(button("Command3", QStringLiteral("پرينت کل  آزمودني ها "), 1400, 4800, 2700), &QPushButton::clicked, this,
            &FrmkLID::printAll);
    QPushButton* helpButton = button("Command5", QStringLiteral("راهنما"), 7200, 5600, 2700);
    connect(button("CommandRavand", QStringLiteral("روند تغییرات"), 4300, 5600, 2700), &QPushButton::clicked, this,
            &FrmkLID::showProgress);
    connect(button("Command4", QStringLiteral(" خروج"), 1400, 5600, 2700), &QPushButton::clicked, this,
            &QWidget::close);

    m_selected = new QLineEdit(this);
    m_selected->setObjectName(QStringLiteral("Text5"));
    m_selected->hide();

    m_help = new QFrame(this);
    m_help->setObjectName(QStringLiteral("Frame2"));
    m_help->setProperty("panel", true);
    auto* hl = new QVBoxLayout(m_help);
    auto* helpText = new QPlainTextEdit(m_help);
    helpText->setReadOnly(true);
    helpText->setPlainText(QStringLiteral("در اين قسمت از نرم افزار ابتدا روي انتخاب آزمودني \r\n"
                                          "کليک کرده سپس کد آزمودني را وارد کنيد و دکمه \r\n"
                                          "اينتر را فشار دهيد نتيجه آزمون نمايش داده و ذخيره \r\n"
                                          "خواهد شد  در صورتيکه تمايل داريد نتيجه آزمون را \r\n"
                                          "پرينت بگيريد روي دکمه پرينت آزمودني انتخاب شده \r\n"
                                          "کليک کنيد و در صورتيکه تمايل به پرينت نتيجه آزمون \r\n"
                                          "کل آزمودنيها را داريد روي دکمه پرينت کل آزمودنيها کليک کنيد\r\n"));
    QTextOption paragraph = helpText->document()->defaultTextOption();
    paragraph.setTextDirection(Qt::RightToLeft);
    paragraph.setAlignment(shell::rightEdge);
    helpText->document()->setDefaultTextOption(paragraph);
    helpText->setPlainText(helpText->toPlainText());
    hl->addWidget(helpText);
    auto* closeHelp = new QPushButton(QStringLiteral("خروج"), m_help);
    closeHelp->setObjectName(QStringLiteral("Command7"));
    hl->addWidget(closeHelp);
    connect(helpButton, &QPushButton::clicked, m_help, [this] {
        m_help->show();
        m_help->raise();
    });
    connect(closeHelp, &QPushButton::clicked, m_help, &QWidget::hide);
    shell::keepFocusInHelpFrame(m_help, helpButton, helpText);
    shell::coverWhole(m_help);

    shell::placeAt(this, 2340, 765);
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));
    setTwipsGeometry(m_help, 1380, 1080, 7635, 4935);
    m_help->hide();
    showDetails();
}

void FrmkLID::showDetails()
{
    // Age, date, time and the code read in the user's digits.
    for (QLineEdit* box : m_details->findChildren<QLineEdit*>()) {
        const QString field = box->property("field").toString();
        const QString value = m_detailsView->text(field);
        const bool digits = field == QLatin1String("Sen") || field == QLatin1String("Date")
                            || field == QLatin1String("Time") || field == QLatin1String("Code");
        box->setText(digits ? base::displayDigits(value) : value);
    }
}

void FrmkLID::showAnswers()
{
    for (int n = 0; n < 13; ++n)
        m_answers[n]->setText(m_answersView->text(QString::number(n + 1)));
}

void FrmkLID::selectSubject()
{
    const QString code = base::asciiDigits(
        shell::inputBox(this, QStringLiteral(" Enter Number "), QStringLiteral(" کد آزمودني را وارد کنيد")));
    if (code.isEmpty()) {
        shell::showNotice(this, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"), 1000);
        return;
    }
    m_answersView->refresh();
    // A lookup that failed has told the user why; it is no "not found".
    if (!m_answersView->filterByCode(code) || !m_detailsView->filterByCode(code))
        return;
    showAnswers();
    showDetails();
    if (m_answersView->isEmpty()) {
        shell::showNotice(this, QStringLiteral("فردي با اين مشخصات وجود ندارد"), 1000);
        return;
    }
    QStringList answers;
    for (int n = 1; n <= 13; ++n)
        answers << m_answersView->text(QString::number(n));
    // The total, its band and the attention mark come from the core; the window shows them
    // and stores what it was given, never what a label happens to hold.
    const score::Score result = score::score(answers);
    QString missing;
    for (int item : result.unanswered)
        missing += QStringLiteral(" %1  ").arg(base::displayNumber(item));
    if (!missing.isEmpty())
        shell::message(this, QStringLiteral("شما به سوالات زير پاسخ نداده ايد") + QStringLiteral("\r\n\r\n") + missing,
                       QStringLiteral("خطا"), shell::Icon::Warning);
    showDetails();
    m_resultView->filterByCode(code);
    m_selected->setText(code);
    m_total->setText(base::displayDigits(QString::number(result.total)));
    if (!result.band.isEmpty())
        m_sentence->setText(result.band);
    m_attention->setVisible(result.attention);
    // Store the result, and keep it in the subject's history in the same transaction.
    if (!m_resultView->hasCurrent()) {
        shell::message(
            this,
            QStringLiteral(
                "برای کد «\u2068%1\u2069» پاسخ‌ها هست ولی مشخصات آزمودنی نیست؛ نمره محاسبه شد اما ")
                    .arg(code)
                + QStringLiteral("جایی برای ذخیره‌ی آن نبود و ذخیره نشد."),
            QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    m_resultView->setValue(QStringLiteral("comment"), result.band.trimmed());
    m_resultView->setValue(QStringLiteral("Kol"), QString::number(result.total));
    QString error;
    store::Transaction t(store::Db::Main);
    if (!t.isActive())
        error = t.error();
    bool ok = t.isActive() && m_resultView->commit(&error);
    // Whether the history gained an entry, or already ended with these very answers.
    std::optional<bool> added;
    if (ok) {
        added = record::appendScoring(code, result.items, int(result.total), result.band, QDateTime::currentDateTime(),
                                      &error);
        ok = added.has_value();
    }
    ok = ok && t.commit(&error);
    if (ok)
        qCInfo(base::log::store) << (*added ? "scoring stored, with a new history entry"
                                            : "scoring stored; the answers are those of the newest history entry");
    if (!ok) {
        t.rollback();
        m_resultView->filterByCode(code);
        shell::message(this, error, QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    shell::showNotice(this, QStringLiteral("اطلاعات با موفقيت محاسبه و ذخيره شد"), 1000);
    // The education box only shows the details now; one Tab from it reaches the buttons.
    m_details->findChild<QLineEdit*>(QStringLiteral("Text7"))->setFocus();
}

QImage FrmkLID::logo() const
{
    m_flagView->refresh();
    if (m_flagView->value(QStringLiteral("check1")).toInt() != 1)
        return QImage();
    m_logoView->refresh();
    return QImage::fromData(m_logoView->value(QStringLiteral("Establishment_Logo")).toByteArray());
}

void FrmkLID::printSelected()
{
    if (m_selected->text().isEmpty()) {
        shell::showNotice(
            this, QStringLiteral("ابتدا روي جستجو کليک کرده سپس کد آزمودني را وارد کنيد بعد روي پرينت کليک کنيد "),
            2000);
        return;
    }
    // The sheet is one subject's whole: the details, like the total, the sentence, the attention
    // box and the history, are those of the subject whose code is selected, even while the
    // details frame shows the row of a code that was not found.
    const QString code = m_selected->text();
    m_resultView->filterByCode(code);
    if (!m_resultView->hasCurrent()) {
        shell::message(
            this,
            QStringLiteral(
                "آزمودنی با کد «\u2068%1\u2069» دیگر ثبت نیست و برگه‌ی او چاپ نمی‌شود.")
                .arg(code),
            QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    auto field = [this](const char* name) { return m_resultView->text(QString::fromLatin1(name)); };
    const score::SubjectDetails d{field("Code"),   field("FName"),  field("LName"), field("Jens"), field("Sen"),
                                  field("Taahol"), field("Tahsil"), field("Date"),  field("Time")};
    m_themeView->refresh();
    score::Report sheet =
        score::resultSheet(d, m_total->text(), m_sentence->text(), m_themeView->text(QStringLiteral("Adress")), logo());
    if (m_attention->isVisibleTo(this))
        score::addAttentionBox(sheet);
    const QVector<record::HistoryEntry> history = record::entries(code);
    if (history.size() >= 2)
        score::addHistorySection(sheet, history);
    previewReport(sheet, this);
    m_themeView->refresh();
}

void FrmkLID::printAll()
{
    // The table is laid out and written on a thread of its own; this window stays free.
    m_themeView->refresh();
    score::TableJob job;
    if (store::isOnServer(store::Db::Main))
        job.serverConnection = store::connectionName(store::Db::Main);
    else
        job.databasePath = store::database(store::Db::Main).databaseName();
    job.heading = {m_themeView->text(QStringLiteral("Name")), m_themeView->text(QStringLiteral("Adress")), logo()};
    previewSubjectTable(job, this);
}

void FrmkLID::showProgress()
{
    if (m_selected->text().isEmpty()) {
        shell::showNotice(this, QStringLiteral("ابتدا روی «انتخاب آزمودني» کلیک کنید و کد آزمودنی را وارد کنید."),
                          2000);
        return;
    }
    FrmRavand window(m_selected->text(), this);
    window.exec();
}

void FrmkLID::closeEvent(QCloseEvent* event)
{
    event->accept();
    mainwindow::showMainWindow();
}

void FrmkLID::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace darvel::scoring
