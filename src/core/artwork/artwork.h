#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn at run time so they stay sharp at any size.
namespace darvel::artwork {

QPixmap decoration(const QSize& size);
// Begins drawing the decoration of that size on another thread; the next decoration() of that
// size takes the picture from there. A start calls it before the slow steps the main window
// waits for (the data folder, the databases), which the picture then no longer adds to.
void prepareDecoration(const QSize& size);
// Waits for a decoration begun and not taken, and lets it go.
void dropPreparedDecoration();
QPixmap helpIcon();
// A round «؟» for a window that asks, size × size pixels.
QPixmap questionBadge(int size);
QPixmap banner(const QSize& size, const QString& address);
QPixmap aboutBackground(); // 562 × 478
QPixmap pageFrame(const QSize& size);
// A confirm (tick) or cancel (no-entry) button, 96 × 35, normal or highlighted.
QPixmap confirmButton(bool highlighted);
QPixmap cancelButton(bool highlighted);

} // namespace darvel::artwork
