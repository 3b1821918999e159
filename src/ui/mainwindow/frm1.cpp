/*
 * Builds the main window and runs its life from opening to handing over. The constructor opens
 * three table views, lays out header, menu, links and hidden panels, lets the build hook add to
 * them, and ends in load, which fills in stored texts and switches the close mode from Quiet to
 * Confirm. Menu clicks go through guarded and ClosePanels where a handler needs them, and on to
 * the hooks in g_hooks, which main windows share. Closing follows m_closeMode: Quiet lets the
 * window go, Confirm passes through handOver to the exit window or the end of the program.
 */
#include "frm1.h"

#include "about.h"
#include "artwork.h"
#include "calculator.h"
#include "fitlabel.h"
#include "fontstart.h"
#include "frmravansanji.h"
#include "inifile.h"
#include "panelcover.h"
#include "persian.h"
#include "picturecache.h"
#include "theme.h"
#include "ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace darvel::mainwindow {

namespace {
MainWindowHooks g_hooks;

struct MenuCommand {
    const char* name;
    const char* caption;
    const char* hint;
};

// Array order is the order down the column, whatever the number in the name. command() looks the
// buttons up by these names, so renaming one here and not in its connect call leaves that call
// with a null pointer.
const MenuCommand menuCommands[] = {
    {"Command1", "ثبت نام آزمودني",
     " شما بايد هر آزمودني را ابتدا ثبت نام کرده و سپس روي دکمه اجراي تست کليک کرده و کد آزمودني را وارد کنيد"},
    {"Command2", "اجراي تست", " جهت جواب دادن به سؤالها روي اين دکمه کليک کنيد و کد آزمودني مورد نظر را وارد کنيد "},
    {"Command3", "کليد گذاري و محاسبه", " جهت کليد گذاري و محاسبه نتيجه تست روي اين دکمه کليک مي کنيد"},
    {"Command4", "نمايش کد آزمودني",
     " درصورتيکه کد آزمودني را فراموش کرده ايد با کليک بر روي  اين قسمت مي توانيد آن را بدست بياوريد"},
    {"Command11", "معرفي پرسشنامه", nullptr},
    {"Command5", "ماشين حساب", nullptr},
    {"Command9", "تنظيمات",
     "با کليک بر روي اين دکمه شمامي توانيد:1- تم برنامه را عوض کنيد 2- نام و آدرس کلينيک را وارد کنيد"},
    {"Command12", "درباره ما", nullptr},
    {"Command17", "بروز رساني", nullptr},
    {"Command6", "خروج", nullptr},
};

const char* const panelNames[] = {"Frame10", "Frame1", "Frame6", "Frame8", "Frame9"};
constexpr QSize decorationSize(shell::twips(6000), shell::twips(4800));

// What a picture with text drawn in the application font depends on besides the program.
QByteArray pictureKey(const QSize& size, const QString& text = QString())
{
    // The key has to change with whatever the picture depends on. A 20 by 20 icon at density 1
    // without text gives "20x20@1", then the font description on the next line and an empty last
    // line.
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + '@'
           + QByteArray::number(qApp->devicePixelRatio()) + '\n' + QApplication::font().toString().toUtf8() + '\n'
           + text.toUtf8();
}
// The decoration has no text: its size and the screen's density are all it depends on.
QByteArray decorationKey()
{
    return QByteArray::number(decorationSize.width()) + 'x' + QByteArray::number(decorationSize.height()) + '@'
           + QByteArray::number(qApp->devicePixelRatio());
}
} // namespace

// Replaces the whole set, so a hook left empty in the argument is gone afterwards. A window
// already open keeps what its build hook added, yet its next click uses the new set, as the
// handlers read g_hooks when they run.
void Frm1::setHooks(MainWindowHooks hooks)
{
    g_hooks = std::move(hooks);
}

const MainWindowHooks& Frm1::hooks()
{
    return g_hooks;
}

QString Frm1::versionText()
{
    return QStringLiteral("%1.%2").arg(2).arg(3);
}

