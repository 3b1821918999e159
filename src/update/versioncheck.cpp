/*
 * Builds the address of the version file from a host and compares two version texts by their
 * leading numbers; equal numbers are not newer.
 */
#include "versioncheck.h"

#include "textnumber.h"

namespace darvel::update {

QString versionFileAddress(const QString& host)
{
    QString base = host;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Soft/Darvel/LastVersion.txt");
}

bool isNewer(const QString& fetchedText, const QString& ownVersion)
{
    return base::leadingNumber(fetchedText) > base::leadingNumber(ownVersion);
}

} // namespace darvel::update
