/*
 * Runs the window that writes the main database to a backup file and puts such a file back in its
 * place. makeBackup() and restore() check the input and question the user, then hand the work to
 * datacopy, or to store for a database on a server, between setBusy(true) and setBusy(false). The
 * flag set there, m_copying, keeps a second job from starting and the window from closing while a
 * job still lets window events through. A finished job ends the program, and so does closing the
 * window. restoreFrom() must let go of the window's own view of the database before the file is
 * replaced.
 */
#include "frmbackup.h"

#include "database.h"
#include "datacopy.h"
#include "datafolder.h"
#include "encryptedbackup.h"
#include "eventpacer.h"
#include "helpframe.h"
#include "logging.h"
#include "panelcover.h"
#include "pathbox.h"
#include "persian.h"
#include "restore.h"
#include "servercopy.h"
#include "solar.h"
#include "theme.h"
#include "ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace darvel::backup {

namespace {

// First line of the message when a copy, an encryption or a restore fails; the reason follows on
// the next line.
const QString copyFailed = QStringLiteral("اشکال در ايجاد نسخه پشتيباني");

// The text names the BACKUP and REASTOR buttons and the password box by their captions, so it has
// to change together with them.
QString helpText()
{
    return QStringLiteral(
        "این پنجره از پایگاه داده‌ی برنامه، که اطلاعات همه‌ی آزمودنی‌ها و پاسخ‌هایشان در آن است، نسخه‌ی پشتیبان "
        "می‌سازد و در صورت نیاز همان نسخه را به برنامه برمی‌گرداند.\n\n"
        "تهیه‌ی نسخه‌ی پشتیبان: روی دکمه‌ی کنار BACKUP کلیک کنید، در پنجره‌ای که باز می‌شود جای ذخیره را انتخاب و "
        "تأیید کنید، سپس روی BACKUP کلیک کنید و صبر کنید تا پیام تهیه شدن نسخه‌ی پشتیبان نمایش داده شود.\n\n"
        "هر چند وقت یک بار نسخه‌ی پشتیبان بگیرید تا اگر برنامه دچار اشکال شد یا سیستم عامل دوباره نصب شد، "
        "بتوانید اطلاعات را برگردانید.\n\n"
        "اگر می‌خواهید سیستم عامل را دوباره نصب کنید، نسخه‌ی پشتیبان را روی درایوی غیر از درایو سیستم نگه دارید.\n\n"
        "بازیابی اطلاعات: روی دکمه‌ی کنار REASTOR کلیک کنید، آخرین فایل پشتیبان را انتخاب و باز کنید، سپس روی "
        "REASTOR کلیک کنید و به پرسش برنامه پاسخ «بله» بدهید تا پیام انجام شدن بازیابی نمایش داده شود.\n\n"
        "برای این‌که فایل پشتیبان، مثلاً روی حافظه‌ی USB، بدون رمز خوانده نشود، پیش از BACKUP در کادر «رمز فایل» "
        "رمزی بنویسید و آن را تکرار کنید. هنگام بازیابی همان رمز پرسیده می‌شود؛ رمز فراموش‌شده بازیابی نمی‌شود.\n\n"
        "موفق باشید.");
}

} // namespace

// CopyDataFile() compares its source with this path to tell the live database from any other file.
QString Frmbackup::databasePath()
{
    return store::filePath(store::Db::Main, store::dataFolder());
}

// Only names the folder and does not create it; startFolder() copes with its absence.
QString Frmbackup::backupFolder()
{
    return QDir(store::dataFolder()).filePath(QStringLiteral("Back"));
}

// The save and the open dialog share this filter, so a backup saved under its pattern is listed
// again when it is looked for to restore.
QString Frmbackup::filter()
{
    return QStringLiteral("Database Backup |*.mdbB");
}

