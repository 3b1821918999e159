#include "ui.h"

#include "boxframe.h"
#include "persian.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QQueue>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace darvel::shell {

namespace {
bool g_scripted = false;
bool g_recording = false;
QQueue<QVariant> g_answers;
double g_noticeFactor = 1.0;
QList<testing::Shown> g_shown;
std::function<void()> g_endHandler;
std::function<bool(const QString&, const QString&)> g_starter;
std::function<bool(const QString&)> g_opener;
int g_endCalls = 0;

void log(const QString& kind, const QString& title, const QString& text, Icon icon = Icon::None, int delay = 0)
{
    if (g_recording)
        g_shown.append({kind, title, text, icon, delay});
}

QVariant nextAnswer()
{
    return g_answers.isEmpty() ? QVariant() : g_answers.dequeue();
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

void focusFirstControl(QWidget* panel)
{
    for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
        if (panel->isAncestorOf(w) && w->isVisibleTo(panel) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QPoint keptInside(const QRect& frame, const QRect& free)
{
    return QPoint(qMax(free.left(), qMin(frame.left(), free.right() + 1 - frame.width())),
                  qMax(free.top(), qMin(frame.top(), free.bottom() + 1 - frame.height())));
}

namespace {
QScreen* screenOf(QWidget* window, const QPoint& at)
{
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen;
}

// Before a window is shown its frame is a guess; the window manager tells the real one only
// after it has framed the window (a taller title bar, a thicker border). Then the frame is
// checked once more, and the filter goes: a window the user moves later is the user's.
class FrameFit final : public QObject {
public:
    FrameFit(QWidget* window, const QPoint& wanted) : QObject(window), m_window(window), m_wanted(wanted)
    {
        setObjectName(QStringLiteral("frameFit"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Give up on a window manager that never frames the window.
            QTimer::singleShot(3000, this, &QObject::deleteLater);
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            if (!m_scheduled && m_window->isVisible() && m_window->frameGeometry() != m_window->geometry()) {
                m_scheduled = true;
                QTimer::singleShot(0, this, &FrameFit::fit);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit()
    {
        // Some window managers place a window where they like (openbox a tool window at the
        // screen's corner): it goes where it was placed, with its frame inside the screen.
        const QRect frame = m_window->frameGeometry();
        if (QScreen* screen = screenOf(m_window, m_wanted)) {
            const QPoint at = keptInside(QRect(m_wanted, frame.size()), screen->availableGeometry());
            if (at != frame.topLeft())
                m_window->move(at);
        }
        deleteLater();
    }

    QWidget* m_window;
    QPoint m_wanted;
    bool m_scheduled = false;
};
} // namespace

void placeAt(QWidget* window, int left, int top)
{
    QPoint at(twips(left), twips(top));
    if (window->isWindow()) {
        // A place given for a small screen at a small scale can fall off a real one: the
        // window is moved inside the screen's free area, title bar and all.
        if (QScreen* screen = screenOf(window, at)) {
            const bool frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
            QSize frame = window->frameGeometry().size();
            if (!window->isVisible())
                frame = frameless ? window->size() : window->size() + QSize(8, 32);
            at = keptInside(QRect(at, frame), screen->availableGeometry());
        }
        if (!window->isVisible() && !window->windowFlags().testFlag(Qt::FramelessWindowHint)
            && !window->findChild<QObject*>(QStringLiteral("frameFit"), Qt::FindDirectChildrenOnly))
            new FrameFit(window, at);
    }
    window->move(at);
}

void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsRect(left, top, width, height));
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const Twips& at)
{
    return placed(new QPushButton(caption, parent), name, at);
}

// A label is Persian text at the right edge, read in Persian order; a caller that wants
// it centred says so.
QLabel* label(QWidget* parent, const QString& name, const QString& text, const Twips& at)
{
    auto* l = placed(new QLabel(parent), name, at);
    setPersianText(l, text);
    return l;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, const QString& text, const Twips& at)
{
    return placed(new QLineEdit(text, parent), name, at);
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const Twips& at)
{
    return placed(new QCheckBox(caption, parent), name, at);
}

QFrame* frame(QWidget* parent, const QString& name, const Twips& at)
{
    return placed(new QFrame(parent), name, at);
}

namespace {
QString g_programTitle = QStringLiteral("Darvel");
}

// Kept apart from Qt's application display name, which the desktop would add to every
// window's caption (" — Darvel").
void setProgramTitle(const QString& title)
{
    g_programTitle = title;
}

QString programTitle()
{
    return g_programTitle;
}

void showNotice(QWidget* owner, const QString& text, int milliseconds)
{
    const QString caption = QStringLiteral("پيام");
    log(QStringLiteral("notice"), caption, text, Icon::None, milliseconds);
    QMessageBox box(QMessageBox::NoIcon, caption, base::rightToLeftLines(base::isolatePaths(text)), QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("notice"));
    box.setLayoutDirection(Qt::RightToLeft);
    fitTitle(&box);
    padButtons(&box);
    // The timer closes exactly the box it was armed for, so a late timer never
    // closes a box shown by someone else.
    QPointer<QMessageBox> armed(&box);
    QTimer::singleShot(int(milliseconds * g_noticeFactor), &box, [armed] {
        if (armed && armed->isVisible())
            armed->button(QMessageBox::Ok)->click();
    });
    box.exec();
}

void message(QWidget* owner, const QString& text, const QString& title, Icon icon, bool rightToLeft)
{
    log(QStringLiteral("message"), title, text, icon);
    if (g_scripted) {
        nextAnswer();
        return;
    }
    QMessageBox box(boxIcon(icon), title,
                    rightToLeft ? base::rightToLeftLines(base::isolatePaths(text)) : base::isolatePaths(text),
                    QMessageBox::Ok, owner);
    box.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    fitTitle(&box);
    padButtons(&box);
    box.exec();
}

bool askYesNo(QWidget* owner, const QString& text, const QString& title, Icon icon)
{
    log(QStringLiteral("question"), title, text, icon);
    if (g_scripted)
        return nextAnswer().toBool();
    QMessageBox box(boxIcon(icon), title, base::rightToLeftLines(base::isolatePaths(text)),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setLayoutDirection(Qt::RightToLeft);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("بله"));
    box.button(QMessageBox::No)->setText(QStringLiteral("خیر"));
    fitTitle(&box);
    padButtons(&box);
    return box.exec() == QMessageBox::Yes;
}

QString inputBox(QWidget* owner, const QString& prompt, const QString& title, const QString& initial)
{
    log(QStringLiteral("input"), title, prompt);
    if (g_scripted)
        return nextAnswer().toString();
    QInputDialog dlg(owner);
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setOkButtonText(QStringLiteral("تأیید"));
    dlg.setCancelButtonText(QStringLiteral("انصراف"));
    fitTitle(&dlg);
    padButtons(&dlg);
    return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString();
}

std::optional<QString> passwordBox(QWidget* owner, const QString& prompt, const QString& title)
{
    log(QStringLiteral("password"), title, prompt);
    if (g_scripted) {
        const QVariant answer = nextAnswer();
        if (!answer.isValid())
            return std::nullopt;
        return answer.toString();
    }
    QInputDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("passwordBox"));
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    dlg.setOkButtonText(QStringLiteral("تأیید"));
    dlg.setCancelButtonText(QStringLiteral("انصراف"));
    fitTitle(&dlg);
    padButtons(&dlg);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

namespace {
// A filter written as "description|patterns|…" (patterns joined by ';') becomes Qt's
// "description (pattern pattern)", with the pattern list kept out of sight so that the
// dialog shows each description exactly as written. A Qt filter is used as it is.
QString qtFilter(const QString& filter, bool* converted)
{
    *converted = filter.contains(QLatin1Char('|'));
    if (!*converted)
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts.at(i).isEmpty() && parts.at(i + 1).isEmpty())
            continue;
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << parts.at(i) + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString fileDialog(QWidget* owner, const QString& caption, const QString& start, const QString& filter, bool save)
{
    bool converted = false;
    QFileDialog dialog(owner, caption, QString(), qtFilter(filter, &converted));
    const QFileInfo info(start);
    if (!save || info.isDir() || start.isEmpty()) {
        dialog.setDirectory(start);
    } else {
        if (!info.path().isEmpty() && info.path() != QLatin1String("."))
            dialog.setDirectory(info.path());
        dialog.selectFile(info.fileName());
    }
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (converted)
        dialog.setOption(QFileDialog::HideNameFilterDetails);
    showNamesAsWritten(&dialog);
    // A skin colours the text of every widget for its own grounds but leaves the file lists'
    // ground white; the lists keep the desktop's colours so their names read in every skin.
    const QPalette desktop = QApplication::palette();
    dialog.setStyleSheet(QStringLiteral("QTreeView, QListView { background: %1; color: %2; }")
                             .arg(desktop.color(QPalette::Base).name(), desktop.color(QPalette::Text).name()));
    // The places beside the files wide enough for their names ("رایانه", a home folder's name),
    // without a scroll bar under them.
    if (auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
        sidebar->setMinimumWidth(sidebar->fontMetrics().averageCharWidth() * 22);
        sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Its Open and Cancel buttons carry a picture: without this their Persian words are drawn
    // against the left edge and cut.
    padButtons(&dialog);
    // wide enough for a folder's path and the columns beside the names
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        dialog.resize(qMin(820, free.width() * 9 / 10), qMin(520, free.height() * 9 / 10));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
} // namespace

QString openFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter)
{
    log(QStringLiteral("open"), caption, dir + QLatin1Char('|') + filter);
    if (g_scripted)
        return nextAnswer().toString();
    return fileDialog(owner, caption, dir, filter, false);
}

QString saveFileName(QWidget* owner, const QString& caption, const QString& proposedPath, const QString& filter)
{
    log(QStringLiteral("save"), caption, proposedPath + QLatin1Char('|') + filter);
    if (g_scripted)
        return nextAnswer().toString();
    return fileDialog(owner, caption, proposedPath, filter, true);
}

void giveRoom(QDialog* dialog)
{
    // Qt's own number boxes (copies, page range) count in the reader's digits, and read what
    // is typed in either kind.
    if (!base::latinDigits())
        dialog->setLocale(QLocale(QLocale::Persian, QLocale::Iran));
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const QSize hint = dialog->sizeHint();
    int width = qMax(hint.width(), dialog->fontMetrics().averageCharWidth() * 75);
    if (QScreen* screen = dialog->screen())
        width = qMin(width, screen->availableGeometry().width() * 9 / 10);
    dialog->resize(qMax(width, dialog->minimumSizeHint().width()), hint.height());
}

void endProgram()
{
    ++g_endCalls;
    if (g_endHandler) {
        g_endHandler();
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
    QCoreApplication::exit(0);
}

bool startProgram(const QString& program, const QString& workingDir, QString* error)
{
    if (g_starter) {
        if (g_starter(program, workingDir))
            return true;
        if (error)
            *error = QStringLiteral("برنامه‌ی «%1» اجرا نشد.").arg(program);
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setWorkingDirectory(workingDir);
    if (p.startDetached())
        return true;
    if (error)
        *error = QStringLiteral("برنامه‌ی «%1» اجرا نشد.").arg(QDir::toNativeSeparators(program));
    return false;
}

bool startOwnProgram(const QString& baseName, QString* error)
{
#ifdef Q_OS_WIN
    const QString file = baseName + QStringLiteral(".exe");
#else
    const QString file = baseName;
#endif
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(file);
    if (!g_starter && !QFileInfo(path).isExecutable()) {
        if (error)
            *error = QStringLiteral("برنامه‌ی «%1» پیدا نشد.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (g_starter)
        return startProgram(path, QDir::currentPath(), error);
    // The companion is told the data folder outright, so that a folder chosen with
    // --data wins over a different DARVEL_DATA in the environment it inherits.
    QProcess p;
    p.setProgram(path);
    p.setWorkingDirectory(QDir::currentPath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DARVEL_DATA"), QDir::currentPath());
    p.setProcessEnvironment(environment);
    if (p.startDetached())
        return true;
    if (error)
        *error = QStringLiteral("برنامه‌ی «%1» اجرا نشد.").arg(QDir::toNativeSeparators(path));
    return false;
}

bool openAddress(const QString& address)
{
    const bool opened = g_opener ? g_opener(address) : QDesktopServices::openUrl(QUrl(address));
    // Without a browser the desktop only logs it; the user is told, with the address to open
    // by hand.
    if (!opened)
        message(QApplication::activeWindow(),
                QStringLiteral("مرورگری برای باز کردن این نشانی پیدا نشد. نشانی را در مرورگر خود باز کنید:\n%1")
                    .arg(base::isolate(address)),
                programTitle(), Icon::Information);
    return opened;
}

namespace testing {
void setScripted(bool on)
{
    g_scripted = on;
}
void setRecording(bool on)
{
    g_recording = on;
    if (!on)
        g_shown.clear();
}
void queueAnswer(const QVariant& answer)
{
    g_answers.enqueue(answer);
}
void setNoticeDelayFactor(double factor)
{
    g_noticeFactor = factor;
}
QList<Shown>& shown()
{
    return g_shown;
}
QStringList shownTexts(const QString& kind)
{
    QStringList out;
    for (const Shown& s : g_shown)
        if (kind.isEmpty() || s.kind == kind)
            out << s.text;
    return out;
}
void clear()
{
    g_shown.clear();
    g_answers.clear();
    g_endCalls = 0;
}
void setEndProgramHandler(std::function<void()> handler)
{
    g_endHandler = std::move(handler);
}
void setProgramStarter(std::function<bool(const QString&, const QString&)> starter)
{
    g_starter = std::move(starter);
}
void setAddressOpener(std::function<bool(const QString&)> opener)
{
    g_opener = std::move(opener);
}
int endProgramCalls()
{
    return g_endCalls;
}
} // namespace testing

} // namespace darvel::shell
