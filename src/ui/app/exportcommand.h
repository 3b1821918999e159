#pragma once

#include "commandline.h"

#include <optional>

namespace darvel::app {

// The options of the export: "--export FILE" and "--history".
QList<cli::Option> exportOptions();

// "Darvel --export FILE [--history]": writes the subjects (or every scoring kept) of the data
// folder to FILE in the format its extension names. It shows no window, needs no display,
// takes no lock and creates nothing, so it works beside a running Darvel. Returns the exit
// code, or nothing when the command line asks for no export.
std::optional<int> runExportCommand(int argc, char* argv[], const cli::Parsed& parsed);

} // namespace darvel::app
