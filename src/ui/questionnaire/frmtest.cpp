#include "frmtest.h"

#include "clinicpassword.h"
#include "digitfilter.h"
#include "frm1.h"
#include "frmlock.h"
#include "frmpassword.h"
#include "itembank.h"
#include "persian.h"
#include "screenguard.h"
#include "subjecttext.h"
#include "theme.h"
#include "ui.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace darvel::questionnaire {

using shell::setTwipsGeometry;

namespace {
// The run's one test window. Main windows come and go; this one outlives them, hidden and
// prepared for the next subject, and a fresh one takes its place after each subject.
class TestWindowOwner {
public:
    ~TestWindowOwner()
    {
        // Reached after the application object is gone, when no widget may be deleted any
        // more; the process is ending anyway.
        (void)m_window.release();
    }
    FrmTest* window() const { return m_window.get(); }
    FrmTest* windowForUse()
    {
        if (!m_window)
            take(new FrmTest);
        return m_window.get();
    }
    void renew()
    {
        take(new FrmTest);
        m_window->prepareForNext();
    }

private:
    void take(FrmTest* window)
    {
        m_window.reset(window);
        // Whoever else deletes the window (closing every window at the end of a session)
        // leaves this owner empty rather than dangling.
        QObject::connect(window, &QObject::destroyed, [this, window] {
            if (m_window.get() == window)
                (void)m_window.release();
        });
    }

    std::unique_ptr<FrmTest> m_window;
};

TestWindowOwner& owner()
{
    static TestWindowOwner theOwner;
    return theOwner;
}

using registration::Field;
struct Detail {
    const char* name;
    const char* field;
    const char* label;
    Field kind;
};
const Detail details[] = {
    {"Text1", "Code", " :کد", Field::Code},
    {"Text3", "FName", " :نام", Field::FirstName},
    {"Text4", "LName", " :نام خانوادگي", Field::LastName},
    {"Text10", "Jens", " :جنس", Field::Sex},
    {"Text5", "Sen", " :سن", Field::Age},
    {"Text11", "Taahol", " :وضعيت تاهل", Field::Marital},
    {"Text7", "Tahsil", " :ميزان تحصيلات", Field::Education},
    {"Text8", "Date", " :تاريخ", Field::Date},
    {"Text9", "Time", " :ساعت", Field::Time},
};
} // namespace

FrmTest* FrmTest::instance()
{
    return owner().window();
}

FrmTest::FrmTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmTest"));
    setWindowTitle(QStringLiteral("صفحه اجراي تست"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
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
        QStringLiteral(
            "این پرسش‌نامه از چند گروه جمله ساخته شده است و هر جمله حالی را بیان می‌کند. جمله‌های هر گروه را "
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

    m_start = shell::button(this, QStringLiteral("Command1"), QStringLiteral("شروع"), {4200, 7500, 1800, 600});
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &FrmTest::start);

    m_details = shell::frame(this, QStringLiteral("Frame1"), {120, 120, 9960, 3120});
    m_details->setProperty("panel", true);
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
        // A value of digits alone (date, time, age, code) would otherwise sit at the left.
        box->setAlignment(shell::rightEdge | Qt::AlignVCenter);
        box->setAccessibleName(QString::fromUtf8(d.label).remove(u':').trimmed());
        box->setMaxLength(registration::maxLength(d.kind));
        label->setBuddy(box);
        grid->addWidget(label, i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        connect(box, &QLineEdit::textEdited, this, [this, box](const QString& text) {
            const QString field = box->property("field").toString();
            const QString kept = registration::storedText(text);
            m_subjectView->setValue(field, shownAsDigits(field) ? base::asciiDigits(kept) : kept);
            box->setProperty("corrected", true);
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

    m_itemFrame = shell::placed(new QGroupBox(this), QStringLiteral("Frame2"), {480, 4815, 9240, 2565});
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
        connect(o, &QRadioButton::clicked, this, [this, p] { pick(p); });
        o->installEventFilter(this);
    }
    m_itemFrame->hide();

    m_itemNumber = shell::lineEdit(this, QStringLiteral("Text6"), QStringLiteral("1"), {6420, 7560, 1200, 480});
    m_itemNumber->setAlignment(Qt::AlignCenter);
    m_itemNumber->setAccessibleName(QStringLiteral("شماره‌ی سؤال"));
    new shell::DigitFilter(m_itemNumber, this, true);
    connect(m_itemNumber, &QLineEdit::textChanged, this, &FrmTest::itemTyped);
    m_itemNumber->hide();

    m_next = shell::button(this, QStringLiteral("CmdNext"), QStringLiteral("بعدي"), {4320, 7500, 1800, 600});
    m_next->setDefault(true);
    // An answer that could not be stored keeps the window on its item.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (savePoint())
            setItem(m_item + 1);
        focusAnswer();
    });
    m_back = shell::button(this, QStringLiteral("CmdBack"), QStringLiteral("قبلي"), {7920, 7500, 1800, 600});
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (savePoint())
            setItem(m_item - 1);
        focusAnswer();
    });
    m_saveExit =
        shell::button(this, QStringLiteral("Command5"), QStringLiteral("ذخيره و خروج"), {480, 7500, 1950, 600});
    m_saveExit->setAutoDefault(false);
    connect(m_saveExit, &QPushButton::clicked, this, &FrmTest::saveAndExit);
    m_saveExit->hide();

    // load step
    shell::placeAt(this, 2340, 765);
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));
    setTwipsGeometry(m_title, 1200, 600, 7635, 1515);
    setTwipsGeometry(m_instructions, 600, 3000, 9075, 4095);
    m_title->show();
    m_instructions->show();
    m_next->hide();
    m_back->hide();
}

