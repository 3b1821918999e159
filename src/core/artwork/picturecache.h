#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

#include <functional>

namespace darvel::artwork {

// A picture drawn once and then kept in the per-user cache folder, for the pictures a window
// shows as it opens that cost more to draw than to read: those with text (drawing text first
// loads fonts, among the costliest steps of a start) and the main window's decoration. The key names everything the
// picture depends on besides the program (the size, the screen's density, the font, an
// address); the program's own file is added to it, so a new or rebuilt program draws afresh.
// A kept picture that is missing, unreadable, cut short or made for another key is drawn again
// and replaced; a cache folder that cannot be written only means drawing every time.
QPixmap cachedPicture(const QString& name, const QByteArray& key, const std::function<QPixmap()>& draw);

// The file a picture is kept in: "<cache folder>/pictures/<name>.pixels".
QString cachedPicturePath(const QString& name);

} // namespace darvel::artwork