// Builds the children first, then connects them, and last places the window, applies the theme,
// and fills and starts the clock.
Frmbackup::Frmbackup(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frmbackup"));
    setWindowTitle(QStringLiteral("Back up ...  Reastor"));
    // With CustomizeWindowHint only the parts named here appear on the title bar: the title and
    // the close button, none to minimise or maximise.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    // exitpro::confirm() makes this window with new and keeps no pointer to it, so closing must
    // delete it.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("themed", true);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(7800), shell::twips(5460));

    // Read for the theme's name at the end of the constructor and kept afterwards, which is why
    // restoreFrom() has to drop it.
    m_themeView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Theme"));

    // Places are left, top, width and height in the same units as the window's size. Here 4200 +
    // 3360 = 7560, which leaves 240 of the 7800 at the right, the margin the clock has at the
    // left.
    m_date = shell::label(this, QStringLiteral("Label1"), QString(), {4200, 240, 3360, 420});
    m_date->setAlignment(Qt::AlignCenter);
    m_clock = shell::label(this, QStringLiteral("Label2"), QString(), {240, 240, 3360, 420});
    m_clock->setAlignment(Qt::AlignCenter);
    // Never shown: it keeps the date as SolarDate() gave it, for defaultName(), while m_date shows
    // the same date in display digits.
    m_dateCopy = new QLabel(this);
    m_dateCopy->setObjectName(QStringLiteral("Label3"));
    m_dateCopy->hide();

    // Each row reads from the right as a sentence does: the path under its caption, the
    // button that chooses it, then the command that uses it.
    auto row = [this](const char* boxName, const char* chooseName, const char* commandName, const char* command,
                      int top, QLineEdit** box) {
        *box = shell::placed(new PathBox(this), QString::fromLatin1(boxName), {2400, top, 5160, 450});
        auto* choose =
            shell::button(this, QString::fromLatin1(chooseName), QStringLiteral("---"), {1740, top, 600, 450});
        auto* go =
            shell::button(this, QString::fromLatin1(commandName), QString::fromLatin1(command), {240, top, 1380, 450});
        // The captions of these commands are Latin, unlike the window around them, which runs from
        // right to left.
        go->setLayoutDirection(Qt::LeftToRight);
        // The path box goes out through the pointer because it is a member; the two buttons are
        // needed only in this constructor, to be connected and listed.
        return std::pair{choose, go};
    };
    auto [b1, backup] = row("Text1", "b1", "VisualButtonEx2", "BACKUP", 1200, &m_backupPath);
    auto [b2, restore] = row("Text2", "b2", "VisualButtonEx3", "REASTOR", 3060, &m_restorePath);
    // An optional password for the backup file, typed twice: a typing slip would lock the
    // clinic out of its own backup.
    auto* passwordLabel =
        shell::label(this, QStringLiteral("Label5"), QStringLiteral("رمز فایل:"), {6180, 1770, 1380, 450});
    // Leading means the right edge here, since the window's layout runs from right to left.
    passwordLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_backupPassword = shell::lineEdit(this, QStringLiteral("Text5"), QString(), {3240, 1770, 2820, 450});
    m_backupPassword->setPlaceholderText(QStringLiteral("رمز (اختیاری)"));
    m_backupRepeat = shell::lineEdit(this, QStringLiteral("Text6"), QString(), {240, 1770, 2880, 450});
    m_backupRepeat->setPlaceholderText(QStringLiteral("تکرار رمز"));
    for (QLineEdit* box : {m_backupPassword, m_backupRepeat}) {
        box->setEchoMode(QLineEdit::Password);
        // The echo mode hides the text on the screen; the hints also ask input methods and
        // on-screen keyboards not to predict or remember it.
        box->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    const char* const captions[] = {"نسخه‌ی پشتیبان در این فایل ذخیره می‌شود:",
                                    "اطلاعات از این فایل بازیابی می‌شود:"};
    // Each caption ends where its path box begins: 840 + 360 = 1200 for the backup row, and 840 +
    // 1860 + 360 = 3060 for the restore row. Moving a row means changing these numbers too.
    for (int i = 0; i < 2; ++i) {
        auto* caption = shell::label(this, QStringLiteral("Label4_%1").arg(i), QString::fromUtf8(captions[i]),
                                     {2400, 840 + i * 1860, 5160, 360});
        QLineEdit* box = i == 0 ? m_backupPath : m_restorePath;
        caption->setBuddy(box);
        // Drops the closing colon, which belongs to the visible caption and not to the spoken
        // name.
        box->setAccessibleName(QString::fromUtf8(captions[i]).chopped(1));
    }
    // The placeholder disappears once something is typed; the accessible name goes on telling the
    // two password boxes apart.
    m_backupPassword->setAccessibleName(m_backupPassword->placeholderText());
    m_backupRepeat->setAccessibleName(m_backupRepeat->placeholderText());

    auto* help = shell::button(this, QStringLiteral("Command3"), QStringLiteral("راهنما"), {4080, 4500, 1500, 450});
    auto* exit = shell::button(this, QStringLiteral("Command1"), QStringLiteral("خروج"), {2220, 4500, 1500, 450});

    // What a restore is doing, between the restore row and the buttons, only while it runs.
    m_step = shell::label(this, QStringLiteral("restoreStep"), QString(), {240, 3600, 7320, 360});
    m_step->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_progress = shell::placed(new QProgressBar(this), QStringLiteral("restoreProgress"), {240, 3990, 7320, 300});
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("پیشرفت بازیابی"));
    m_step->hide();
    m_progress->hide();
    // What setBusy() disables during a job. The help button is left out, so the help can still be
    // opened while a copy runs.
    m_commands = {m_backupPath, b1, backup, m_backupPassword, m_backupRepeat, m_restorePath, b2, restore, exit};

    // Tab follows the reading order: row by row from the top, each row from the right.
    const QList<QWidget*> reading = {m_backupPath, b1,   backup, m_backupPassword, m_backupRepeat, m_restorePath, b2,
                                     restore,      help, exit};
    for (qsizetype i = 1; i < reading.size(); ++i)
        setTabOrder(reading[i - 1], reading[i]);

    m_help = shell::frame(this, QStringLiteral("Frame1"), {360, 360, 7080, 4740});
    m_help->setProperty("panel", true);
    m_help->setFrameShape(QFrame::StyledPanel);
    auto* text = shell::placed(new QTextEdit(m_help), QStringLiteral("Text4"), {120, 120, 6840, 3900});
    text->setReadOnly(true);
    text->setTabChangesFocus(true);
    text->setLayoutDirection(Qt::RightToLeft);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setPlainText(helpText());
    // setAlignment() acts on the paragraphs of the selection, so the whole text is selected after
    // it is set; otherwise only the paragraph at the cursor would be aligned. Moving the cursor to
    // the start then drops the selection and shows the top.
    text->selectAll();
    text->setAlignment(shell::rightEdge);
    text->moveCursor(QTextCursor::Start);
    auto* hideHelp = shell::button(m_help, QStringLiteral("Command2"), QStringLiteral("خروج"), {2790, 4140, 1500, 450});
    m_help->hide();
    shell::keepFocusInHelpFrame(m_help, help, text);
    shell::coverWhole(m_help);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Frmbackup::tick);

    connect(b1, &QPushButton::clicked, this, &Frmbackup::chooseBackupPath);
    connect(b2, &QPushButton::clicked, this, &Frmbackup::chooseRestoreFile);
    connect(backup, &QPushButton::clicked, this, &Frmbackup::makeBackup);
    connect(restore, &QPushButton::clicked, this, &Frmbackup::restore);
    connect(help, &QPushButton::clicked, m_help, [this] {
        m_help->show();
        m_help->raise();
    });
    connect(hideHelp, &QPushButton::clicked, m_help, &QWidget::hide);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    // Load.
    shell::placeAt(this, 2340, 765);
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));
    // The timer first fires after a second; until then the clock would be empty, and defaultName()
    // reads it.
    tick();
    m_dateCopy->setText(calendar::SolarDate(QDateTime::currentDateTime(), 4));
    m_date->setText(base::displayDigits(m_dateCopy->text()));
    m_timer->start();
}

