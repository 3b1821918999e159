/*
 * Registers a new subject from an entry panel in the main window. The first click on the main
 * window's button builds the panel, and later clicks reuse it. Opening it begins a new row in the
 * main window's subject view, fills in date, time and a proposed code, and disables that button.
 * Saving checks the boxes, looks the code up through a view of its own, then writes the subject
 * row and a matching answer row in one transaction. Saving relies on the panel having been opened
 * first, and a failed write brings back the state that opening leaves, so the user can try again.
 */
#include "registration.h"

#include "digitfilter.h"
#include "frm1.h"
#include "persian.h"
#include "proposecode.h"
#include "serverconnection.h"
#include "solar.h"
#include "subjecttext.h"
#include "ui.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>

namespace darvel::subjects {

namespace {

// A child of the main window that stays for later openings. The boxes it points to belong to the
// panel's frame, while the view used for code lookups is its own.
class Registration final : public QObject {
public:
    explicit Registration(mainwindow::Frm1* main)
        : QObject(main), m_main(main), m_codeView(store::Db::Main, QStringLiteral("IDE"))
    {
        // buildRegistration() finds the panel again by this name; with another name here, each
        // click would build a second set of boxes in the same frame.
        setObjectName(QStringLiteral("registration"));
        QFrame* frame = main->panel(QStringLiteral("Frame10"));
        auto* grid = new QGridLayout(frame);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(4);
        // The boxes are made without a parent, so this hands each one to the frame, which then
        // owns it.
        auto add = [&](QWidget* box, const char* name, const char* label, int row, int col) {
            box->setObjectName(QString::fromLatin1(name));
            box->setParent(frame);
            auto* caption = new QLabel(frame);
            shell::setPersianText(caption, QString::fromUtf8(label));
            caption->setBuddy(box);
            box->setAccessibleName(QString::fromUtf8(label).remove(u':').trimmed());
            // A text of digits alone (date, time, code, age) has no direction of its own and
            // would sit at the left; in this form every value starts at the right.
            if (auto* edit = qobject_cast<QLineEdit*>(box))
                edit->setAlignment(shell::rightEdge | Qt::AlignVCenter);
            // A col counts pairs of caption and box: col 1 puts the caption in grid column 2 and
            // the box in column 3. The two buttons in row 5 use columns 1 and 3, and so line up
            // with the boxes.
            grid->addWidget(caption, row, col * 2);
            grid->addWidget(box, row, col * 2 + 1);
        };
        m_code = new QLineEdit;
        m_first = new QLineEdit;
        m_last = new QLineEdit;
        m_sex = new QComboBox;
        m_age = new QLineEdit;
        m_marital = new QComboBox;
        m_group = new QComboBox;
        m_education = new QLineEdit;
        m_date = new QLineEdit;
        m_time = new QLineEdit;
        add(m_code, "Text11", " :کد", 0, 0);
        add(m_date, "Text8", " :تاريخ", 0, 1);
        add(m_first, "Text6", " :نام", 1, 0);
        add(m_last, "Text4", " :نام خانوادگي", 1, 1);
        add(m_sex, "Combo2", " :جنس", 2, 0);
        add(m_age, "Text5", " :سن", 2, 1);
        add(m_marital, "Combo1", " :تاهل", 3, 0);
        add(m_group, "Combo3", " :گروه", 3, 1);
        add(m_education, "Text7", " :تحصيلات", 4, 0);
        add(m_time, "Text9", " :ساعت", 4, 1);
        // The chosen wording itself is stored in the row, here as in the two lists below, so
        // rewording an item changes what later subjects are saved with.
        m_sex->addItems({QStringLiteral("مرد"), QStringLiteral("زن")});
        m_sex->setToolTip(QStringLiteral("جنسيت را انتخاب كنيد"));
        m_marital->addItems(
            {QStringLiteral("مجرد"), QStringLiteral("متأهل"), QStringLiteral("مطلقه"), QStringLiteral("بيوه")});
        m_marital->setToolTip(QStringLiteral("وضعيت تأهل خود را مشخص کنيد"));
        m_group->addItems({"A", "B", "C", "D", "E", "F", "G"});
        // Filling an empty combo box selects its first item. Index -1 leaves the text empty
        // instead, so save() asks for a choice that was not made.
        for (QComboBox* c : {m_sex, m_marital, m_group})
            c->setCurrentIndex(-1);
        using registration::Field;
        using registration::maxLength;
        // A line edit applies its limit to text set by the program too, so the proposed code and
        // the date filled in by open() must fit within these lengths.
        m_code->setMaxLength(maxLength(Field::Code));
        m_first->setMaxLength(maxLength(Field::FirstName));
        m_last->setMaxLength(maxLength(Field::LastName));
        m_education->setMaxLength(maxLength(Field::Education));
        m_date->setMaxLength(maxLength(Field::Date));
        m_age->setMaxLength(2);
        new shell::DigitFilter(m_age, main, true);
        // The time is set by open() and cannot be edited, so the row carries the moment the panel
        // was opened, not the moment it was saved.
        m_time->setReadOnly(true);

        auto* save = new QPushButton(QStringLiteral("ذخيره"), frame);
        save->setObjectName(QStringLiteral("Command8"));
        auto* cancel = new QPushButton(QStringLiteral("انصراف"), frame);
        cancel->setObjectName(QStringLiteral("Command10"));
        grid->addWidget(save, 5, 1);
        grid->addWidget(cancel, 5, 3);
        connect(save, &QPushButton::clicked, this, &Registration::save);
        connect(cancel, &QPushButton::clicked, this, &Registration::cancel);
    }

