/*
 * Runs the questionnaire for one subject in a modal dialog. runTest asks for a code, filters the
 * answer and subject views to it and opens the window; start() then swaps the instructions for the
 * items. The number box holds the current item: Next, Back and typing change its text, and that
 * change calls showItem. Picks and edited details wait in the views: Next and Back commit the
 * answers, save-and-exit commits both views. Once the dialog closes, the window is rebuilt.
 */
#include "frmtest.h"

#include "digitfilter.h"
#include "frm1.h"
#include "itembank.h"
#include "persian.h"
#include "theme.h"
#include "ui.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace darvel::questionnaire {

using shell::setTwipsGeometry;

namespace {
// A QPointer turns null when the window is destroyed, so instance() returns either a live window
// or null.
QPointer<FrmTest> g_window;

// One box of the details frame: the object name findChild looks for, the column it edits in the
// IDE table, and its UTF-8 caption.
struct Detail {
    const char* name;
    const char* field;
    const char* label;
};
const Detail details[] = {
    {"Text1", "Code", " :کد"},       {"Text3", "FName", " :نام"},    {"Text4", "LName", " :نام خانوادگي"},
    {"Text10", "Jens", " :جنس"},     {"Text5", "Sen", " :سن"},       {"Text11", "Taahol", " :وضعيت تاهل"},
    {"Text7", "Tahsil", " :ميزان تحصيلات"}, {"Text8", "Date", " :تاريخ"}, {"Text9", "Time", " :ساعت"},
};
} // namespace

FrmTest* FrmTest::instance()
{
    return g_window;
}

