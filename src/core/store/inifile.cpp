/*
 * Reads darvel.ini into a plain struct and writes back the choice of digits alone. load() returns
 * a snapshot, so a later change to the file, saveLatinDigits() included, shows only after another
 * load().
 */
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace darvel::store {

QString IniSettings::fileName(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("darvel.ini"));
}

QString IniSettings::placeholderUpdateKey()
{
    return QStringLiteral("4db777a858b027ef14a72ecba1782dbb361973d38890cee3866719bfaa567528");
}

IniSettings IniSettings::load(const QString& dataDir)
{
    QSettings ini(fileName(dataDir), QSettings::IniFormat);
    IniSettings s;
    s.webSite = ini.value(QStringLiteral("web/site"), QStringLiteral("https://www.darvelsoft.ir/")).toString();
    // The site gains a slash if it lacks one, while the update host below loses each one at its
    // end: "host//" becomes "host".
    if (!s.webSite.endsWith('/'))
        s.webSite += '/';
    s.shop = ini.value(QStringLiteral("web/shop"), QStringLiteral("https://shop.darvelsoft.ir/")).toString();
    s.channel = ini.value(QStringLiteral("web/channel"), QStringLiteral("https://t.me/darvelsoft")).toString();
    s.channelHandle = ini.value(QStringLiteral("web/channelHandle"), QStringLiteral("@darvelsoft")).toString();
    // Without a default, a missing key reads as empty text.
    s.phone = ini.value(QStringLiteral("maker/phone")).toString();
    s.email = ini.value(QStringLiteral("maker/email")).toString();
    s.latinDigits = ini.value(QStringLiteral("display/latinDigits"), false).toBool();
    s.calculator = ini.value(QStringLiteral("programs/calculator")).toString();
    s.updateHost = ini.value(QStringLiteral("update/host"), QStringLiteral("https://www.darvelsoft.ir")).toString();
    while (s.updateHost.endsWith('/'))
        s.updateHost.chop(1);
    s.updateKey = ini.value(QStringLiteral("update/publicKey"), placeholderUpdateKey()).toString();
    return s;
}

bool IniSettings::saveLatinDigits(const QString& dataDir, bool latin)
{
    QSettings ini(fileName(dataDir), QSettings::IniFormat);
    ini.setValue(QStringLiteral("display/latinDigits"), latin);
    // setValue() changes only memory. The sync writes the file, so it must come before the
    // permissions, which need an existing file, and before status(), which reports the write.
    ini.sync();
    QFile::setPermissions(fileName(dataDir), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return ini.status() == QSettings::NoError;
}

} // namespace darvel::store
