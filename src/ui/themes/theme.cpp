#include "theme.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <cmath>

namespace darvel::themes {

int themeNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty() || std::floor(v) != v || v < 1 || v > 11)
        return 0;
    return int(v);
}

QString skinFileName(int number, bool updateWindow)
{
    static const char* const files[] = {"chizh.skn",    "Green.skn",   "galaxy.skn",     "_temp.skn",
                                        "B-Studio.skn", "Mac.skn",     "O-Universe.skn", "metallic.skn",
                                        "Paper.skn",    "winaqua.skn", "office2007.skn"};
    if (number < 1 || number > 11)
        return QString();
    if (number == 7 && updateWindow)
        return QStringLiteral("Comander.skn");
    return QString::fromLatin1(files[number - 1]);
}

QString loadSkin(const QString& fileName)
{
    for (const QString& path : {QDir::current().filePath(fileName), QStringLiteral(":/skins/") + fileName}) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray data = f.readAll();
            // A skin file of another format (such as a database kept under a skin's name)
            // is not a style sheet; fall back to the built-in copy.
            if (data.contains('\0'))
                continue;
            return QString::fromUtf8(data);
        }
    }
    return QString();
}

void ApplyTheme(QWidget* window, const QString& themeText, bool updateWindow)
{
    const QString file = skinFileName(themeNumber(themeText), updateWindow);
    const QString sheet = file.isEmpty() ? QString() : loadSkin(file);
    window->setProperty("skin", sheet.isEmpty() ? QString() : file);
    // Setting the same sheet again would restyle every control for nothing.
    if (window->styleSheet() != sheet)
        window->setStyleSheet(sheet);
}

} // namespace darvel::themes