FrmTest::FrmTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTest"));
    setWindowTitle(QStringLiteral("صفحه اجراي تست"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(10200), shell::twips(8700));

    m_themeView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Theme"));
    m_answerView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Answer"));
    m_subjectView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("IDE"));

    m_title = new QLabel(QStringLiteral("تست افسردگي دارول"), this);
    m_title->setObjectName(QStringLiteral("SkinLabel3"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont tf = m_title->font();
    tf.setPointSize(22);
    tf.setBold(true);
    m_title->setFont(tf);

    m_instructions = new QLabel(
        QStringLiteral("این پرسش‌نامه از چند گروه جمله ساخته شده است و هر جمله حالی را بیان می‌کند. جمله‌های هر گروه را "
                       "به ترتیب و با دقت بخوانید، سپس جمله‌ای را برگزینید که حال شما را در همین لحظه، یعنی هنگام "
                       "پاسخ دادن به این آزمون، بهتر از بقیه نشان می‌دهد. پس از انتخاب، دکمه‌ی «بعدي» را بزنید تا "
                       "گروه بعدی نمایش داده شود. برای آغاز، دکمه‌ی «شروع» را بزنید."),
        this);
    m_instructions->setObjectName(QStringLiteral("SkinLabel4"));
    m_instructions->setWordWrap(true);
    m_instructions->setAlignment(shell::rightEdge | Qt::AlignTop);
    QFont inf = m_instructions->font();
    inf.setPointSize(13);
    m_instructions->setFont(inf);

    m_start = new QPushButton(QStringLiteral("شروع"), this);
    m_start->setObjectName(QStringLiteral("Command1"));
    m_start->setAutoDefault(false);
    setTwipsGeometry(m_start, 4200, 7500, 1800, 600);
    connect(m_start, &QPushButton::clicked, this, &FrmTest::start);

    m_details = new QFrame(this);
    m_details->setObjectName(QStringLiteral("Frame1"));
    m_details->setProperty("panel", true);
    setTwipsGeometry(m_details, 120, 120, 9960, 3120);
    auto* grid = new QGridLayout(m_details);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    int i = 0;
    for (const Detail& d : details) {
        auto* label = new QLabel(m_details);
        shell::setPersianText(label, QString::fromUtf8(d.label));
        auto* box = new QLineEdit(m_details);
        box->setObjectName(QString::fromLatin1(d.name));
        box->setProperty("field", QString::fromLatin1(d.field));
        box->setAccessibleName(QString::fromUtf8(d.label).remove(u':').trimmed());
        label->setBuddy(box);
        // Two boxes to a grid row, each after its label: entry 3 goes to row 1, with its label in
        // column 2 and its box in column 3.
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        // textEdited fires for the user's typing but not for setText, so filling the boxes in
        // showDetails leaves no pending change.
        connect(box, &QLineEdit::textEdited, this, [this, box](const QString& text) {
            const QString field = box->property("field").toString();
            m_subjectView->setValue(field, shownAsDigits(field) ? shell::asciiDigits(text) : text);
        });
        ++i;
    }
    m_details->findChild<QLineEdit*>(QStringLiteral("Text1"))->setReadOnly(true);
    auto* age = m_details->findChild<QLineEdit*>(QStringLiteral("Text5"));
    age->setMaxLength(3);
    new shell::DigitFilter(age, this, true);
    m_details->hide();

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("SkinLbl5"));
    m_heading->setAlignment(Qt::AlignCenter);
    QFont hf = m_heading->font();
    hf.setPointSize(18);
    hf.setBold(true);
    m_heading->setFont(hf);
    m_heading->hide();

    m_itemFrame = new QGroupBox(this);
    m_itemFrame->setObjectName(QStringLiteral("Frame2"));
    setTwipsGeometry(m_itemFrame, 480, 4815, 9240, 2565);
    auto* options = new QVBoxLayout(m_itemFrame);
    m_group = new QButtonGroup(this);
    for (int p = 1; p <= 4; ++p) {
        auto* o = new QRadioButton(m_itemFrame);
        o->setObjectName(QStringLiteral("Option%1").arg(p));
        QFont of = o->font();
        of.setPointSize(12);
        o->setFont(of);
        options->addWidget(o);
        m_group->addButton(o, p);
        m_options[p - 1] = o;
        // clicked comes from the user, not from setChecked, so showing a stored answer does not
        // write it back.
        connect(o, &QRadioButton::clicked, this, [this, p] { pick(p); });
    }
    m_itemFrame->hide();

    m_itemNumber = new QLineEdit(QStringLiteral("1"), this);
    m_itemNumber->setObjectName(QStringLiteral("Text6"));
    m_itemNumber->setAlignment(Qt::AlignCenter);
    setTwipsGeometry(m_itemNumber, 4500, 7560, 1200, 480);
    m_itemNumber->setAccessibleName(QStringLiteral("شماره‌ی سؤال"));
    new shell::DigitFilter(m_itemNumber, this);
    // Connected after the box got its first "1", so no item is loaded while the window is being
    // built.
    connect(m_itemNumber, &QLineEdit::textChanged, this, &FrmTest::showItem);
    m_itemNumber->hide();

    m_next = new QPushButton(QStringLiteral("بعدي"), this);
    m_next->setObjectName(QStringLiteral("CmdNext"));
    // Enter presses this button once it is visible. The other buttons give up autoDefault, so
    // focus on them does not take that role from Next.
    m_next->setDefault(true);
    setTwipsGeometry(m_next, 6000, 7500, 1800, 600);
    connect(m_next, &QPushButton::clicked, this, [this] {
        savePoint();
        setItem(m_itemNumber->text().toInt() + 1);
    });
    m_back = new QPushButton(QStringLiteral("قبلي"), this);
    m_back->setObjectName(QStringLiteral("CmdBack"));
    m_back->setAutoDefault(false);
    setTwipsGeometry(m_back, 2400, 7500, 1800, 600);
    connect(m_back, &QPushButton::clicked, this, [this] {
        savePoint();
        setItem(m_itemNumber->text().toInt() - 1);
    });
    m_saveExit = new QPushButton(QStringLiteral("ذخيره و خروج"), this);
    m_saveExit->setObjectName(QStringLiteral("Command5"));
    m_saveExit->setAutoDefault(false);
    setTwipsGeometry(m_saveExit, 240, 7500, 1950, 600);
    connect(m_saveExit, &QPushButton::clicked, this, &FrmTest::saveAndExit);
    m_saveExit->hide();

    // load step
    shell::placeAt(this, 2340, 765);
    settings::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));
    setTwipsGeometry(m_title, 1200, 600, 7635, 1515);
    setTwipsGeometry(m_instructions, 600, 3000, 9075, 4095);
    m_title->show();
    m_instructions->show();
    m_next->hide();
    m_back->hide();
}

// Both directions ask here, showDetails to convert for display and the edit handler to convert
// back, so the two cannot disagree about a field.
bool FrmTest::shownAsDigits(const QString& field)
{
    return field == QLatin1String("Sen") || field == QLatin1String("Date") || field == QLatin1String("Time");
}

void FrmTest::showDetails()
{
    // Age, date and time are shown as the user reads digits and stored in ASCII digits;
    // the code is shown as it was typed.
    for (QLineEdit* box : m_details->findChildren<QLineEdit*>()) {
        const QString field = box->property("field").toString();
        const QString value = m_subjectView->text(field);
        box->setText(shownAsDigits(field) ? shell::displayDigits(value) : value);
    }
}

void FrmTest::start()
{
    setTwipsGeometry(m_heading, 480, 3360, 8535, 1455);
    m_heading->show();
    m_title->hide();
    m_instructions->hide();
    m_details->show();
    m_itemFrame->show();
    m_itemNumber->show();
    m_next->show();
    m_back->show();
    m_saveExit->show();
    m_start->hide();
    // setText signals a change only when the text differs, and a new box already holds "1". Going
    // through 0, which showItem ignores, makes the following "1" load item 1.
    m_itemNumber->setText(QStringLiteral("0"));
    m_details->findChild<QLineEdit*>(QStringLiteral("Text1"))->setFocus();
    m_itemNumber->setText(QStringLiteral("1"));
}

void FrmTest::setItem(int n)
{
    m_itemNumber->setText(QString::number(n));
}

