#pragma once

#include <functional>

namespace darvel::mainwindow {
class Frm1;
}

namespace darvel::settings {

// Fills the main window's settings panel (Frame8), its clinic panel (Frame9) and its
// theme list (Frame6) the first time the settings panel is opened, so the main window opens
// without them: puts the stored clinic name into its box (and so the header) and the stored
// logo flag into its check box. The item-editor button calls editItems.
void buildSettings(mainwindow::Frm1* main, std::function<void(mainwindow::Frm1*)> editItems);

// Stores theme n, closes the main window quietly and shows the theme confirmation.
void chooseTheme(mainwindow::Frm1* main, int number);

} // namespace darvel::settings
