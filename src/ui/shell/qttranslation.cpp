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

namespace {
// Words Qt's Persian translation writes run together, as a Persian reader writes them.
QString respelt(const QString& text)
{
    if (text == QStringLiteral("بازکردن"))
        return QStringLiteral("باز کردن");
    return text;
}
} // namespace

QString readableTranslation(const QString& text)
{
    return respelt(withoutMnemonics(text));
}

QString withoutMnemonics(const QString& text)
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
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            } else if (entity
                           .match(text, i, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption)
                           .hasMatch()) {
                out += c;
            }
            continue;
        }
        // The arrows tell which way the dialog grows; in a right-to-left dialog that is the other way.
        if ((c == QLatin1Char('>') || c == QLatin1Char('<')) && i + 1 < text.size() && text.at(i + 1) == c) {
            out += c == QLatin1Char('>') ? QLatin1String("<<") : QLatin1String(">>");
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
    const QString translated = QTranslator::translate(context, sourceText, disambiguation, n);
    if (translated.isEmpty() && !isEmpty())
        return missingTranslation(context, sourceText);
    return unitSuffix(context, sourceText, readableTranslation(translated));
}

QString unitSuffix(const char* context, const char* sourceText, const QString& translated)
{
    // The page set-up's number boxes carry the unit as a suffix glued to the number
    // ("210.00میلیمتر"); a Persian unit is set off by a space, spelt as the unit list spells it.
    if (!context || !sourceText || qstrcmp(context, "QPageSetupWidget") != 0 || translated.isEmpty()
        || !hasArabicLetter(translated))
        return translated;
    static const char* const units[] = {"mm", "pt", "in", "P̸", "DD", "CC"};
    for (const char* unit : units)
        if (qstrcmp(sourceText, unit) == 0) {
            QString spelt = translated.trimmed();
            if (spelt == QStringLiteral("میلیمتر"))
                spelt = QStringLiteral("میلی‌متر");
            return QLatin1Char(' ') + spelt;
        }
    return translated;
}

QString missingTranslation(const char* context, const char* sourceText)
{
    // Texts of Qt's print dialog that its Persian translation lacks, so the dialog reads
    // Persian throughout; a page range is still typed with the digits and signs Qt reads.
    struct Missing {
        const char* context;
        const char* source;
        const char* persian;
    };
    static const Missing missing[] = {
        {"QPrintSettingsOutput", "Pages", "صفحه‌های"},
        {"QPrintSettingsOutput", "Double Sided Printing", "چاپ دورو"},
        {"QPrintSettingsOutput", "Off", "یک‌رو"},
        {"QPrintSettingsOutput", "Long side binding", "صحافی از لبه‌ی بلند"},
        {"QPrintSettingsOutput", "Short side binding", "صحافی از لبه‌ی کوتاه"},
        {"QPrintPropertiesWidget", "Advanced", "پیشرفته"},
        {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
         "برخی از گزینه‌ها با هم نمی‌خوانند. لطفاً آن‌ها را درست کنید."},
        {"QPrintSettingsOutput",
         "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
         "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
         "صفحه‌ها یا بازه‌ها را با ویرگول از هم جدا کنید؛ هر بازه دو شماره است با خط تیره میان آن‌ها. برای نمونه "
         "\u20663,5-7,9\u2069 صفحه‌های ۳، ۵، ۶، ۷ و ۹ را چاپ می‌کند."},
    };
    if (!context || !sourceText)
        return QString();
    for (const Missing& m : missing)
        if (qstrcmp(context, m.context) == 0 && qstrcmp(sourceText, m.source) == 0)
            return QString::fromUtf8(m.persian);
    return QString();
}

} // namespace darvel::shell
