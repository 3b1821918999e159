/*
 * Converts text between its stored and its displayed form by building new strings: digits move by
 * code point offset, and reading order is steered with invisible Unicode marks and isolates. The
 * one piece of shared state is the digit choice, a plain bool without a lock that is read at each
 * conversion, so text made before a change keeps its digits. The direction functions rest on the
 * Unicode class of each character, not on lists of letters. The functions for one-line boxes share
 * isControlCharacter, which leaves direction marks alone.
 */
#include "persiantext.h"

#include <algorithm>

namespace darvel::base {

namespace {
bool g_latinDigits = false;

constexpr char16_t persianZero = u'۰';
constexpr char16_t arabicZero = u'٠';
constexpr char16_t rlm = 0x200F;
constexpr char16_t lrm = 0x200E;

// Digits, blanks and punctuation are not strong, so "12 کد" gives the direction of ک. DirON means
// that no strong character was found.
QChar::Direction firstStrong(const QString& text)
{
    for (const QChar c : text) {
        const QChar::Direction d = c.direction();
        if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL)
            return d;
    }
    return QChar::DirON;
}

// The first character that is not a blank decides alone: "(A)" gives false because of its bracket.
// isDigit() accepts Persian digits as well as ASCII ones.
bool startsWithLatinOrDigit(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        return c.isDigit() || c.direction() == QChar::DirL || c == u'@';
    }
    return false;
}

} // namespace

bool latinDigits()
{
    return g_latinDigits;
}

void setLatinDigits(bool latin)
{
    g_latinDigits = latin;
}

QString displayDigits(const QString& text)
{
    if (g_latinDigits)
        return text;
    QString out = text;
    // The ten digits follow each other in both sets, so the offset carries over: '7' is 7 after
    // '0' and becomes U+06F0 + 7, which is ۷.
    for (QChar& c : out)
        if (c >= u'0' && c <= u'9')
            c = QChar(char16_t(persianZero + (c.unicode() - u'0')));
    return out;
}

QString displayNumber(qint64 number)
{
    // QString::number ignores the locale, so no group separators appear, and a minus sign stays
    // ASCII.
    return displayDigits(QString::number(number));
}

QString asciiDigits(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= persianZero && u <= persianZero + 9)
            c = QChar(char16_t(u'0' + (u - persianZero)));
        else if (u >= arabicZero && u <= arabicZero + 9)
            c = QChar(char16_t(u'0' + (u - arabicZero)));
    }
    return out;
}

QString isolate(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

QString isolateAsWritten(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

// Persian digits are not right-to-left letters, so "۱۲" gives false. The mark U+200F is itself of
// direction R and gives true.
bool hasRightToLeftLetter(QStringView text)
{
    for (const QChar c : text)
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
            return true;
    return false;
}

namespace {
// One slash is enough, so a date such as 1405/02/03 counts as a path too and keeps the order of
// its parts.
bool looksLikePath(QStringView word)
{
    return !hasRightToLeftLetter(word)
           && (word.contains(u'/') || word.contains(u'\\') || word.startsWith(u'@') || word.startsWith(u"www."));
}
} // namespace

QString rightToLeftLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const bool hasLetter = std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLetter(); });
        // Blank lines stay as they are, and a line that already has the mark gets no second one,
        // so a repeated call changes nothing.
        if (!hasLetter && !line.trimmed().isEmpty() && !line.startsWith(QChar(0x200F)))
            line.prepend(QChar(0x200F));
    }
    return lines.join(QLatin1Char('\n'));
}

