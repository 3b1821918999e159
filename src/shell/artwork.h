#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The program's pictures, drawn at run time so they stay sharp at any size.
namespace darvel::artwork {

QPixmap decoration(const QSize& size);
QPixmap helpIcon();
QPixmap banner(const QSize& size, const QString& address);
QPixmap aboutBackground(); // 562 × 478
QPixmap pageFrame(const QSize& size);
// A confirm (tick) or cancel (no-entry) button, 96 × 35, normal or highlighted.
QPixmap confirmButton(bool highlighted);
QPixmap cancelButton(bool highlighted);

} // namespace darvel::artwork