// The branches that correct the number do so with setText, which calls this method again from
// inside; they return at once and leave the loading to that inner call.
void FrmTest::showItem()
{
    const QString text = m_itemNumber->text();
    if (text.isEmpty()) {
        m_heading->clear();
        m_itemNumber->setText(QStringLiteral("1"));
        return;
    }
    const int n = text.toInt();
    if (n < 0) {
        shell::showNotice(this, QStringLiteral("شروع"), 1000);
        m_itemNumber->setText(QStringLiteral("1"));
        return;
    }
    // Zero, which toInt also gives for text that is no number, loads nothing: m_field and the item
    // on show stay as they were.
    if (n == 0)
        return;
    if (n > ItemCount) {
        // A number typed straight into the box has not been through Next, so pending answers are
        // committed here too.
        savePoint();
        shell::showNotice(this, QStringLiteral("پايان"), 600);
        m_itemNumber->setText(QStringLiteral("13"));
        return;
    }
    // Set before the stored answer is read, because showStoredAnswer and pick go by it. The item
    // number is also the column name in the Answer row: item 5 is field "5".
    m_field = QString::number(n);
    m_itemFrame->setTitle(shell::displayDigits(m_field));
    showStoredAnswer();
    m_heading->setText(shell::persianOrder(heading(n)));
    for (int p = 1; p <= 4; ++p)
        m_options[p - 1]->setText(statement(n, p));
}

void FrmTest::showStoredAnswer()
{
    // This includes a pending change, so coming back to an item shows a pick that is not yet
    // committed.
    const QString stored = m_answerView->text(m_field);
    if (stored.isEmpty()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while the options are cleared; otherwise the previous item's choice would stay on
        // an unanswered one.
        m_group->setExclusive(false);
        for (QRadioButton* o : m_options)
            o->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    if (const int p = position(stored))
        m_options[p - 1]->setChecked(true);
}

// Stores the option's score, not its position, as text in the current item's column. m_field is
// empty until a first item has been shown.
void FrmTest::pick(int p)
{
    if (!m_field.isEmpty())
        m_answerView->setValue(m_field, QString::number(score(p)));
}

bool FrmTest::savePoint()
{
    QString error;
    if (m_answerView->commit(&error))
        return true;
    shell::message(this, error, QStringLiteral("Error"), shell::Icon::Warning);
    return false;
}

void FrmTest::saveAndExit()
{
    QString error;
    // Answers go first, and a failure there skips the subject's commit. After either failure the
    // window stays open.
    if (!m_answerView->commit(&error) || !m_subjectView->commit(&error)) {
        shell::message(this, error, QStringLiteral("Error"), shell::Icon::Warning);
        return;
    }
    // A refresh drops pending changes, so it may come only after both commits have succeeded.
    m_themeView->refresh();
    m_answerView->refresh();
    m_subjectView->refresh();
    accept();
}

// Works on a window that is still hidden: show() only marks the children to appear with it. Unlike
// a window fresh from the constructor, this one opens with the details frame visible.
void FrmTest::prepareForNext()
{
    m_instructions->show();
    m_start->show();
    m_back->hide();
    m_title->hide();
    m_next->hide();
    m_details->show();
    // The details frame now stands above the instructions: they move below it, whole.
    setTwipsGeometry(m_instructions, 600, 3360, 9075, 4035);
    setTwipsGeometry(m_heading, 480, 3360, 8535, 1455);
    m_heading->clear();
    m_heading->show();
    m_itemNumber->setText(QStringLiteral("0"));
}

void FrmTest::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape and lose what is pending, so during a test the key saves and
    // exits; before start() it just closes the window.
    if (event->key() == Qt::Key_Escape) {
        if (m_saveExit->isVisible())
            m_saveExit->click();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmTest::runTest(shell::Frm1* main)
{
    main->ClosePanels();
    if (!g_window)
        g_window = new FrmTest;
    // The kept window may have been read before the latest subjects were added, and a call that
    // ended early may have left its filter on; refreshing cures both.
    g_window->m_answerView->refresh();
    g_window->m_subjectView->refresh();
    // Codes are matched exactly, so Persian digits are turned into ASCII ones first: ۱۲ looks up
    // 12.
    const QString code =
        shell::asciiDigits(shell::inputBox(main, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code ")));
    if (code.isEmpty()) {
        shell::showNotice(main, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"), 1000);
        return;
    }
    g_window->m_answerView->filterByCode(code);
    if (g_window->m_answerView->isEmpty()) {
        shell::showNotice(main, QStringLiteral("فردي با اين مشخصات وجود ندارد"), 1000);
        return;
    }
    g_window->m_subjectView->filterByCode(code);
    g_window->showDetails();
    // Blocks until the dialog is accepted or rejected. Whatever is uncommitted by then goes with
    // the window and its views.
    g_window->exec();
    // The window is made again, hidden, ready for the next subject.
    delete g_window;
    g_window = new FrmTest;
    g_window->prepareForNext();
}

} // namespace darvel::questionnaire
