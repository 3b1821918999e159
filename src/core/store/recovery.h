#pragma once

#include <QString>

namespace darvel::store {

// Where a restore keeps the database it replaced: "DBDarvel/DBDarvel.mdb.before-restore".
QString keptCopyPath(const QString& dataDir);

// A main database that is missing while the copy kept by a restore lies beside it can only
// be the work of a restore that was cut off (by an older Darvel, which moved the database
// aside before the new one was in place). That is never a first start: the kept copy is
// put back. True when it was; notice then tells the user in Persian what happened.
bool putBackKeptCopy(const QString& dataDir, QString* notice, QString* error);

} // namespace darvel::store
