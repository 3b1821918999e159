#pragma once

#include <QString>

namespace darvel::store {

// The few settings that live outside the databases, in darvel.ini of the data folder.
// A missing file or key gives the built-in default.
struct IniSettings {
    QString webSite;          // base address of the maker's web site, ends in "/"
    QString shop;             // base address of the shop
    QString channel;          // address of the messaging channel
    QString channelHandle;    // shown after the channel sentence
    QString phone;            // the maker's phone, shown in the about window; empty = an empty line
    QString email;            // the maker's e-mail, likewise
    bool latinDigits = false; // show digits as 0-9 instead of Persian digits
    QString calculator;       // program to start as the calculator; empty = look for a known one
    QString updateHost;       // scheme and host of the version file and the setup download
    QString updateKey;        // the maker's Ed25519 public key, hex

    static IniSettings load(const QString& dataDir);
    // The key used when darvel.ini names none: a placeholder whose secret key was not
    // kept, so no release can carry its signature.
    static QString placeholderUpdateKey();
    static QString fileName(const QString& dataDir);
    // Keeps the user's choice of digits; false when the file cannot be written.
    static bool saveLatinDigits(const QString& dataDir, bool latin);
};

} // namespace darvel::store
