#pragma once

#include <QString>

namespace darvel::shell {

enum class FontSetUp {
    Now,        // the font is the application's when setUpApplication returns
    Background, // begun on another thread: finishInstallingFonts() (fontstart.h) before any window
};

// What every one of the three programs sets once its application object exists: the
// shared application name (so all three find the same per-user data folder), the
// displayed name, right-to-left layout, the desktop entry, the window icon and the font.
void setUpApplication(const QString& displayName, FontSetUp fonts = FontSetUp::Now);

// The desktop entry's name (without ".desktop"), which is also the icon's name.
QString desktopId(); // "ir.darvelsoft.Darvel"

} // namespace darvel::shell
