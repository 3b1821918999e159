#pragma once

#include <QString>

// Fills the open main database with n generated subjects, answers included and eight in nine
// scored, each scoring in the history (a tenth flagged; subject 1 scored fifty times), in one
// transaction.
bool seedSubjects(int n, QString* error);
