#pragma once

#include "database.h"

#include <QStringList>

namespace darvel::store {

// Each distinct value of a field once, as text (a null reads as empty text), in the order
// of its first appearance in the table's stored order. With an index on the field this
// reads one index entry per distinct value, so a table of a million rows holding a few
// thousand names answers at once; when the values are mostly distinct, one pass over the
// index is cheaper, and the function switches to it.
QStringList distinctValues(Db db, const QString& table, const QString& field, QString* error = nullptr);

} // namespace darvel::store
