#pragma once

#include <QByteArray>
#include <QString>

namespace darvel::logo {

// Puts the bytes into the logo field of the first row of table test in the logo
// database, adding that row only when the table is empty; creates the table when it is
// missing. The database must be open.
bool saveLogo(const QByteArray& bytes, QString* error);
// The logo field of the first row, or nothing.
QByteArray storedLogo();

} // namespace darvel::logo
