/*
 * Serves the questionnaire's texts from a table read once out of a resource, and converts between
 * positions and scores. bank() puts the tab-separated lines into one hash, which the text and
 * attention functions query. Position and score always add up to 4, in both directions.
 */
#include "itembank.h"

#include <QFile>
#include <QHash>

namespace darvel::itembank {

namespace {
// Position keys run from 10 to 134; the attention mark sits apart from them.
constexpr int AttentionKey = -1;

const QHash<int, QString>& bank()
{
    // Filled on the first call only; if the resource does not open, the table stays empty and
    // every text is empty.
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> out;
        QFile f(QStringLiteral(":/content/items.tsv"));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
                if (line.startsWith('#') || line.isEmpty())
                    continue;
                // The fields are item, position and text: item 3, position 2 gets key 32, and a
                // heading has position 0, so key 30.
                const QStringList parts = line.split('\t');
                if (parts.size() == 3 && parts[1] == QLatin1String("attention"))
                    out.insert(AttentionKey, parts[0] + '\t' + parts[2]);
                else if (parts.size() == 3)
                    out.insert(parts[0].toInt() * 10 + parts[1].toInt(), parts[2]);
            }
        }
        return out;
    }();
    return texts;
}
} // namespace

QString heading(int item)
{
    return bank().value(item * 10);
}

QString statement(int item, int position)
{
    // Without the range check, position 10 of item 1 would give key 20, the heading of item 2.
    return position >= 1 && position <= 4 ? bank().value(item * 10 + position) : QString();
}

QString letter(int item)
{
    return item >= 1 && item <= ItemCount ? QString(QChar('A' + item - 1)) : QString();
}

int score(int position)
{
    return position >= 1 && position <= 4 ? 4 - position : -1;
}

std::optional<int> storedScore(const QString& stored)
{
    const QString t = stored.trimmed();
    // Compared with ASCII bounds, because isDigit() would also accept Persian digits.
    if (t.size() != 1 || t.at(0) < QLatin1Char('0') || t.at(0) > QLatin1Char('3'))
        return std::nullopt;
    return t.at(0).unicode() - '0';
}

int position(const QString& stored)
{
    const std::optional<int> s = storedScore(stored);
    return s ? 4 - *s : 0;
}

int attentionItem()
{
    bool ok = false;
    const int item = bank().value(AttentionKey).section('\t', 0, 0).toInt(&ok);
    return ok && item >= 1 && item <= ItemCount ? item : 0;
}

int attentionScore()
{
    bool ok = false;
    const int least = bank().value(AttentionKey).section('\t', 1, 1).toInt(&ok);
    return ok ? least : 1;
}

QVector<QStringList> qusRows()
{
    QVector<QStringList> rows;
    for (int item = 1; item <= ItemCount; ++item)
        rows.append({heading(item), statement(item, 1), statement(item, 2), statement(item, 3), statement(item, 4)});
    return rows;
}

} // namespace darvel::itembank