// Defined here, where store::TableView is a complete type, as std::unique_ptr needs in order to
// delete it.
Frmbackup::~Frmbackup() = default;

// Besides showing the time, this sets the label from which defaultName() takes it. The date is not
// renewed here; it stays that of the window's opening.
void Frmbackup::tick()
{
    m_clock->setText(base::displayDigits(datacopy::clockText(QTime::currentTime())));
}

// Reads the labels and not the system clock, so the proposed name carries the date and time that
// the window shows.
QString Frmbackup::defaultName() const
{
    // A file name built from what is shown keeps ASCII digits.
    return datacopy::defaultBackupName(base::asciiDigits(m_dateCopy->text()), base::asciiDigits(m_clock->text()));
}

// The dialogs open in the backup folder if it exists; when it is missing, or a plain file has that
// name, they open in the data folder.
QString Frmbackup::startFolder() const
{
    const QString folder = backupFolder();
    return QFileInfo(folder).isDir() ? folder : store::dataFolder();
}

// Only fills the path box; nothing is written before makeBackup(). An empty result from the dialog
// leaves the earlier path as it was.
void Frmbackup::chooseBackupPath()
{
    if (m_copying)
        return;
    const QString path =
        shell::saveFileName(this, windowTitle(), QDir(startFolder()).filePath(defaultName()), filter());
    if (!path.isEmpty())
        m_backupPath->setText(QDir::toNativeSeparators(path));
}

