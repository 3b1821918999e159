#pragma once

#include "webfetch.h"

#include <QString>

namespace darvel::versioncheck {

// The address of the version file on the maker's web host.
QString versionFileAddress(const QString& host);
// Reads the fetched version text as its leading number and tells whether it is newer
// (strictly greater) than the own version text; both compared as decimal numbers.
bool isNewer(const QString& fetchedText, const QString& ownVersion);
// The warning for an update host in darvel.ini that is reached over plain http.
QString plainHttpWarning();

// The longest version file that is read: the update check and the updater's second look
// at it take the same.
constexpr qint64 versionFileLimit = 64 * 1024;

// The version file as fetched, and the text it publishes: empty when there was no whole
// answer or the server answered with anything but success (an error page whose body
// starts with a number, "404 page not found", is no version).
struct Published {
    http::WebFetch::Answer answer;
    QString text;
};
Published fetchPublished(http::WebFetch& fetch, const QString& host, int deadlineMs);
QString publishedText(const http::WebFetch::Answer& answer);

} // namespace darvel::versioncheck
