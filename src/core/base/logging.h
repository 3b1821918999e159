#pragma once

#include <QLoggingCategory>

// Diagnostic categories of the programs. They are silent unless turned on, for example
// QT_LOGGING_RULES='darvel.*=true'. What they write tells what happened to which file or
// address, never a subject's name, an answer or a key.
namespace darvel::base::log {
Q_DECLARE_LOGGING_CATEGORY(app)    // darvel.app: start, data folder, single instance
Q_DECLARE_LOGGING_CATEGORY(store)  // darvel.store: database files opened, created, refused
Q_DECLARE_LOGGING_CATEGORY(backup) // darvel.backup: backup copies and restores
Q_DECLARE_LOGGING_CATEGORY(net)    // darvel.net: HTTP requests and their outcome
Q_DECLARE_LOGGING_CATEGORY(update) // darvel.update: update check and updater
Q_DECLARE_LOGGING_CATEGORY(logo)   // darvel.logo: the logo tool
} // namespace darvel::base::log