// The file is not examined here; whether it is encrypted is found out in restoreFrom().
void Frmbackup::chooseRestoreFile()
{
    if (m_copying)
        return;
    const QString path = shell::openFileName(this, windowTitle(), startFolder(), filter());
    if (!path.isEmpty())
        m_restorePath->setText(QDir::toNativeSeparators(path));
}

// Calls must come in pairs: Qt keeps override cursors on a stack, so a missing setBusy(false)
// would leave the busy cursor for the whole application, and one too many would remove a cursor
// set elsewhere. The step and the bar appear only for a busy call with progress, so setBusy(false)
// hides them whatever the job was.
void Frmbackup::setBusy(bool busy, bool withProgress)
{
    m_copying = busy;
    for (QWidget* command : std::as_const(m_commands))
        command->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
    m_step->setVisible(busy && withProgress);
    m_progress->setVisible(busy && withProgress);
    if (busy && withProgress) {
        // A range of 0 to 0 is Qt's moving bar without an amount. It also clears what an earlier
        // restore left, and showProgress() takes a maximum of 0 as the sign of this state.
        m_progress->setRange(0, 0);
        m_step->clear();
    }
}

// Called for each report of a running restore, so the text and the range are set only when they
// differ from what is shown.
void Frmbackup::showProgress(const datacopy::RestoreProgress& progress)
{
    using Step = datacopy::RestoreProgress::Step;
    QString text;
    switch (progress.step) {
    case Step::Preparing:
        text = QStringLiteral("آماده شدن برای بازیابی…");
        break;
    case Step::Decrypting:
        text = QStringLiteral("رمزگشایی فایل پشتیبان…");
        break;
    case Step::Copying:
        text = QStringLiteral("رونوشت‌برداری از فایل پشتیبان…");
        break;
    case Step::Checking:
        text = QStringLiteral("بررسی درستی همه‌ی اطلاعات فایل پشتیبان…");
        break;
    case Step::Replacing:
        text =
            QStringLiteral("گذاشتن اطلاعات بازیابی‌شده به جای پایگاه داده…");
        break;
    case Step::Server:
        text = QStringLiteral("نوشتن اطلاعات روی سرور…");
        break;
    }
    if (m_step->text() != text)
        m_step->setText(text);
    // A step whose length is not known shows a moving bar; the others how much is done.
    if (progress.total > 0) {
        if (m_progress->maximum() != 1000)
            m_progress->setRange(0, 1000);
        // The amount is scaled to thousandths, so the bar's range does not depend on the size of
        // the file: 3 done of 12 gives 3 * 1000 / 12 = 250, a quarter of the bar.
        m_progress->setValue(int(progress.done * 1000 / progress.total));
    } else if (m_progress->maximum() != 0) {
        m_progress->setRange(0, 0);
    }
}

// The frame around each backup job: it makes the window busy, times the job and logs the outcome.
// The job receives datacopy::windowEvents() as its Between callback. error must not be null, since
// a failure writes its text to the log; showing it to the user is left to the caller.
bool Frmbackup::runCopy(const std::function<bool(const datacopy::Between&, QString*)>& copy, QString* error)
{
    setBusy(true);
    QElapsedTimer timer;
    timer.start();
    const bool ok = copy(datacopy::windowEvents(), error);
    if (ok)
        qCInfo(base::log::backup) << "copy finished in" << timer.elapsed() << "ms";
    else
        qCWarning(base::log::backup) << "copy failed:" << *error;
    // The window is released before the caller shows any message, so the message does not appear
    // under the busy cursor.
    setBusy(false);
    return ok;
}

