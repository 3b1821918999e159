#pragma once

#include <QString>
#include <QStringList>

// Persian text as the user reads it; Qt Core alone, so the reports' layout can use it too.
namespace darvel::base {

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

// Whether a text holds a right-to-left letter (Persian, Arabic, Hebrew).
bool hasRightToLeftLetter(QStringView text);

// A path, address, handle or number inside a Persian sentence, isolated (U+2066 … U+2069)
// so that it reads as written.
QString isolate(const QString& text);
// A name or path of either script isolated in the direction of its first letter (U+2068 … U+2069):
// a Latin name reads left to right, a Persian one right to left.
QString isolateAsWritten(const QString& text);
// Isolates every path, address and handle of a sentence: the text between « and » when it
// holds no Persian letter, and words that hold a slash, a backslash or "://" or start with
// "@" or "www.". Text already isolated is left alone.
QString isolatePaths(const QString& text);
// A line of a Persian message that holds no letter at all (a list of item numbers, say)
// would take its direction from nothing and be laid out left to right; each such line is
// made a right-to-left paragraph (a leading U+200F), so it reads from the right edge.
QString rightToLeftLines(const QString& text);

// A Persian text that starts with a Latin letter, a digit or punctuation (" A (غمگيني) ",
// " :کد") shown in Persian reading order: the paragraph is made right to left, and a
// label written as " :کد" shows its colon after the word, at the left. A text without a
// Persian letter keeps its own order.
QString persianOrder(const QString& text);
// The text without the direction marks persianOrder() adds.
QString withoutDirectionMarks(const QString& text);

// Arabic ي/ك and Persian ی/ک are the same letters to a Persian reader: every spelling of a
// name under that rule (the text itself first), at most 64 of them.
QStringList letterVariants(const QString& text);

// Characters that have no place in a one-line box: line breaks, NUL and the other control
// characters (tabs included).
bool isControlCharacter(QChar c);
QString withoutControlCharacters(const QString& text);
// A text as a one-line box holds it: a line break or a tab, with the blanks around it, becomes
// one space (a name pasted over two lines keeps its two words apart), and every other control
// character is dropped.
QString asOneLine(const QString& text);

} // namespace darvel::base
