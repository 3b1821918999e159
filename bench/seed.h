#pragma once

#include <QString>

// Fills the open main database with n generated subjects, answers included and eight in nine
// scored, in one transaction.
bool seedSubjects(int n, QString* error);