// Shows the error itself, so a caller that gets false only has to stop. The source is compared
// through QFileInfo, by file and not by spelling, so the database is recognised even when its path
// is written in another way.
bool Frmbackup::CopyDataFile(const QString& source, const QString& destination)
{
    QString error;
    // The main database is copied inside a read transaction: one moment of it, even while
    // another copy of Darvel writes to it.
    const bool fromDatabase = QFileInfo(source) == QFileInfo(databasePath());
    const bool ok = runCopy(
        [&](const datacopy::Between& between, QString* why) {
            return fromDatabase ? datacopy::backupDataFile(source, destination, between, why)
                                : datacopy::copyDataFile(source, destination, between, why);
        },
        &error);
    if (!ok)
        shell::message(this, copyFailed + QStringLiteral("\r\n") + error, shell::programTitle(), shell::Icon::Error);
    return ok;
}

// The counterpart of CopyDataFile() for a backup with a password, with the same handling of
// errors. Its source is the database file, or the plain copy that makeBackup() first takes from a
// server.
bool Frmbackup::EncryptDataFile(const QString& source, const QString& destination, const QString& password)
{
    QString error;
    const bool ok =
        runCopy([&](const datacopy::Between& between,
                    QString* why) { return datacopy::encryptDataFile(source, destination, password, between, why); },
                &error);
    if (!ok)
        shell::message(this, copyFailed + QStringLiteral("\r\n") + error, shell::programTitle(), shell::Icon::Error);
    return ok;
}

// Checks the path, the password and an existing file in that order, before anything is written.
// Then the place of the database and the password decide between four routes: copy or encrypt the
// local file, or write the server's copy directly or by way of a plain file.
void Frmbackup::makeBackup()
{
    if (m_copying)
        return;
    // The path may be typed as well as chosen, and is used as it stands: no extension is added
    // here.
    const QString path = QDir::fromNativeSeparators(m_backupPath->text());
    if (path.isEmpty()) {
        shell::message(this, QStringLiteral("لطفا مسير تهيه نسخه پشتيبان را وارد کنيد"), QStringLiteral("خطا"),
                       shell::Icon::Warning);
        return;
    }
    const QString password = m_backupPassword->text();
    // Two empty boxes also match, and an empty password means a plain backup.
    if (password != m_backupRepeat->text()) {
        shell::message(this, QStringLiteral("رمز فایل پشتیبان و تکرار آن یکسان نیستند."), QStringLiteral("خطا"),
                       shell::Icon::Warning);
        return;
    }
    // Without a yes the existing file stays untouched, and the user is told that no backup was
    // made.
    if (QFileInfo::exists(path)
        && !shell::askYesNo(
            this, QStringLiteral("فايل پشتيباني با اين نام قبلا ايجاد شده آيا ميخواهيد اين فايل را جايگزين کنيد؟"),
            shell::programTitle())) {
        shell::message(this, QStringLiteral("عدم موفقيت در تهيه نسخه پشتيبان"), shell::programTitle(),
                       shell::Icon::Information);
        return;
    }
    if (store::isOnServer(store::Db::Main)) {
        // The same backup file, written from one moment of the server; with a password the
        // plain copy is made in the private data folder first and removed after.
        const QString plain =
            password.isEmpty() ? path : QDir(store::dataFolder()).filePath(datacopy::serverBackupCopyName());
        QString error;
        // backupServer() takes no Between callback, so the one that runCopy() offers is ignored.
        if (!runCopy([&](const datacopy::Between&,
                         QString* why) { return store::backupServer(store::Db::Main, plain, why); },
                     &error)) {
            shell::message(this, copyFailed + QStringLiteral("\r\n") + error, shell::programTitle(),
                           shell::Icon::Error);
            return;
        }
        // Without a password plain is already the chosen path, and there is nothing left to
        // encrypt.
        const bool encrypted = password.isEmpty() || EncryptDataFile(plain, path, password);
        // The plain copy goes whether or not the encryption succeeded. Without a password it must
        // stay, because it is the backup itself.
        if (!password.isEmpty())
            QFile::remove(plain);
        if (!encrypted)
            return;
    } else if (!(password.isEmpty() ? CopyDataFile(databasePath(), path)
                                    : EncryptDataFile(databasePath(), path, password)))
        return;
    shell::message(this, QStringLiteral("نسخه پشتيبان تهيه گرديد"), shell::programTitle());
    shell::endProgram();
}