QString Frm1::titleAndVersion()
{
    return QStringLiteral("Darvel ") + versionText();
}

Frm1::Frm1(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm1"));
    // Qt deletes the window once a close is accepted, so a pointer from showMainWindow must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("themed", true);
    setWindowTitle(QStringLiteral("Darvel"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(shell::twips(10665), shell::twips(8490));
    // Without tracking, moves arrive only while a mouse button is down, and a hint would stay up
    // after the pointer left its command.
    setMouseTracking(true);

    m_themeView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Theme"));
    m_subjectView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("IDE"));
    m_answerView = std::make_unique<store::TableView>(store::Db::Main, QStringLiteral("Answer"));
    // The theme goes on before the controls exist, so each is styled once as it is first
    // shown; the load step applies it again, which changes nothing then.
    themes::ApplyTheme(this, m_themeView->text(QStringLiteral("TH")));

    // The clinic name and the title line share the band above the panels: the highest
    // panels open 780 twips from the top, and no panel may hide the title.
    // A long name is set smaller, down to 11 points, and then shortened at its end.
    m_header = shell::placed(new shell::FitLabel(this, 11), QStringLiteral("SkinLabel1"), {1800, 0, 7065, 450});
    m_header->setAlignment(Qt::AlignCenter);
    QFont hf = m_header->font();
    hf.setPointSize(16);
    hf.setBold(true);
    m_header->setFont(hf);

    m_title = shell::label(this, QStringLiteral("SkinLabel9"), QString(), {3300, 450, 4065, 330});
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setLayoutDirection(Qt::LeftToRight);

    auto* picture = shell::label(this, QStringLiteral("Picture2"), QString(), {1500, 1250, 6000, 4800});
    picture->setPixmap(artwork::cachedPicture(QStringLiteral("decoration"), decorationKey(),
                                              [] { return artwork::decoration(decorationSize); }));

    m_hint = shell::label(this, QStringLiteral("SkinLabel2"), QString(), {0, 7740, 10665, 750});
    m_hint->setWordWrap(true);
    m_hint->setAlignment(shell::rightEdge | Qt::AlignVCenter);
    m_hint->hide();

    buildMenu();
    // Everything above is built without laying out a text; from here on text is measured and
    // drawn, so the application's font has to be there.
    shell::finishInstallingFonts();
    // "Darvel 2.3" is Latin: one face for the whole line rather than the Persian face's digits
    // between the letters of another.
    QFont tf = shell::latinFont(m_title->font());
    tf.setPointSize(12);
    tf.setBold(true);
    m_title->setFont(tf);
    buildLinks();

    for (const char* name : panelNames) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(name));
        frame->setProperty("panel", true);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->hide();
        shell::coverWhole(frame, {m_hint});
    }

    m_themeBox = new QLineEdit(QStringLiteral("1"), this);
    m_themeBox->setObjectName(QStringLiteral("Text1"));
    m_themeBox->hide();
    m_closeModeBox = new QLineEdit(QStringLiteral("1"), this);
    m_closeModeBox->setObjectName(QStringLiteral("Text3"));
    m_closeModeBox->hide();

    // The hook runs when menu, links and panels can be found by name, and before load: the header
    // is still empty then and the close mode still Quiet.
    if (g_hooks.build)
        g_hooks.build(this);
    load();
}

Frm1::~Frm1() = default;

