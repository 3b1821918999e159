#pragma once

#include <QString>

namespace darvel::shell {

// The application font set up on another thread while the start does its other work, so the
// first window waits only for what is still left of it. Reading the system's font
// configuration is the longest of these steps and needs nothing of Qt: it begins before the
// application object exists; the shipped Persian faces are registered once it exists; and the
// look-ups the first window's text makes (the fallbacks for Latin letters and for the
// direction marks the Persian font lacks) follow, since Qt keeps those for every thread.

// Before the application object: begins reading the system's font configuration.
void beginReadingFontConfiguration();
// With the application object: registers the shipped faces and makes the look-ups, on another
// thread; the font becomes the application's at finishInstallingFonts(). When the font is
// already the application's (installFonts() ran), only the look-ups are made.
void beginInstallingFonts();
// Waits for the thread and makes the shipped font the application's font, once; before any
// window is built. Does nothing when no installation was begun.
void finishInstallingFonts();
// Waits for every font thread without touching the application's font: before the
// application object goes, so that no thread outlives it.
void waitForFontThreads();

// Registers the two shipped faces with the font database; returns their family, or an
// empty string when neither could be read. Safe on any thread.
QString registerShippedFonts();

} // namespace darvel::shell
