#pragma once

#include "database.h"

#include <QSqlDatabase>
#include <QStringList>

// What a path that moves records (a copy, a backup, a restore) must carry whole, read from
// the schema rather than from a list of the tables there were when a test was written: a
// table added to the schema is seeded and compared by every test that uses these.

// Every row of every table of the schema, in stored order, each value with its kind kept
// apart (null, text, bytes): "table|value|value…".
QStringList everyRow(darvel::store::Db db);
QStringList everyRow(darvel::store::Db db, const QSqlDatabase& connection);

// Adds rows to every table of the schema on the open database: for the tables whose rows
// belong to subjects, `subjects` subjects' rows each (their codes "s1", "s2", …, the same in
// every table; `perSubject` rows each in a table that keeps several per subject, like the
// scorings), else `subjects` rows. Values of each column's type, with the odd ones among them:
// nulls, quotes, line breaks, Persian text, every byte.
void seedEveryTable(darvel::store::Db db, int subjects, int perSubject = 2);

// The tables of the schema that hold rows of the given subject code.
QStringList tablesWithCode(darvel::store::Db db, const QString& code);