    void open()
    {
        m_main->ClosePanels();
        QFrame* frame = m_main->panel(QStringLiteral("Frame10"));
        shell::setTwipsGeometry(frame, 1500, 780, 6675, 2895);
        frame->show();
        frame->raise();
        // The row is begun here but committed in save(); until then it is pending in the main
        // window's view.
        m_main->subjectView().addRow();
        for (QLineEdit* box : {m_code, m_first, m_last, m_age, m_education, m_date, m_time})
            box->clear();
        // Shown as the user reads digits, stored in ASCII digits.
        m_time->setText(base::displayDigits(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
        m_date->setText(base::displayDigits(calendar::SolarDate(QDateTime::currentDateTime(), 0)));
        m_first->setFocus();
        // Refreshing lifts a filter that an earlier save() may have left, so the proposal is made
        // from the whole table and not from one code.
        m_codeView.refresh();
        m_code->setText(base::displayDigits(registration::ProposeCode(m_codeView)));
        m_main->command(QStringLiteral("Command1"))->setEnabled(false);
    }

private:
    struct Check {
        QWidget* box;
        QString notice;
    };

    void save()
    {
        // A code typed with Persian or Arabic-Indic digits is the same code as in ASCII digits.
        const QString code = registration::storedText(base::asciiDigits(m_code->text()));
        using registration::blankNotice;
        using registration::Field;
        // The order matters: the first blank entry gives its notice, takes the focus and ends the
        // save. With first name and age both blank, only the first name is reported.
        const Check checks[] = {
            {m_code, blankNotice(Field::Code)},
            {m_first, blankNotice(Field::FirstName)},
            {m_last, blankNotice(Field::LastName)},
            {m_sex, blankNotice(Field::Sex)},
            {m_age, blankNotice(Field::Age)},
            {m_marital, blankNotice(Field::Marital)},
            {m_group, QStringLiteral("گروه را مشخص کنيد")},
            {m_education, blankNotice(Field::Education)},
        };
        for (const Check& c : checks) {
            QString value;
            // The code is tested in its converted form, the one that will be stored. Entries that
            // are not line edits are taken to be combo boxes without a check, so another kind of
            // widget in the table would be miscast.
            if (auto* edit = qobject_cast<QLineEdit*>(c.box))
                value = c.box == m_code ? code : edit->text();
            else
                value = static_cast<QComboBox*>(c.box)->currentText();
            // A name of blanks alone would be a blank row in the list, the table and every export.
            if (registration::isBlank(value)) {
                shell::showNotice(m_main, c.notice, 1000);
                c.box->setFocus();
                return;
            }
        }
        m_codeView.refresh();
        // A check that could not be made has told the user why; nothing is written on it.
        if (!m_codeView.filterByCode(code))
            return;
        // A row left after filtering means the code is taken. The panel stays open with its
        // pending row, so the user can change the code and save again.
        if (!m_codeView.isEmpty()) {
            shell::showNotice(m_main, QStringLiteral("فردديگري با اين کد ثبت شده"), 1000);
            m_codeView.refresh();
            return;
        }
        // The returns above leave this button disabled because the panel is still open; a failed
        // write disables it again below.
        m_main->command(QStringLiteral("Command1"))->setEnabled(true);
        m_codeView.refresh();

        // The subject row and its answer row are written together or not at all. Another
        // workstation may take the same code between the check above and this write: the
        // unique code refuses the second row, and the user gets a fresh proposal.
        store::TableView& subjects = m_main->subjectView();
        store::TableView& answers = m_main->answerView();
        // The values are read once, before the first attempt, so a repeated attempt writes the
        // same ones. Digits go back to ASCII here, undoing the display form that open() gave the
        // date and time.
        const std::pair<const char*, QString> fields[] = {
            {"Code", code},
            {"FName", registration::storedText(m_first->text())},
            {"LName", registration::storedText(m_last->text())},
            {"Jens", m_sex->currentText()},
            {"Sen", base::asciiDigits(m_age->text())},
            {"Taahol", m_marital->currentText()},
            {"Group", m_group->currentText()},
            {"Tahsil", registration::storedText(m_education->text())},
            {"Date", base::asciiDigits(m_date->text())},
            {"Time", base::asciiDigits(m_time->text())},
        };
        QString error;
        QSqlError failure;
        // One complete try with a transaction of its own. It returns true only after the commit,
        // and on failure leaves the SQL error of a refused row in failure, which decides what
        // follows.
        auto attempt = [&] {
            // On the first try the row begun by open() is normally still pending. A failed try
            // refreshes the view, so a second one may have to begin the row again.
            if (!subjects.isAdding())
                subjects.addRow();
            for (const auto& f : fields)
                subjects.setValue(QString::fromLatin1(f.first), f.second);
            answers.addRow();
            answers.setValue(QStringLiteral("Code"), code);
            store::Transaction t(store::Db::Main);
            if (!t.isActive())
                error = t.error();
            // The active transaction is tested first, so that no row is written outside one. Each
            // later step runs only if those before it succeeded.
            bool ok = t.isActive() && subjects.commit(&error);
            failure = ok ? QSqlError() : subjects.lastSqlError();
            ok = ok && answers.commit(&error);
            // When the subject row went in, failure is still empty at this point, and the error to
            // keep is the answer row's.
            if (!ok && failure.type() == QSqlError::NoError)
                failure = answers.lastSqlError();
            ok = ok && t.commit(&error);
            if (!ok) {
                // The rollback comes before the refreshes, so the views read the table without the
                // half-finished write.
                t.rollback();
                answers.refresh();
                subjects.refresh();
            }
            return ok;
        };
        bool ok = attempt();
        // Only a clash with another transaction is worth the same write again, and just once. A
        // duplicate code would be refused a second time, so it goes on to the handling below.
        if (!ok && store::isSerializationFailure(failure))
            ok = attempt();
        if (!ok) {
            subjects.addRow(); // the panel stays open with everything typed, for another try
            m_main->command(QStringLiteral("Command1"))->setEnabled(false);
            // Only the code box changes here: a new code is proposed from the refreshed table, and
            // the other entries stay for the next press of the button.
            if (store::isUniqueViolation(failure)) {
                shell::showNotice(m_main, QStringLiteral("فردديگري با اين کد ثبت شده"), 1000);
                m_codeView.refresh();
                m_code->setText(base::displayDigits(registration::ProposeCode(m_codeView)));
                return;
            }
            shell::message(m_main, QStringLiteral("آزمودنی ثبت نشد؛ چیزی ذخیره نشد.\n") + error, QStringLiteral("خطا"),
                           shell::Icon::Warning);
            return;
        }
        subjects.refresh();
        answers.refresh();
        m_main->ClosePanels();
    }

    // Leaves without committing the row that open() began, and enables the button so the panel can
    // be opened again.
    void cancel()
    {
        m_main->subjectView().refresh();
        m_main->ClosePanels();
        m_main->command(QStringLiteral("Command1"))->setEnabled(true);
        m_codeView.refresh();
    }

    mainwindow::Frm1* m_main;
    // A separate view of the subject table: filtering it by code leaves the main window's view,
    // with its pending row, undisturbed.
    store::TableView m_codeView;
    QLineEdit *m_code, *m_first, *m_last, *m_age, *m_education, *m_date, *m_time;
    QComboBox *m_sex, *m_marital, *m_group;
};

} // namespace

// The main window is both the context of the connection and the parent of the panel object, so
// both end with it.
void buildRegistration(mainwindow::Frm1* main)
{
    // The panel is filled when it is first opened, so the main window paints without it.
    QObject::connect(main->command(QStringLiteral("Command1")), &QPushButton::clicked, main, [main] {
        // The class declares no Q_OBJECT, so qobject_cast cannot be used. The plain cast holds
        // only while no other direct child of the main window bears this name.
        auto* registration = static_cast<Registration*>(
            main->findChild<QObject*>(QStringLiteral("registration"), Qt::FindDirectChildrenOnly));
        if (!registration)
            registration = new Registration(main);
        registration->open();
    });
}

} // namespace darvel::subjects