void Frm1::buildMenu()
{
    m_menu = shell::frame(this, QStringLiteral("Frame7"), {8280, 1250, 2265, 6300});
    m_menu->setMouseTracking(true);
    // The filter sits on the menu frame as well as on the window itself, since a mouse move goes
    // to the widget under the pointer and either one may have to clear the hint.
    m_menu->installEventFilter(this);
    installEventFilter(this);
    // A step of 615 is a button of 510 twips and a gap of 105. Ten buttons put the last at 120 + 9
    // × 615 = 5655, ending at 6165 inside the frame's 6300; an eleventh would begin at 6270 and
    // run out of it.
    int top = 120;
    for (const MenuCommand& c : menuCommands) {
        auto* b =
            shell::button(m_menu, QString::fromLatin1(c.name), QString::fromUtf8(c.caption), {120, top, 2025, 510});
        b->setCursor(Qt::PointingHandCursor);
        top += 615;
        if (c.hint) {
            b->setProperty("hint", QString::fromUtf8(c.hint));
            b->installEventFilter(this);
        }
    }
    connect(command("Command2"), &QPushButton::clicked, this, [this] {
        if (guarded() && g_hooks.runTest)
            g_hooks.runTest(this);
    });
    connect(command("Command3"), &QPushButton::clicked, this, [this] {
        if (!guarded())
            return;
        ClosePanels();
        // The main window stays when the scoring window could not be opened.
        if (g_hooks.scoring && !g_hooks.scoring(this))
            return;
        // Quiet has to be set before close, otherwise closeEvent would bring up the exit window
        // beside the scoring window. Set this late, it leaves the mode at Confirm when the scoring
        // window did not open.
        setCloseMode(CloseMode::Quiet);
        close();
    });
    connect(command("Command4"), &QPushButton::clicked, this, [this] {
        if (!guarded())
            return;
        ClosePanels();
        if (g_hooks.subjectList)
            g_hooks.subjectList(this);
    });
    connect(command("Command11"), &QPushButton::clicked, this, [this] {
        Frmravansanji window(this);
        window.exec();
    });
    connect(command("Command5"), &QPushButton::clicked, this, [this] {
        ClosePanels();
        startCalculator();
    });
    connect(command("Command9"), &QPushButton::clicked, this, [this] {
        ClosePanels();
        if (g_hooks.settings)
            g_hooks.settings(this);
        QFrame* settingsPanel = panel(QStringLiteral("Frame8"));
        // The panel ends at 2655 + 5550 = 8205, just short of the menu frame at 8280, and at 3510
        // + 3450 = 6960, above the hint strip at 7740, so it covers neither.
        shell::setTwipsGeometry(settingsPanel, 2655, 3510, 5550, 3450);
        settingsPanel->show();
        settingsPanel->raise();
        shell::focusFirstControl(settingsPanel);
    });
    connect(command("Command12"), &QPushButton::clicked, this, [this] {
        if (!guarded())
            return;
        ClosePanels();
        About window(this);
        window.exec();
    });
    connect(command("Command17"), &QPushButton::clicked, this, [this] {
        if (g_hooks.update)
            g_hooks.update(this);
    });
    connect(command("Command6"), &QPushButton::clicked, this, &Frm1::exitCommand);
}

