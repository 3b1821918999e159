#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace darvel::shell {

// Window positions and sizes are given in twips: 15 twips to one logical pixel.
constexpr int twips(int value)
{
    return (value + 7) / 15;
}
QRect twipsRect(int left, int top, int width, int height);
// Places a window by its twips, inside the screen's free area with its title bar and frame;
// once the window manager has framed it, the real frame is checked again.
void placeAt(QWidget* window, int left, int top);
// Where a window's frame goes so that it lies inside the free area; a frame larger than the
// area keeps its top-left corner (and so its title bar) on the screen.
QPoint keptInside(const QRect& frame, const QRect& free);
// Gives the keyboard focus to the first control of a panel just shown, so that what the
// user types next lands in the panel and not in the button that opened it.
void focusFirstControl(QWidget* panel);
void setTwipsGeometry(QWidget* widget, int left, int top, int width, int height);

// A control's place on its parent, in twips.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// One way to make a control: created on its parent, named, placed. The caller sets
// whatever else the control needs.
template <class Widget> Widget* placed(Widget* widget, const QString& name, const Twips& at)
{
    widget->setObjectName(name);
    setTwipsGeometry(widget, at.left, at.top, at.width, at.height);
    return widget;
}
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const Twips& at);
QLabel* label(QWidget* parent, const QString& name, const QString& text, const Twips& at);
QLineEdit* lineEdit(QWidget* parent, const QString& name, const QString& text, const Twips& at);
QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& caption, const Twips& at);
QFrame* frame(QWidget* parent, const QString& name, const Twips& at);

// The program's title, used as the caption of boxes that name no title of their own.
QString programTitle();
void setProgramTitle(const QString& title);

enum class Icon { None, Information, Warning, Error, Question };

// A self-closing notice: caption "پيام", one OK button, no icon, owned by the window;
// it closes after the delay as if OK were pressed. Returns when the box has closed.
void showNotice(QWidget* owner, const QString& text, int milliseconds);
// An ordinary box that waits for the user.
void message(QWidget* owner, const QString& text, const QString& title, Icon icon = Icon::None,
             bool rightToLeft = true);
bool askYesNo(QWidget* owner, const QString& text, const QString& title, Icon icon = Icon::None);
// An input box; Cancel gives an empty text.
QString inputBox(QWidget* owner, const QString& prompt, const QString& title, const QString& initial = QString());
// The same for a password: what is typed is not shown. Cancel gives nothing; OK on an
// empty box gives an empty text.
std::optional<QString> passwordBox(QWidget* owner, const QString& prompt, const QString& title);
// File dialogs; Cancel gives an empty text. A filter is either Qt's own or written as
// "description|pattern;pattern|…", where each description is shown exactly as written.
// The save dialog starts at the proposed path (folder and file name) and never asks
// about overwriting: the caller does.
QString openFileName(QWidget* owner, const QString& caption, const QString& dir, const QString& filter);
QString saveFileName(QWidget* owner, const QString& caption, const QString& proposedPath, const QString& filter);
// Gives one of Qt's own dialogs (the print dialog) room for its Persian labels and boxes: Qt
// sizes it to the least its layout allows, which crowds the printer's name and the output path.
// Its number boxes count in the reader's digits.
void giveRoom(QDialog* dialog);

// Ends the program at once: no further window logic runs.
void endProgram();
// Starts one of our own programs from this program's folder, never through a search of
// PATH, with the data folder as its working folder (and as DARVEL_DATA) and no arguments.
bool startOwnProgram(const QString& baseName, QString* error);
// Starts a program by path or name without waiting.
bool startProgram(const QString& program, const QString& workingDir, QString* error);
// Asks the desktop to open an address; the result is not looked at.
bool openAddress(const QString& address);

// Loads the Persian font shipped with the program and makes it the application font
// (fontstart.h does the same on another thread, for a quick start).
void installFonts();

namespace testing {
struct Shown {
    QString kind; // "notice", "message", "question", "input", "password", "open", "save"
    QString title;
    QString text;
    Icon icon = Icon::None;
    int delay = 0;
};
// In scripted mode boxes that wait for the user are not shown: each takes the next queued
// answer (questions: bool, default No; inputs and file dialogs: text, default empty, as after
// Cancel). Notices are always shown for real, their delays multiplied by the factor.
void setScripted(bool on);
// While recording, every box and notice is kept in shown() as it is asked for. Off unless a
// test turns it on: a session of the program keeps nothing of what it showed.
void setRecording(bool on);
void queueAnswer(const QVariant& answer);
void setNoticeDelayFactor(double factor);
QList<Shown>& shown();
QStringList shownTexts(const QString& kind = QString());
void clear();
// Replaces the real effects of ending the program, starting programs and opening addresses.
void setEndProgramHandler(std::function<void()> handler);
void setProgramStarter(std::function<bool(const QString& program, const QString& workingDir)> starter);
void setAddressOpener(std::function<bool(const QString&)> opener);
int endProgramCalls();
} // namespace testing

} // namespace darvel::shell
