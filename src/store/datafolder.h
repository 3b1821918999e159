#pragma once

#include <QString>

namespace darvel::store {

// The data folder: the working folder the programs are started in.
QString dataFolder();

// Checks that the data folder can be written, creating nothing but a probe file it removes.
bool dataFolderWritable(const QString& dir, QString* error);

} // namespace darvel::store
