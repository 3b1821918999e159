#pragma once

#include "commandline.h"

#include <QString>

namespace darvel::app {

// Darvel's command line. Options are added here, in one table; runDarvel reads them
// right after parsing, so an option that does its work without the main window
// (an export, say) branches there once the data folder is chosen.
cli::Program darvelProgram();

// The whole program: reads the command line (answering --help and --version without
// touching a file or the display), chooses the data folder, makes sure no other Darvel
// holds it, opens the databases and shows the main window. Returns the exit code.
int runDarvel(int argc, char* argv[]);

// Opens (or, on the first start, creates) the data folder's databases, wires the
// subsystems into the main window and shows it. On failure nothing is changed and the
// error names the file or folder at fault. With a clinic password set, it is asked for
// first; leaving there gives false with an empty error.
bool startDarvel(QString* error);
// Wires the subsystems into every main window that is created.
void installHooks();

} // namespace darvel::app
