#pragma once

#include <QString>

namespace darvel::versioncheck {

// The address of the version file on the maker's web host.
QString versionFileAddress(const QString& host);
// Reads the fetched version text as its leading number and tells whether it is newer
// (strictly greater) than the own version text; both compared as decimal numbers.
bool isNewer(const QString& fetchedText, const QString& ownVersion);
// The warning for an update host in darvel.ini that is reached over plain http.
QString plainHttpWarning();

} // namespace darvel::versioncheck