QString isolatePaths(const QString& text)
{
    // A single U+2066 anywhere leaves the whole text untouched, which keeps a second call from
    // nesting isolates.
    if (text.contains(QChar(0x2066)))
        return text;
    QString out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'«') {
            const int end = text.indexOf(u'»', i + 1);
            if (end > i) {
                // Quoted text is taken whole, blanks included, so a path with spaces in its folder
                // names becomes one isolate rather than one for each word.
                const QStringView inner = QStringView(text).mid(i + 1, end - i - 1);
                out += c;
                out += !inner.isEmpty() && !hasRightToLeftLetter(inner) ? isolate(inner.toString()) : inner.toString();
                out += u'»';
                i = end + 1;
                continue;
            }
        }
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !text.at(end).isSpace() && text.at(end) != u'«')
            ++end;
        QStringView word = QStringView(text).mid(i, end - i);
        // Sentence punctuation after a path is not part of it.
        int keep = word.size();
        // For "C:\data\a.db)." this drops the point and then the bracket: the path is isolated and
        // ")." follows outside it, in the direction of the sentence.
        while (keep > 0 && QStringView(u".,;:!?،؛)").contains(word.at(keep - 1)))
            --keep;
        if (keep > 0 && looksLikePath(word.left(keep)))
            out += isolate(word.left(keep).toString()) + word.mid(keep).toString();
        else
            out += word.toString();
        i = end;
    }
    return out;
}

QString persianOrder(const QString& text)
{
    // A Latin text ("Darvel", "BACKUP") keeps its own order.
    if (!hasRightToLeftLetter(text))
        return text;
    const QString trimmed = text.trimmed();
    // " :کد" was written as it looks: the colon at the left of the word.
    if (trimmed.startsWith(u':') && firstStrong(trimmed) != QChar::DirL)
        return QChar(lrm) + text;
    // " A (غمگيني) " passes the first test. "(A) کد" fails it because of the bracket and is caught
    // by its first strong letter.
    if (startsWithLatinOrDigit(text) || firstStrong(text) == QChar::DirL)
        return QChar(rlm) + text;
    return text;
}

// Marks are removed wherever they stand, including those the text had before persianOrder().
QString withoutDirectionMarks(const QString& text)
{
    QString out = text;
    out.remove(QChar(rlm));
    out.remove(QChar(lrm));
    return out;
}

QStringList letterVariants(const QString& text)
{
    static const std::pair<char16_t, char16_t> pairs[] = {{u'ي', u'ی'}, {u'ك', u'ک'}};
    // Each ی or ک, in either spelling, doubles the list: "علي" gives 2 entries, and six such
    // letters give 64.
    QStringList variants{text};
    for (int i = 0; i < text.size(); ++i) {
        for (const auto& [arabic, persian] : pairs) {
            const QChar c = text.at(i);
            if (c != QChar(arabic) && c != QChar(persian))
                continue;
            const QChar other = c == QChar(arabic) ? QChar(persian) : QChar(arabic);
            // The count is taken before the loop because the list grows inside it. At 64 entries a
            // seventh letter would make 128, so the function returns and the later letters keep
            // their spelling.
            const int n = variants.size();
            if (n * 2 > 64)
                return variants;
            for (int v = 0; v < n; ++v) {
                QString s = variants.at(v);
                s[i] = other;
                variants << s;
            }
        }
    }
    return variants;
}

bool isControlCharacter(QChar c)
{
    // Covers the control codes below the space, 0x7f to 0x9f, and the Unicode line and paragraph
    // separators. The zero-width non-joiner (U+200C), which Persian spelling needs, is not among
    // them.
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029;
}

QString withoutControlCharacters(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isControlCharacter(c))
            out += c;
    return out;
}

QString asOneLine(const QString& text)
{
    auto breaksWords = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x85 || u == 0x2028
               || u == 0x2029;
    };
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Breaks are tested before other control characters because they are control characters
        // too: dropped as such, they would join the words on both sides. For "علی \r\n رضا" the
        // blank before the break is chopped, the rest of the run is skipped and one space is
        // added. Double spaces away from a break stay.
        if (breaksWords(c)) {
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            while (i + 1 < text.size() && (breaksWords(text.at(i + 1)) || text.at(i + 1) == QLatin1Char(' ')))
                ++i;
            out += QLatin1Char(' ');
        } else if (!isControlCharacter(c)) {
            out += c;
        }
    }
    return out;
}

} // namespace darvel::base