void Frm1::buildLinks()
{
    // The click handlers below copy ini, as this local is gone by the time of a click. A changed
    // darvel.ini therefore reaches the links when the next main window is built.
    const store::IniSettings ini = store::IniSettings::load(QDir::currentPath());

    auto* help = shell::button(this, QStringLiteral("CmdHelp"), QStringLiteral("Help"), {120, 120, 1200, 450});
    help->setLayoutDirection(Qt::LeftToRight);
    help->setFont(shell::latinFont(help->font()));
    help->setIcon(QIcon(artwork::cachedPicture(QStringLiteral("help"), pictureKey(QSize(20, 20)), artwork::helpIcon)));
    help->setToolTip(QStringLiteral("براي مشاهده اين قسمت بايد به اينترنت کانکت شويد"));
    help->setAccessibleName(QStringLiteral("راهنما"));
    connect(help, &QPushButton::clicked, this, [ini] {
        shell::openAddress(ini.webSite + QStringLiteral("software/psychological-2/darvel-inventory-short-form.html"));
    });

    auto* banner = shell::button(this, QStringLiteral("Picture1"), QString(), {240, 6150, 3600, 600});
    banner->setFlat(true);
    banner->setCursor(Qt::PointingHandCursor);
    banner->setToolTip(QStringLiteral("جهت ورود به سايت کليک کنيد"));
    banner->setAccessibleName(ini.webSite);
    // Space and Enter open the site like a click, so the focus shows: the theme's focus border
    // goes round the pill, drawn a little inside the button to leave it room.
    const QSize bannerSize(shell::twips(3600) - 8, shell::twips(600) - 8);
    banner->setIcon(QIcon(artwork::cachedPicture(QStringLiteral("banner"), pictureKey(bannerSize, ini.webSite),
                                                 [&] { return artwork::banner(bannerSize, ini.webSite); })));
    banner->setIconSize(bannerSize);
    banner->setStyleSheet(QStringLiteral("QPushButton { background: transparent; padding: 0; border-radius: 8px; }"
                                         "QPushButton:!focus { border: 2px solid transparent; }"
                                         "QPushButton:focus { outline: none; }"));
    connect(banner, &QPushButton::clicked, this, [ini] {
        if (shell::openAddress(ini.webSite)) // one message is enough when there is no browser
            shell::openAddress(ini.shop);
    });

    auto* channelText = shell::label(this, QStringLiteral("SkinLabel21_10"),
                                     QStringLiteral("جهت اطلاع از بروزرساني نرم افزارها، در کانال تلگرام ما عضو شويد")
                                         + ' ' + base::isolate(ini.channelHandle),
                                     {3960, 6120, 3780, 660});
    channelText->setWordWrap(true);
    channelText->setAlignment(Qt::AlignCenter);
    channelText->setLayoutDirection(Qt::RightToLeft);

    auto* channel =
        shell::button(this, QStringLiteral("Cmandkanal"), QStringLiteral("عضويت در کانال"), {5880, 6840, 1860, 450});
    connect(channel, &QPushButton::clicked, this, [ini] { shell::openAddress(ini.channel); });

    auto* list = shell::button(this, QStringLiteral("Command19"), QStringLiteral("دانلود ليست نرم افزار "),
                               {3840, 6840, 1980, 450});
    connect(list, &QPushButton::clicked, this,
            [ini] { shell::openAddress(ini.webSite + QStringLiteral("Soft/soft-list2.pdf")); });
}

void Frm1::load()
{
    m_themeBox->setText(m_themeView->text(QStringLiteral("TH")));
    // The clinic panel's name box copies every change here once it is built; until then the
    // header shows what is stored.
    m_header->setText(m_themeView->text(QStringLiteral("Name")));
    m_title->setText(titleAndVersion());
    shell::placeAt(this, 2340, 765);
    themes::ApplyTheme(this, m_themeBox->text());
    // Up to here a close would pass without the exit window. From now on it leads there unless
    // setCloseMode(Quiet) is called first.
    setCloseMode(CloseMode::Confirm);
}

void Frm1::setCloseMode(CloseMode mode)
{
    // closeEvent decides by the member; the box only mirrors it, so changing the box alone has no
    // effect on how this window closes.
    m_closeMode = mode;
    m_closeModeBox->setText(mode == CloseMode::Quiet ? QStringLiteral("1") : QStringLiteral("2"));
}

QFrame* Frm1::panel(const QString& name) const
{
    // Searching direct children alone keeps a frame of the same name inside a dialog or another
    // panel from being picked up. An unknown name gives null, which the callers here do not test
    // for.
    return findChild<QFrame*>(name, Qt::FindDirectChildrenOnly);
}

QPushButton* Frm1::command(const QString& name) const
{
    return findChild<QPushButton*>(name);
}

void Frm1::ClosePanels()
{
    for (const char* name : panelNames)
        panel(QString::fromLatin1(name))->hide();
    if (!m_subjectView->isEmpty())
        m_subjectView->refresh();
    command(QStringLiteral("Command1"))->setEnabled(true);
    // Emitted last, so that a receiver finds the panels hidden and Command1 enabled.
    emit panelsClosed();
}

bool Frm1::guarded() const
{
    // True once the Answer view has a row. No message is shown here, so on false the guarded
    // commands simply do nothing.
    return !m_answerView->isEmpty();
}

