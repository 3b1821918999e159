#pragma once

#include <QProxyStyle>

namespace darvel::shell {

// The desktop style with the program's own message pictures and with plain words on the
// buttons of message boxes and Qt's dialogs: the style's stock pictures (a speech balloon,
// a green arrow on «تأیید», a pink cross on «انصراف») looked a generation older than every
// other picture in the program.
class DialogStyle final : public QProxyStyle {
public:
    DialogStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Puts DialogStyle under the application (once; the skins' style sheets lie over it).
void installDialogStyle();

} // namespace darvel::shell
