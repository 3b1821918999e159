/*
 * Adapts Qt's translated texts to a right-to-left interface: PersianQtTranslator passes what
 * QTranslator finds through readableTranslation(), which drops mnemonic ampersands and turns
 * doubled arrows around. Texts without an Arabic-script letter come back unchanged.
 */
#include "qttranslation.h"

#include <QRegularExpression>

namespace darvel::shell {

namespace {
bool hasArabicLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.isLetter() && c.script() == QChar::Script_Arabic)
            return true;
    return false;
}
} // namespace

QString readableTranslation(const QString& text)
{
    if (!text.contains(QLatin1Char('&')) && !text.contains(QLatin1String(">>")) && !text.contains(QLatin1String("<<")))
        return text;
    if (!hasArabicLetter(text))
        return text;
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]*);"));
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            // A doubled ampersand stands for one shown ampersand; skipping the second keeps it
            // from being read as a mnemonic.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            } else if (entity
                           .match(text, i, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption)
                           .hasMatch()) {
                // An entity such as &nbsp; keeps its ampersand, while "&ذخیره" becomes "ذخیره".
                out += c;
            }
            continue;
        }
        // The arrows tell which way the dialog grows; in a right-to-left dialog that is the other way.
        if ((c == QLatin1Char('>') || c == QLatin1Char('<')) && i + 1 < text.size() && text.at(i + 1) == c) {
            out += c == QLatin1Char('>') ? QLatin1String("<<") : QLatin1String(">>");
            // Skips the second arrow of the pair; of three in a row, the third is copied as it
            // stands.
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

QString PersianQtTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                       int n) const
{
    return readableTranslation(QTranslator::translate(context, sourceText, disambiguation, n));
}

} // namespace darvel::shell