bool FrmTest::shownAsDigits(const QString& field)
{
    return field == QLatin1String("Sen") || field == QLatin1String("Date") || field == QLatin1String("Time")
           || field == QLatin1String("Code");
}

void FrmTest::showDetails()
{
    // Age, date, time and the code are shown as the user reads digits and stored in ASCII digits.
    for (QLineEdit* box : m_details->findChildren<QLineEdit*>()) {
        const QString field = box->property("field").toString();
        const QString value = m_subjectView->text(field);
        box->setText(shownAsDigits(field) ? base::displayDigits(value) : value);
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
    setItem(0);
    m_details->findChild<QLineEdit*>(QStringLiteral("Text1"))->setFocus();
    setItem(1);
}

void FrmTest::setItem(int n)
{
    {
        const QSignalBlocker quiet(m_itemNumber);
        m_itemNumber->setText(base::displayDigits(QString::number(n)));
    }
    showItem(n);
}

void FrmTest::itemTyped(const QString& text)
{
    if (text.isEmpty()) {
        m_heading->clear();
        setItem(1);
        return;
    }
    showItem(base::asciiDigits(text).toInt());
}

void FrmTest::showItem(int n)
{
    m_item = n;
    if (n < 0) {
        shell::showNotice(this, QStringLiteral("شروع"), 1000);
        setItem(1);
        return;
    }
    if (n == 0)
        return;
    if (n > itembank::ItemCount) {
        // The end is announced only once every answer is stored.
        if (savePoint())
            shell::showNotice(this, QStringLiteral("پايان"), 600);
        setItem(itembank::ItemCount);
        return;
    }
    m_field = QString::number(n);
    m_itemFrame->setTitle(base::displayDigits(m_field));
    showStoredAnswer();
    m_heading->setText(base::persianOrder(itembank::heading(n)));
    for (int p = 1; p <= 4; ++p)
        m_options[p - 1]->setText(itembank::statement(n, p));
}

void FrmTest::showStoredAnswer()
{
    const QString stored = m_answerView->text(m_field);
    if (stored.isEmpty()) {
        m_group->setExclusive(false);
        for (QRadioButton* o : m_options)
            o->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    if (const int p = itembank::position(stored))
        m_options[p - 1]->setChecked(true);
}

void FrmTest::pick(int p)
{
    if (!m_field.isEmpty())
        m_answerView->setValue(m_field, QString::number(itembank::score(p)));
}

bool FrmTest::savePoint()
{
    QString error;
    if (m_answerView->commit(&error))
        return true;
    // The answer stays picked and is written at the next save point.
    shell::message(this, notSavedYet(error), QStringLiteral("خطا"), shell::Icon::Warning);
    return false;
}

QString FrmTest::notSavedYet(const QString& why)
{
    return QStringLiteral(
               "پاسخ این سؤال هنوز ذخیره نشده است؛ پنجره روی همین سؤال می‌ماند. کمی بعد دوباره «بعدي» یا «ذخيره و خروج» را بزنید.\n\n")
           + why;
}

bool FrmTest::correctionsComplete()
{
    // A detail the registration requires may be corrected, not emptied: blanks alone would be a
    // blank row in the list, the table and every export. A detail stored blank before and left
    // alone does not keep the subject from leaving.
    for (const Detail& d : details) {
        auto* box = m_details->findChild<QLineEdit*>(QString::fromLatin1(d.name));
        const QString notice = registration::blankNotice(d.kind);
        if (notice.isEmpty() || !box->property("corrected").toBool() || !registration::isBlank(box->text()))
            continue;
        shell::showNotice(this, notice, 1000);
        box->setFocus();
        return false;
    }
    return true;
}

void FrmTest::saveAndExit()
{
    if (!correctionsComplete()) {
        savePoint(); // the answers are kept meanwhile
        return;
    }
    QString error;
    if (!m_answerView->commit(&error) || !m_subjectView->commit(&error)) {
        shell::message(this, notSavedYet(error), QStringLiteral("خطا"), shell::Icon::Warning);
        return;
    }
    m_themeView->refresh();
    m_answerView->refresh();
    m_subjectView->refresh();
    accept();
}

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
    setItem(0);
}

void FrmTest::enterLockedMode()
{
    if (m_locked)
        return;
    m_locked = true;
    // The controls keep their places on a stage of the window's own size, centred on the
    // screen, so every position given to them still holds.
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("lockedStage"));
    m_stage->setFixedSize(size());
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == m_stage || child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        child->setParent(m_stage);
        child->setVisible(!hidden);
    }
    m_stage->show();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowState(windowState() | Qt::WindowFullScreen);
    // The subject reads their own details; only the clinician corrects them, in the open mode.
    for (QLineEdit* box : m_details->findChildren<QLineEdit*>())
        box->setReadOnly(true);
    // Whatever the desktop does, the window stays in front of it until the test is over; the
    // lock screen, when it comes, is in charge above it.
    auto* guard = new privacy::ScreenGuard(this, privacy::ScreenGuard::Input::Held);
    guard->setYields([] { return privacy::FrmLock::isLocked(); });
    guard->setOnLost([this] {
        // Nothing left on the screen to answer in: the answers given so far are kept, and the
        // program ends.
        QString error;
        m_answerView->commit(&error);
        QCoreApplication::exit(3);
    });
}