void Frm1::startCalculator()
{
    const store::IniSettings ini = store::IniSettings::load(QDir::currentPath());
    QStringList candidates;
    if (!ini.calculator.isEmpty())
        candidates << ini.calculator;
    candidates << calculatorPrograms();
    // A bare name is looked up in PATH and comes back empty when absent; an absolute path is taken
    // as it is and then tested. If kcalc is installed and the names before it are not, those are
    // skipped and kcalc is started. A start that fails moves on to the next name as well.
    for (const QString& c : candidates) {
        const QString path = QFileInfo(c).isAbsolute() ? c : QStandardPaths::findExecutable(c);
        if (path.isEmpty() || !QFileInfo(path).isExecutable())
            continue;
        if (shell::startProgram(path, QDir::currentPath(), nullptr))
            return;
    }
    shell::message(
        this,
        QStringLiteral(
            "ماشین حسابی برای اجرا پیدا نشد. نام برنامه‌ی ماشین حساب را در پرونده‌ی darvel.ini "
            "(بخش programs، کلید calculator) بنویسید."),
        shell::programTitle(), shell::Icon::Warning);
}

QWidget* Frm1::handOver(int left, int top)
{
    // exitCommand and the closeEvent it triggers both come here, so the first call is remembered
    // for this window: without an exit window, endProgram runs on that call and not again.
    const bool first = !m_handedOver;
    m_handedOver = true;
    if (!g_hooks.exitWindow) {
        if (first)
            shell::endProgram();
        return nullptr;
    }
    QWidget* w = g_hooks.exitWindow();
    if (w) {
        w->show();
        shell::placeAt(w, left, top);
    }
    return w;
}

void Frm1::exitCommand()
{
    ClosePanels();
    // The close below reaches closeEvent, which in Confirm mode calls handOver again with a top of
    // 1500. When the hook returns the same window both times, that second position is the one that
    // lasts.
    handOver(5000, 4500);
    close();
}

void Frm1::closeEvent(QCloseEvent* event)
{
    m_subjectView->refresh();
    if (m_closeMode == CloseMode::Confirm) {
        ClosePanels();
        m_subjectView->refresh();
        handOver(5000, 1500);
    }
    // Accepted in both modes: the exit window does not hold the close back, and this window is
    // deleted afterwards.
    event->accept();
}

bool Frm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter) {
        const QVariant hint = watched->property("hint");
        if (hint.isValid()) {
            // its numbered points in the reader's digits
            m_hint->setText(base::displayDigits(hint.toString()));
            // A panel that reaches down over the strip keeps it hidden: shown, either would cut the other.
            if (!shell::cutByPanel(m_hint)) {
                m_hint->show();
                m_hint->raise();
            }
        }
    } else if (event->type() == QEvent::MouseMove && (watched == this || watched == m_menu)) {
        auto* w = static_cast<QWidget*>(watched);
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Over a button or another visible child the hint stays; over bare ground in the window or
        // the menu it is cleared.
        if (!w->childAt(pos)) {
            m_hint->clear();
            m_hint->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Frm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Going through click keeps one way out: Escape does just what the exit button does, and
        // nothing while that button is disabled.
        command(QStringLiteral("Command6"))->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

MainWindowPreparation::MainWindowPreparation()
{
    // Drawn on another thread only when no kept copy is there to read.
    if (!QFileInfo::exists(artwork::cachedPicturePath(QStringLiteral("decoration"))))
        artwork::prepareDecoration(decorationSize);
    shell::beginInstallingFonts();
}

MainWindowPreparation::~MainWindowPreparation()
{
    artwork::dropPreparedDecoration();
    shell::waitForFontThreads();
}

Frm1* showMainWindow()
{
    // It has no parent and belongs to itself through WA_DeleteOnClose. The constructor has already
    // run load, so the stored texts are in place at the first paint.
    auto* w = new Frm1;
    w->show();
    w->activateWindow();
    return w;
}

} // namespace darvel::mainwindow
