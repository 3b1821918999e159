#pragma once

#include <QFont>
#include <QString>

namespace darvel::shell {

// The application font set up on other threads while the start does its other work, so the
// first window waits only for what is still left of it. Reading the system's font
// configuration is the longest of these steps and needs nothing of Qt: it begins before the
// application object exists; the shipped Persian faces are registered once it exists.

// Before the application object: begins reading the system's font configuration.
void beginReadingFontConfiguration();
// With the application object: names the shipped family in the application's font and
// registers the faces on another thread. Does nothing when installFonts() ran.
void beginInstallingFonts();
// Waits for the registration, once: before any text is laid out or any window shown. The
// application's font names the shipped family from beginInstallingFonts() on; should no Persian
// face be there after all, the desktop's font is given back here. Does nothing when no
// installation was begun.
void finishInstallingFonts();
// The font for a fixed text in Latin letters only (the title line, «Help»): the Persian face's
// Latin companion alone where the system has it, else the font as given. After
// finishInstallingFonts().
QFont latinFont(QFont font);
// Waits for every font thread without touching the application's font: before the
// application object goes, so that no thread outlives it.
void waitForFontThreads();

// Registers the two shipped faces with the font database; returns their family, or an
// empty string when neither could be read. Safe on any thread.
QString registerShippedFonts();

} // namespace darvel::shell
