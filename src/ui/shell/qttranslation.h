#pragma once

#include <QString>
#include <QTranslator>

namespace darvel::shell {

// Qt's own Persian translation as a right-to-left reader should meet it. Qt underlines a
// mnemonic letter by drawing it on its own, which breaks the join of a Persian letter with its
// neighbours («ت‌نظیمات»), and its "Options >>" arrows point the left-to-right way; both are
// mended in every translated text that carries Arabic-script letters.
class PersianQtTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// The text a Persian translation should show: single '&' mnemonic markers gone, a literal
// "&&" kept as one '&', ">>" and "<<" swapped. Texts without Arabic-script letters are returned
// unchanged, and so are HTML entities such as "&nbsp;". A word the translation runs together
// («بازکردن») is spelt apart.
QString readableTranslation(const QString& text);
QString withoutMnemonics(const QString& text);
// A unit the page set-up shows after a number, set off from it by a space; other texts unchanged.
QString unitSuffix(const char* context, const char* sourceText, const QString& translated);
// Our Persian for the few texts of Qt's dialogs its Persian translation lacks; empty for others.
QString missingTranslation(const char* context, const char* sourceText);

} // namespace darvel::shell