// Asks for consent and leaves the work to restoreFrom(), which reports its own failures. After a
// failure with the database open again, the window stays for another try.
void Frmbackup::restore()
{
    if (m_copying)
        return;
    const QString path = QDir::fromNativeSeparators(m_restorePath->text());
    if (path.isEmpty()) {
        shell::message(this, QStringLiteral("لطفا مسير فايل مربوطه را وارد کنيد"), QStringLiteral("خطا"),
                       shell::Icon::Warning);
        return;
    }
    if (!shell::askYesNo(this, QStringLiteral("آيا ميخواهيد اطلاعات را بازيابي کنيد؟"), shell::programTitle())) {
        shell::message(this, QStringLiteral("عدم موفقيت در بازيابي اطلاعات "), shell::programTitle());
        return;
    }
    if (!restoreFrom(path))
        return;
    shell::message(this, QStringLiteral("بازيابي اطلاعات انجام شد"), shell::programTitle());
    shell::endProgram();
}

// True only when the restore was done. The password is asked for before the view is dropped and
// the window made busy, so cancelling there leaves both as they were.
bool Frmbackup::restoreFrom(const QString& chosen)
{
    QString password;
    if (datacopy::isEncryptedBackup(chosen)) {
        const std::optional<QString> given = shell::passwordBox(
            this, QStringLiteral("این فایل پشتیبان رمز دارد. رمز آن را وارد کنید:"), shell::programTitle());
        // No value means that the question was not answered, which is different from a wrong
        // password: that one shows up as a Decrypt failure of the restore.
        if (!given) {
            shell::message(this, QStringLiteral("عدم موفقيت در بازيابي اطلاعات "), shell::programTitle());
            return false;
        }
        password = *given;
    }
    // Nothing of the window holds the main database while it is replaced; the restore runs
    // beside the window, which goes on painting and shows what is being done.
    m_themeView.reset();
    setBusy(true, true);
    base::EventPacer pacer;
    const datacopy::RestoreResult result =
        datacopy::restoreDatabase(chosen, password, store::dataFolder(), [&](const datacopy::RestoreProgress& p) {
            showProgress(p);
            pacer();
        });
    setBusy(false);
    // Reopening is reported apart from success, because the database can be open again after a
    // failed restore too. Where it is not, the view stays null, and the program ends on either
    // path: below after a failure, in restore() after a success.
    if (result.reopened)
        m_themeView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Theme"));
    if (!result.ok) {
        qCWarning(base::log::backup) << "restore failed:" << result.error;
        // Two failures get words of their own because the user can act on them: after Decrypt the
        // message adds that the program's data did not change, and for InUse it asks to close the
        // other forms. The rest share the general text.
        switch (result.failure) {
        case datacopy::RestoreFailure::Decrypt:
            shell::message(this, result.error + QStringLiteral("\nاطلاعات برنامه تغییری نکرد."), shell::programTitle(),
                           shell::Icon::Warning);
            break;
        case datacopy::RestoreFailure::InUse:
            shell::message(this, result.error + QStringLiteral("تمامي فرم ها را ببندبد به جز فرم اصلي و اين پنجره"),
                           QStringLiteral("خطا"), shell::Icon::Warning);
            break;
        default:
            shell::message(this, copyFailed + QStringLiteral("\r\n") + result.error, shell::programTitle(),
                           shell::Icon::Error);
            break;
        }
    }
    // The program does not go on without its database. (After a restore that was done it
    // ends anyway, and the next start opens the restored file.)
    if (!result.reopened && !result.ok) {
        // A second message, after the one above: that one gave the reason for the failed restore,
        // this one gives the reason why the database did not open again.
        shell::message(
            this,
            QStringLiteral(
                "پایگاه داده‌ی برنامه پس از بازیابی ناموفق دوباره باز نشد؛ برنامه بسته می‌شود. ")
                + QStringLiteral("برنامه را دوباره اجرا کنید.\r\n") + result.reopenError,
            QStringLiteral("خطا"), shell::Icon::Error);
        shell::endProgram();
        return false;
    }
    return result.ok;
}

// A job handles window events while it runs, so a request to close can arrive in the middle of it
// and is refused. At other times closing ends the whole program, including the exit confirmation
// that exitpro::confirm() only hid.
void Frmbackup::closeEvent(QCloseEvent* event)
{
    if (m_copying) {
        event->ignore();
        return;
    }
    event->accept();
    shell::endProgram();
}

// Esc goes through close(), so closeEvent() refuses it too while a job runs.
void Frmbackup::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace darvel::backup
