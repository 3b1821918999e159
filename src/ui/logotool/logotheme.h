#pragma once

#include <QString>

namespace darvel::logotool {

// The theme the user chose in Darvel, as the text Darvel's windows give ApplyTheme: the
// settings row of the data folder's main database, or this workstation's own choice while
// the records are on a server. The main database is only read, never created or changed:
// the tool must not make a data folder's database before Darvel has. When nothing can be
// read the tool takes the theme a new data folder starts with.
QString chosenTheme(const QString& dataDir);

} // namespace darvel::logotool
