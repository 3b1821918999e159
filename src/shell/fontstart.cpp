#include "fontstart.h"

#include "ui.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <future>
#include <memory>

#ifdef DARVEL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace darvel::shell {

namespace {
struct FontStart {
    std::shared_future<void> configuration;
    std::future<QString> family; // the registered family; empty when none was registered
    std::future<void> thread;    // the registration and then the look-ups
    bool fontApplied = false;
};

FontStart& fontStart()
{
    static FontStart s;
    return s;
}

// The texts of the first window that reach beyond the Persian font: Latin letters, and the
// direction marks around a name or an address.
void makeFirstLookUps(const QString& family, int pointSize)
{
    // The font database is thread-safe; a QFont shared with the GUI thread is not, so the
    // thread builds its own from the family and size.
    QFont f(family, pointSize);
    const QFontMetrics metrics(f);
    metrics.horizontalAdvance(QStringLiteral("Help"));
    metrics.horizontalAdvance(QStringLiteral("عضويت \u2066@a\u2069 \u2068a\u2069"));
}
} // namespace

void installFonts()
{
    const QString family = registerShippedFonts();
    // The size stays the desktop's, so the program reads like the rest of the desktop.
    if (!family.isEmpty()) {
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
    const QString shippedFamily = QStringLiteral("Noto Sans Arabic");
    const QStringList systemStyles = QFontDatabase::styles(shippedFamily);
    if (systemStyles.contains(QStringLiteral("Regular")) && systemStyles.contains(QStringLiteral("Bold")))
        return shippedFamily;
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
    if (s.thread.valid())
        return;
    const bool alreadyApplied = s.fontApplied;
    const QFont font = QApplication::font();
    const QString family = font.family();
    const int pointSize = font.pointSize();
    const std::shared_future<void> configuration = s.configuration;
    auto registered = std::make_shared<std::promise<QString>>();
    s.family = registered->get_future();
    // The main window waits for the family alone; the look-ups go on while it is built.
    s.thread = std::async(std::launch::async, [=] {
        if (configuration.valid())
            configuration.wait();
        const QString shipped = alreadyApplied ? QString() : registerShippedFonts();
        registered->set_value(shipped);
        makeFirstLookUps(shipped.isEmpty() ? family : shipped, pointSize);
    });
}

void finishInstallingFonts()
{
    FontStart& s = fontStart();
    if (!s.family.valid())
        return;
    const QString family = s.family.get();
    if (s.fontApplied || family.isEmpty())
        return;
    s.fontApplied = true;
    QFont f = QApplication::font();
    f.setFamily(family);
    QApplication::setFont(f);
}

void waitForFontThreads()
{
    FontStart& s = fontStart();
    if (s.thread.valid())
        s.thread.wait();
    if (s.configuration.valid())
        s.configuration.wait();
}

} // namespace darvel::shell
