#pragma once

#include <QString>

// Fills the open main database with n generated subjects, answers included, in one transaction.
bool seedSubjects(int n, QString* error);
