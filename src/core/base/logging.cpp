#include "logging.h"

// QtCriticalMsg: nothing of ours is written unless a rule turns a category on (the
// programs never write at the critical level).
namespace darvel::base::log {
Q_LOGGING_CATEGORY(app, "darvel.app", QtCriticalMsg)
Q_LOGGING_CATEGORY(store, "darvel.store", QtCriticalMsg)
Q_LOGGING_CATEGORY(backup, "darvel.backup", QtCriticalMsg)
Q_LOGGING_CATEGORY(net, "darvel.net", QtCriticalMsg)
Q_LOGGING_CATEGORY(update, "darvel.update", QtCriticalMsg)
Q_LOGGING_CATEGORY(logo, "darvel.logo", QtCriticalMsg)
} // namespace darvel::base::log
