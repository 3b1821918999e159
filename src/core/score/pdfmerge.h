#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

namespace darvel::score {

// Joins PDF files written by Qt's PDF writer into one, as they are: each part's objects are
// copied with new numbers (a part's fonts stay its own), their pages put in the order given,
// and the fonts' text maps given ordinary letters as withPlainLetters does. Each page is
// given as the part it is in; a part's pages are taken in their own order. The parts are
// read a piece at a time, so memory stays small whatever their size. False, with the reason,
// when a part is not in the form Qt writes or the device does not take it all.
bool mergePdfParts(const QStringList& parts, const QVector<int>& pagePart, QIODevice* out, QString* error);

} // namespace darvel::score