void FrmTest::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_stage)
        m_stage->move(qMax(0, (width() - m_stage->width()) / 2), qMax(0, (height() - m_stage->height()) / 2));
}

bool FrmTest::mayLeave()
{
    if (!m_locked || m_leftWithPassword)
        return true;
    m_leftWithPassword = privacy::askToLeave(this);
    return m_leftWithPassword;
}

void FrmTest::closeEvent(QCloseEvent* event)
{
    if (!mayLeave()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QWidget* FrmTest::answerEntry() const
{
    for (QRadioButton* o : m_options)
        if (o->isChecked())
            return o;
    return m_options[0];
}

void FrmTest::focusAnswer()
{
    // The subject answers the next item where the last one was answered: on its statements.
    if (m_itemFrame->isVisible())
        answerEntry()->setFocus(Qt::OtherFocusReason);
}

bool FrmTest::focusNextPrevChild(bool next)
{
    // Tab follows the answering: from the code box (where start leaves the focus) to the
    // statements, the buttons and the item number from the right as they stand (previous, the
    // number, next, save and exit), then the details the operator may correct.
    // The four statements are one stop, entered at the chosen one or the first; the arrow keys
    // move among them.
    const char* const names[] = {"Text1", "Option1", "Command1", "CmdBack", "Text6", "CmdNext", "Command5", "Text3",
                                 "Text4", "Text10",  "Text5",    "Text11",  "Text7", "Text8",   "Text9"};
    QList<QWidget*> stops;
    for (const char* name : names) {
        auto* w = findChild<QWidget*>(QString::fromLatin1(name));
        if (w == m_options[0])
            w = answerEntry();
        if (w && w->isVisible() && w->isEnabled())
            stops << w;
    }
    QWidget* current = focusWidget();
    for (QRadioButton* o : m_options)
        if (current == o)
            current = answerEntry();
    const int at = stops.indexOf(current);
    if (stops.isEmpty() || at < 0)
        return QDialog::focusNextPrevChild(next);
    QWidget* target = stops.at((at + (next ? 1 : stops.size() - 1)) % stops.size());
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool FrmTest::eventFilter(QObject* watched, QEvent* event)
{
    // An arrow key chooses the statement it moves to, as it does once one is chosen: Qt alone
    // only moves the focus while none is, and Enter then left the item unanswered.
    if (event->type() == QEvent::KeyPress && !m_group->checkedButton()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right) {
            watched->event(event);
            for (QRadioButton* o : m_options)
                if (o->hasFocus() && !o->isChecked())
                    o->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmTest::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!mayLeave())
            return;
        if (m_saveExit->isVisible())
            m_saveExit->click();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmTest::runTest(mainwindow::Frm1* main)
{
    main->ClosePanels();
    FrmTest* window = owner().windowForUse();
    window->m_answerView->refresh();
    window->m_subjectView->refresh();
    const QString code =
        base::asciiDigits(shell::inputBox(main, QStringLiteral(" Plese Insert Code "), QStringLiteral("Enter Code ")));
    if (code.isEmpty()) {
        shell::showNotice(main, QStringLiteral("شما بايد شماره آزمودني مورد نظر را وارد كنيد"), 1000);
        return;
    }
    // A lookup that failed has told the user why; it is no "not found".
    if (!window->m_answerView->filterByCode(code))
        return;
    if (window->m_answerView->isEmpty()) {
        shell::showNotice(main, QStringLiteral("فردي با اين مشخصات وجود ندارد"), 1000);
        return;
    }
    if (!window->m_subjectView->filterByCode(code))
        return;
    window->showDetails();
    if (password::isPasswordSet())
        window->enterLockedMode();
    window->exec();
    // A subject who finished leaves the program locked for the clinician.
    const bool lockAfter = window->isLocked() && !window->leftWithPassword();
    owner().renew();
    if (lockAfter)
        privacy::FrmLock::lockNow(privacy::FrmLock::Reason::TestFinished);
}

} // namespace darvel::questionnaire
