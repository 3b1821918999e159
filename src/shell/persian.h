#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class QLabel;

namespace darvel::shell {

// How digits are shown: Persian (۱۴۰۵) unless the user chose Latin digits. Read once at
// start-up from darvel.ini and changed only by the settings panel.
bool latinDigits();
void setLatinDigits(bool latin);

// Shows the ASCII digits of a text as the user reads digits; nothing else changes.
// Stored values stay ASCII: this is for display only.
QString displayDigits(const QString& text);
QString displayNumber(qint64 number);
// Persian and Arabic-Indic digits become ASCII digits; nothing else changes.
QString asciiDigits(const QString& text);

// A path, address, handle or number inside a Persian sentence, isolated (U+2066 … U+2069)
// so that it reads as written.
QString isolate(const QString& text);
// Isolates every path, address and handle of a sentence: the text between « and » when it
// holds no Persian letter, and words that hold a slash, a backslash or "://" or start with
// "@" or "www.". Text already isolated is left alone.
QString isolatePaths(const QString& text);

// A Persian text that starts with a Latin letter, a digit or punctuation (" A (غمگيني) ",
// " :کد") shown in Persian reading order: the paragraph is made right to left, and a
// label written as " :کد" shows its colon after the word, at the left.
QString persianOrder(const QString& text);
// The text without the direction marks persianOrder() adds.
QString withoutDirectionMarks(const QString& text);

// Gives a label a Persian text and puts it against the right edge whatever the direction of
// its first letter (Qt mirrors a bare Qt::AlignRight in a right-to-left widget).
void setPersianText(QLabel* label, const QString& text, Qt::Alignment vertical = Qt::AlignVCenter);
constexpr Qt::Alignment rightEdge = Qt::AlignRight | Qt::AlignAbsolute;

// Arabic ي/ك and Persian ی/ک are the same letters to a Persian reader: every spelling of a
// name under that rule (the text itself first), at most 64 of them.
QStringList letterVariants(const QString& text);

// Characters that have no place in a one-line box: line breaks, NUL and the other control
// characters (tabs included).
bool isControlCharacter(QChar c);
QString withoutControlCharacters(const QString& text);

// Conventions every window of a program shares, installed once on the application:
// Enter presses the focused button, one-line boxes drop pasted control characters, and
// Qt's own dialogs speak Persian.
void installConventions(QApplication* app);
// Loads Qt's own Persian translation; false when it is not installed.
bool installQtTranslation(QApplication* app);

} // namespace darvel::shell
