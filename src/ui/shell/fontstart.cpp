#include "fontstart.h"

#include "ui.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include <future>
#include <memory>

#ifdef DARVEL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace darvel::shell {

namespace {
// The family of the shipped faces, and the Latin face designed beside them.
const QString persianFamily = QStringLiteral("Noto Sans Arabic");
const QString latinCompanion = QStringLiteral("Noto Sans");

struct FontStart {
    std::shared_future<void> configuration;
    std::future<QString> family; // the registered family; empty when none was registered
    bool fontApplied = false;
    QFont desktopFont; // given back when no Persian face is there after all
};

FontStart& fontStart()
{
    static FontStart s;
    return s;
}

// What the Persian face lacks (Latin letters, "@", the isolate marks) is drawn in its Latin
// companion where the system has it, before any other face: left to fontconfig, a character
// inside Persian text goes to the first face it lists for Arabic script, so the "@" of a Latin
// handle came from another face than the letters after it. Made before any text is laid out
// and before the registration thread starts, as Qt reads the substitutions unguarded.
void useLatinCompanion(const QString& family)
{
    if (!QFont::substitutes(family).contains(latinCompanion))
        QFont::insertSubstitution(family, latinCompanion);
}
} // namespace

QFont latinFont(QFont font)
{
    // Every Latin letter is in the companion, so Qt need not prepare other faces for the text.
    if (QFontDatabase::hasFamily(latinCompanion)) {
        font.setFamily(latinCompanion);
        font.setStyleStrategy(QFont::NoFontMerging);
    }
    return font;
}

void installFonts()
{
    const QString family = registerShippedFonts();
    // The size stays the desktop's, so the program reads like the rest of the desktop.
    if (!family.isEmpty()) {
        useLatinCompanion(family);
        QFont f = QApplication::font();
        f.setFamily(family);
        QApplication::setFont(f);
        fontStart().fontApplied = true;
    }
}

QString registerShippedFonts()
{
    // Where the system has both faces already, Qt draws with the system's files whether ours
    // are added or not; adding ours would only make Qt read the whole font list again.
    const QStringList systemStyles = QFontDatabase::styles(persianFamily);
    if (systemStyles.contains(QStringLiteral("Regular")) && systemStyles.contains(QStringLiteral("Bold")))
        return persianFamily;
    QString family;
    for (const char* file : {":/fonts/NotoSansArabic-Regular.ttf", ":/fonts/NotoSansArabic-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0 && family.isEmpty())
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    return family;
}

void beginReadingFontConfiguration()
{
    FontStart& s = fontStart();
    if (s.configuration.valid())
        return;
#ifdef DARVEL_FONTCONFIG
    // Qt's font database starts by asking fontconfig for its configuration; read here first, it
    // is there already when asked for (fontconfig keeps one, made once, safe for every thread).
    s.configuration = std::async(std::launch::async, [] { FcInit(); }).share();
#endif
}

void beginInstallingFonts()
{
    FontStart& s = fontStart();
    if (s.family.valid() || s.fontApplied)
        return;
    // The family is the shipped faces' whether the system has them or they are registered now,
    // so it is the application's at once: the first window's controls are built with it while
    // the registration goes on, and only laying out their text waits for it.
    s.desktopFont = QApplication::font();
    QFont f = s.desktopFont;
    f.setFamily(persianFamily);
    QApplication::setFont(f);
    useLatinCompanion(persianFamily);
    const std::shared_future<void> configuration = s.configuration;
    s.family = std::async(std::launch::async, [configuration] {
        if (configuration.valid())
            configuration.wait();
        const QString family = registerShippedFonts();
        return family;
    });
}

void finishInstallingFonts()
{
    FontStart& s = fontStart();
    if (!s.family.valid())
        return;
    const QString family = s.family.get();
    if (s.fontApplied)
        return;
    s.fontApplied = true;
    if (family == persianFamily)
        return;
    // The shipped files gave another family name, or no Persian face is there at all: then the
    // desktop's font, as before the start.
    QFont f = family.isEmpty() ? s.desktopFont : QApplication::font();
    if (!family.isEmpty())
        f.setFamily(family);
    QApplication::setFont(f);
}

void waitForFontThreads()
{
    FontStart& s = fontStart();
    if (s.family.valid())
        s.family.wait();
    if (s.configuration.valid())
        s.configuration.wait();
}

} // namespace darvel::shell
