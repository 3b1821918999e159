#pragma once

#include <QByteArray>

class QIODevice;

namespace darvel::score {

// The PDF with the text layer of its Persian words in ordinary letters. Qt's PDF writer maps
// each shaped glyph back to the first code point the font gives it, which for a joined letter
// is an Arabic presentation form («ﭘﺮﺳﺶ»): copied or searched, a name in a saved sheet then
// matched nothing typed. The fonts' ToUnicode maps are rewritten to the letters themselves
// (a ligature to its letters), and the cross-reference table is moved with them. A file whose
// structure is not the one Qt writes is returned as it is.
QByteArray withPlainLetters(const QByteArray& pdf);
// The same, written to device as it is made; false when the device did not take it all.
bool writeWithPlainLetters(const QByteArray& pdf, QIODevice* device);
// One ToUnicode map with its presentation forms turned into letters; *changed tells whether
// anything was.
QByteArray plainLetterMap(const QByteArray& cmap, bool* changed);

} // namespace darvel::score
