#include "recognition/textentities.h"

#include "recognition/attributelines.h"
#include "recognition/glyphrecognition.h"
#include "recognition/recognitiongeometry.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

double centreY(const QRectF& r)
{
    return r.y() + r.height() / 2;
}

// The boxes near each point, found through a grid of cells about twice the
// typical box: every box is listed in the cells its rectangle grown by reach
// covers, so a point within reach of a box finds it in its own cell. Boxes
// covering too many cells are listed apart and always looked at.
class BoxGrid
{
public:
    BoxGrid(const QList<QRectF>& boxes, double reach)
    {
        QList<double> sides;
        for (const QRectF& box : boxes)
            sides.append(std::max(box.width(), box.height()));
        if (!sides.isEmpty()) {
            std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
            m_cell = std::max(2 * (sides.at(sides.size() / 2) + reach), 1.0);
        }
        for (int i = 0; i < boxes.size(); ++i) {
            const QRectF r = boxes.at(i).adjusted(-reach, -reach, reach, reach);
            const qint64 x0 = key(r.left()), x1 = key(r.right()), y0 = key(r.top()), y1 = key(r.bottom());
            if (!std::isfinite(r.width() + r.height() + r.x() + r.y()) || double(x1 - x0 + 1) * double(y1 - y0 + 1) > 64) {
                m_everywhere.append(i);
                continue;
            }
            for (qint64 x = x0; x <= x1; ++x) {
                for (qint64 y = y0; y <= y1; ++y)
                    m_cells[{x, y}].append(i);
            }
        }
    }

    // Indexes, ascending, of the boxes that may lie within reach of p.
    QList<int> near(QPointF p) const
    {
        QList<int> found = m_everywhere;
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            found += m_cells.value({key(p.x()), key(p.y())});
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    qint64 key(double v) const { return qint64(std::floor(std::clamp(v / m_cell, -1e15, 1e15))); }

    double m_cell = 1.0;
    QHash<QPair<qint64, qint64>, QList<int>> m_cells;
    QList<int> m_everywhere;
};

} // namespace

namespace {

void sortIntoReadingOrder(QList<RecognizedText>& texts)
{
    std::stable_sort(texts.begin(), texts.end(), [](const RecognizedText& a, const RecognizedText& b) {
        const double ya = centreY(a.rect), yb = centreY(b.rect);
        if (std::abs(ya - yb) > 4.0)
            return ya < yb;
        return a.rect.x() < b.rect.x();
    });
}

// The runs of each box, in reading order: a run goes to the smallest box
// holding it (grown by 4), else to one nearer than 18.
QList<QList<const RecognizedText*>> runsOfBoxes(const QList<RecognizedEntity>& entities,
                                                const QList<RecognizedText>& texts)
{
    QList<QRectF> boxes;
    boxes.reserve(entities.size());
    for (const RecognizedEntity& entity : entities)
        boxes.append(entity.box);
    const BoxGrid grid(boxes, 18);
    QList<QList<const RecognizedText*>> buckets(entities.size());
    for (const RecognizedText& run : texts) {
        if (run.text.trimmed().isEmpty())
            continue;
        const QPointF c = run.rect.center();
        int owner = -1;
        double ownerArea = 0;
        QList<QRectF> near;
        const QList<int> nearIndexes = grid.near(c);
        for (int i : nearIndexes) {
            const QRectF& box = boxes.at(i);
            near.append(box);
            const QRectF grown = box.adjusted(-4, -4, 4, 4);
            const bool inside = c.x() >= grown.left() && c.x() <= grown.right() && c.y() >= grown.top()
                && c.y() <= grown.bottom();
            const double area = box.width() * box.height();
            if (inside && (owner < 0 || area < ownerArea)) {
                owner = i;
                ownerArea = area;
            }
        }
        if (owner < 0) {
            const int nearest = nearestBoxIndex(near, c, 18);
            owner = nearest < 0 ? -1 : nearIndexes.at(nearest);
        }
        if (owner >= 0)
            buckets[owner].append(&run);
    }
    return buckets;
}

// The text rows of one box: runs on one line joined by a space, or by " | "
// where they stand far apart or are laid out as cells of a table.
QStringList rowsOfRuns(const QList<const RecognizedText*>& bucket)
{
    QStringList rows;
    QString current;
    double previousY = 0;
    double previousRight = 0;
    bool previousCell = false;
    for (int k = 0; k < bucket.size(); ++k) {
        const RecognizedText* run = bucket.at(k);
        const double y = centreY(run->rect);
        if (k > 0 && !current.isEmpty() && std::abs(y - previousY) > std::max(0.55 * run->rect.height(), 7.0)) {
            rows.append(cleanRecognizedText(current));
            current.clear();
        }
        if (!current.isEmpty())
            current.append((run->cell && previousCell) || run->rect.left() - previousRight > 1.5 * std::max(run->rect.height(), 8.0)
                               ? QLatin1String(" | ") : QLatin1String(" "));
        current.append(run->text.trimmed());
        previousY = y;
        previousRight = run->rect.right();
        previousCell = run->cell;
    }
    if (!current.isEmpty())
        rows.append(cleanRecognizedText(current));
    return rows;
}

// The key marks written on a row ("PK", "FK", "UK", "PK, FK", "FK1",
// "(PK)"), taken out of it: the row keeps its other words and cells. A row
// that would keep no letter keeps its marks.
RecognizedAttribute takeKeyMarks(QString& row)
{
    static const QRegularExpression marks(
        QStringLiteral("(^|[\\s|])\\(?((?:PK|FK|UK)\\d?(?:\\s*,\\s*(?:PK|FK|UK)\\d?)*),?\\)?(?=$|[\\s|])"));
    RecognizedAttribute keys;
    QString rest = row;
    bool found = false;
    for (QRegularExpressionMatch m = marks.match(rest); m.hasMatch(); m = marks.match(rest, m.capturedStart())) {
        const QString written = m.captured(2);
        keys.primaryKey |= written.contains(QLatin1String("PK"));
        keys.foreignKey |= written.contains(QLatin1String("FK"));
        keys.uniqueKey |= written.contains(QLatin1String("UK"));
        rest.replace(m.capturedStart(), m.capturedLength(), m.captured(1));
        found = true;
    }
    if (!found || !std::any_of(rest.cbegin(), rest.cend(), [](QChar c) { return c.isLetter(); }))
        return RecognizedAttribute();
    row = rest.simplified();
    return keys;
}

// The attribute rows below the title, settled and without their key marks
// (given in keys, one per row), with how many of them give a type. In a
// table whose rows mostly give a type, a row of one word holding a known
// type at its end lost the space before it.
QStringList settledAttributeRows(const QStringList& rows, int& typed, QList<RecognizedAttribute>& keys)
{
    QStringList settled;
    typed = 0;
    for (int r = 1; r < rows.size(); ++r) {
        // Counts under a table (rows, parent and child tables) are no column.
        if (isRowCountFooter(rows.at(r)))
            continue;
        QString row = rows.at(r);
        keys.append(takeKeyMarks(row));
        settled.append(settleRecognizedRow(row));
        typed += !splitAttributeLine(settled.last()).second.isEmpty();
    }
    for (QString& row : settled) {
        if (typed * 2 < settled.size() || row.contains(QLatin1Char(' ')))
            continue;
        const QString split = splitGluedColumnType(row);
        if (!split.isEmpty())
            row = split;
    }
    return settled;
}

// The cells of a row where its column rules were read ("|"), else its
// words; key markers before the type left out.
QStringList cellsOfRow(const QString& row)
{
    const bool ruled = row.contains(QLatin1Char('|'));
    QStringList words;
    for (QString word : row.split(ruled ? QLatin1Char('|') : QLatin1Char(' '), Qt::SkipEmptyParts)) {
        word = word.trimmed();
        if (!word.isEmpty() && (!words.isEmpty() || !isKeyMarkerWord(word)))
            words.append(word);
    }
    // A type cell read in two words had its letters stand apart.
    if (ruled && !words.isEmpty())
        words[0].remove(QLatin1Char(' '));
    return words;
}

// Tables that write the type first (type name [keys] [comment]) do so on
// every row.
bool startsWithType(const QStringList& words)
{
    return words.size() >= 2 && isColumnTypeWord(words.at(0)) && !isColumnTypeWord(words.at(1));
}

// The attribute of a row of a type-first table, where its second cell is a
// name; false where it is none.
bool typeFirstAttribute(QStringList words, QList<RecognizedAttribute>& attributes)
{
    // A key marker misread stands before the type.
    if (!startsWithType(words) && startsWithType(words.mid(1)))
        words.removeFirst();
    static const QRegularExpression nameWord(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name cell read in several words had its letters stand apart ("a mou
    // nt" beside a wide type cell).
    if (words.size() >= 2 && words.at(1).contains(QLatin1Char(' '))
        && nameWord.match(QString(words.at(1)).remove(QLatin1Char(' '))).hasMatch())
        words[1].remove(QLatin1Char(' '));
    if (words.size() < 2 || !nameWord.match(words.at(1)).hasMatch() || isKeyMarkerWord(words.at(1))
        || isColumnTypeWord(words.at(1)))
        return false;
    // A key marker run into the type ("PKuuid").
    QString type = words.at(0);
    QString marker;
    if (type.size() > 2 && isKeyMarkerWord(type.left(2)) && isColumnTypeWord(type.mid(2))) {
        marker = type.left(2).toUpper();
        type = type.mid(2);
    }
    attributes.append({settleIdName(words.at(1)), nearestColumnTypeWord(type)});
    attributes.last().primaryKey = marker == QLatin1String("PK");
    attributes.last().foreignKey = marker == QLatin1String("FK");
    attributes.last().uniqueKey = marker == QLatin1String("UK");
    return true;
}

// The attribute of a row written name first; false where the row names
// nothing. mostlyTyped: most rows of the table give a type.
bool nameFirstAttribute(const QString& row, bool mostlyTyped, QList<RecognizedAttribute>& attributes)
{
    QPair<QString, QString> split = splitAttributeLine(row);
    if (split.first.isEmpty())
        return false;
    // Where the rows mostly give a type, a second word that is none is a
    // type misread, not half of the name.
    const QStringList nameWords = split.first.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (split.second.isEmpty() && mostlyTyped && nameWords.size() == 2 && nameWords.at(1).size() > 2)
        split.first = nameWords.at(0);
    // Letters standing wide apart at small sizes part a name with a space
    // ("last_u pdate", "acto r_id"): where the row gives its type, two words
    // joined by underscores are one name.
    static const QRegularExpression lowerName(QStringLiteral("^[a-z0-9_]+$"));
    if (!split.second.isEmpty() && nameWords.size() == 2 && mostlyTyped
        && (nameWords.at(0).contains(QLatin1Char('_')) || nameWords.at(1).contains(QLatin1Char('_')))
        && lowerName.match(nameWords.at(0)).hasMatch() && lowerName.match(nameWords.at(1)).hasMatch())
        split.first = nameWords.at(0) + nameWords.at(1);
    QString type = split.second;
    // The type's first letters standing apart from the rest ("created
    // timesta mp[29,6]"), or read twice ("cost nu numeric[5,2]").
    if (nameWords.size() >= 2 && !type.isEmpty()) {
        const QString joined = nearestColumnTypeWord(nameWords.last() + type);
        const bool apart = !isColumnTypeWord(type) && isKnownTypeWord(joined);
        if (apart)
            type = joined;
        if (apart || (isColumnTypeWord(type) && nameWords.last().size() <= 3
                      && type.startsWith(nameWords.last(), Qt::CaseInsensitive)))
            split.first = nameWords.mid(0, nameWords.size() - 1).join(QLatin1Char(' '));
    }
    // A type read in two words had its letters stand apart ("timesta
    // mp[29,6]"), or a piece of it read twice ("nu numeric[5,2]").
    if (type.contains(QLatin1Char(' '))) {
        const QStringList typeWords = type.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString joined = nearestColumnTypeWord(QString(type).remove(QLatin1Char(' ')));
        if (isKnownTypeWord(joined))
            type = joined;
        else if (typeWords.size() == 2 && isColumnTypeWord(typeWords.at(1)) && typeWords.at(1).startsWith(typeWords.at(0)))
            type = typeWords.at(1);
    }
    if (type.isEmpty())
        type = isIdColumnName(split.first) ? QStringLiteral("uuid") : QStringLiteral("undefined");
    attributes.append({split.first, type});
    return true;
}

// Rows of two cells that all begin (0) or all end (1) with the same word,
// the other words all different: that word is their type, as the values of
// an enum list theirs ("enum pending", "enum paid") or a table whose type
// column holds one word throughout ("active enum"); -1 where the rows are
// not so.
int sharedTypeColumn(const QList<QStringList>& rowCells)
{
    if (rowCells.size() < 2)
        return -1;
    for (int column = 0; column < 2; ++column) {
        QSet<QString> others;
        bool shared = true;
        for (const QStringList& cells : rowCells) {
            shared = cells.size() == 2 && cells.at(column) == rowCells.first().at(column)
                && !others.contains(cells.at(1 - column));
            if (!shared)
                break;
            others.insert(cells.at(1 - column));
        }
        if (shared)
            return column;
    }
    return -1;
}

// The attributes of a box's settled rows, with the key marks taken from
// each.
QList<RecognizedAttribute> attributesOfRows(const QStringList& settled, int typed,
                                            const QList<RecognizedAttribute>& keys)
{
    // Where most rows begin with a type, the first cell of each is its type,
    // read right or not, and the second its name, whatever the comment after
    // it ends with ("local time").
    QList<QStringList> rowCells;
    for (const QString& row : settled)
        rowCells.append(cellsOfRow(row));
    const int typesFirst = int(std::count_if(rowCells.cbegin(), rowCells.cend(), startsWithType));
    const bool typeColumnFirst = typesFirst >= 2 && typesFirst * 2 >= settled.size();
    const int sharedType = sharedTypeColumn(rowCells);
    QList<RecognizedAttribute> attributes;
    for (int r = 0; r < settled.size(); ++r) {
        const qsizetype before = attributes.size();
        if (sharedType >= 0) {
            // A value read in several words had its letters stand apart.
            const QStringList& cells = rowCells.at(r);
            static const QRegularExpression nameWord(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            QString value = cells.at(1 - sharedType);
            if (nameWord.match(QString(value).remove(QLatin1Char(' '))).hasMatch())
                value.remove(QLatin1Char(' '));
            attributes.append({value, cells.at(sharedType)});
        } else if (!(typeColumnFirst && typeFirstAttribute(rowCells.at(r), attributes))) {
            nameFirstAttribute(settled.at(r), typed * 2 >= settled.size(), attributes);
        }
        if (attributes.size() > before) {
            RecognizedAttribute& attribute = attributes.last();
            attribute.primaryKey |= keys.at(r).primaryKey;
            attribute.foreignKey |= keys.at(r).foreignKey;
            attribute.uniqueKey |= keys.at(r).uniqueKey;
        }
    }
    return attributes;
}

// A name read in two words whose letters, run together, are a name read
// whole elsewhere in the drawing had its letters stand apart ("amou nt"
// beside "amount").
void joinNamesReadApart(QList<RecognizedEntity>& entities)
{
    QSet<QString> whole;
    for (const RecognizedEntity& entity : qAsConst(entities))
        for (const RecognizedAttribute& attribute : entity.attributes)
            if (!attribute.name.contains(QLatin1Char(' ')))
                whole.insert(attribute.name);
    for (RecognizedEntity& entity : entities)
        for (RecognizedAttribute& attribute : entity.attributes)
            if (attribute.name.count(QLatin1Char(' ')) == 1
                && whole.contains(QString(attribute.name).remove(QLatin1Char(' '))))
                attribute.name.remove(QLatin1Char(' '));
}

} // namespace

void buildEntitiesFromText(QList<RecognizedEntity>& entities, QList<RecognizedText>& texts)
{
    sortIntoReadingOrder(texts);
    const QList<QList<const RecognizedText*>> buckets = runsOfBoxes(entities, texts);
    for (int e = 0; e < entities.size(); ++e) {
        RecognizedEntity& entity = entities[e];
        QStringList rows = rowsOfRuns(buckets.at(e));
        if (!rows.isEmpty())
            entity.title = withoutTableKind(rows.at(0));
        // A box's kind written under its title ("enum", "«view»") is no row.
        static const QRegularExpression kindRow(QStringLiteral("^(?:(?:«|<<)\\s*(?:enum|enumeration|view|table|entity)\\s*(?:»|>>)|enum|enumeration)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (rows.size() > 2 && kindRow.match(rows.at(1)).hasMatch())
            rows.removeAt(1);
        if (rows.size() <= 1) {
            entity.attributesSynthesized = true;
            continue;
        }
        int typed = 0;
        QList<RecognizedAttribute> keys;
        const QStringList settled = settledAttributeRows(rows, typed, keys);
        entity.attributes += attributesOfRows(settled, typed, keys);
        entity.attributesSynthesized = entity.attributes.isEmpty();
        entity.keysDrawn = std::any_of(entity.attributes.cbegin(), entity.attributes.cend(), [](const RecognizedAttribute& a) {
            return a.primaryKey || a.foreignKey || a.uniqueKey;
        });
    }
    joinNamesReadApart(entities);
}

namespace {

// The ways a name is written in the plural: "users", "boxes", "categories".
QStringList pluralsOf(const QString& one)
{
    QStringList plurals{one + QLatin1Char('s'), one + QLatin1String("es")};
    if (one.endsWith(QLatin1Char('y')))
        plurals.append(one.chopped(1) + QLatin1String("ies"));
    return plurals;
}

// One name is the other in the plural ("users" and "user", "categories"
// and "category"): tables named in the plural have key columns in the
// singular.
bool pluralOf(const QString& a, const QString& b)
{
    return pluralsOf(b).contains(a) || pluralsOf(a).contains(b);
}

// The one reading of word, with up to three letters that were read split
// in two put together again, or read as their look-alikes (an i whose dot
// runs into its stem as an l, a c as an o, a t as a 1, an f or a b, an s as
// a 5, an m as lh or rlrl, a b as an h, a d as tl, rt or rr as an n, pp as
// nn, an underscore as dots or a colon), that known accepts; empty where
// none or several do. An i is not taken for a misread l: a column read
// with the l is as likely the misreading. Words longer than a name would
// be, or with too many readings, are left as read.
QString misreadToKnownName(const QString& word, const std::function<bool(const QString&)>& known)
{
    static constexpr LetterMisreading splits[] = {{"in", "m"}, {"iii", "m"}, {"ii1", "m"}, {"i1", "n"}, {"l1", "h"}, {"vv", "w"},
                                       {"l", "i"},  {"o", "c"},   {"_.", "_"},  {"._", "_"}, {"...", "_"},
                                       {"..", "_"}, {":", "_"},   {"1", "t"},   {"1", "l"},  {"f", "t"},
                                       {"n", "rt"}, {"n", "rr"},  {"5", "s"},   {"lh", "m"}, {"rlrl", "m"},
                                       {"b", "t"},  {"nn", "pp"}, {"h", "b"},   {"tl", "d"}};
    constexpr int LongestName = 64, MostReadings = 4000;
    if (word.size() > LongestName)
        return QString();
    QSet<QString> readings{word}, found;
    for (int depth = 0; depth < 3; ++depth) {
        QSet<QString> next;
        for (const QString& reading : qAsConst(readings))
            for (const LetterMisreading& split : splits) {
                const QLatin1String read(split.read);
                for (int at = reading.indexOf(read); at >= 0; at = reading.indexOf(read, at + 1))
                    next.insert(QString(reading).replace(at, int(read.size()), QLatin1String(split.meant)));
            }
        // So many readings are no misreading of one name.
        if (next.size() > MostReadings)
            return QString();
        for (const QString& reading : qAsConst(next))
            if (known(reading))
                found.insert(reading);
        readings = next;
    }
    return found.size() == 1 ? *found.cbegin() : QString();
}

} // namespace

void mendTitlesByKeyColumns(QList<RecognizedEntity>& entities)
{
    // The tables the key columns name, by the lower-case name, with how many
    // columns name each.
    struct Referred
    {
        QString name;
        int columns = 0;
    };
    QHash<QString, Referred> referred;
    QSet<QString> titles;
    for (const RecognizedEntity& entity : qAsConst(entities)) {
        titles.insert(entity.title.toLower());
        for (const RecognizedAttribute& attribute : entity.attributes) {
            const QString& name = attribute.name;
            if (name.size() >= 7 && name.endsWith(QLatin1String("_id"), Qt::CaseInsensitive)) {
                Referred& r = referred[name.chopped(3).toLower()];
                r.name = name.chopped(3);
                ++r.columns;
            }
        }
    }
    // Names alike but for case and the marks between words ("PRICE LIST"
    // and price_list) are a title shown otherwise than its key columns
    // spell it, not a misreading.
    const auto plain = [](QString name) {
        name = name.toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
        return name;
    };
    // The names key columns use, and their plurals.
    QSet<QString> keyNames;
    for (auto it = referred.cbegin(); it != referred.cend(); ++it) {
        keyNames.insert(it.key());
        for (const QString& plural : pluralsOf(it.key()))
            keyNames.insert(plural);
    }
    for (RecognizedEntity& entity : entities) {
        const QString& title = entity.title;
        // A key column naming the title, or naming it in the singular,
        // confirms it.
        const QString lower = title.toLower();
        const auto namesTitle = [&](const QString& key) { return key == lower || pluralOf(lower, key); };
        if (entity.titleGuessed || title.size() < 4 || std::any_of(referred.keyBegin(), referred.keyEnd(), namesTitle))
            continue;
        // Letters of a bold title split in two at small sizes (an m read as
        // "in", an n as "i1", an h as "l1") or read as their look-alikes
        // (an i as an l): where undoing that gives exactly a name that key
        // columns use, that is the title, even from one column.
        const QString meant = misreadToKnownName(lower, [&](const QString& candidate) {
            return keyNames.contains(candidate) && !titles.contains(candidate);
        });
        if (!meant.isEmpty()) {
            entity.title = meant;
            titles.insert(meant);
            continue;
        }
        // A name is taken over the title's own reading only where two
        // columns or more read it alike: a lone key column is as likely to
        // be the one misread. Letters are compared as drawn: a title in
        // capitals is not read with the glyphs of its columns.
        const int limit = title.size() < 8 ? 1 : 2;
        QString mended;
        int best = limit + 1;
        bool tie = false;
        for (auto it = referred.cbegin(); it != referred.cend(); ++it) {
            if (it->columns < 2 || titles.contains(it.key()) || plain(title) == plain(it->name))
                continue;
            // Tables named in the plural have key columns in the singular:
            // the title is compared with both, the nearer taken (the
            // singular when alike).
            QString name = it->name;
            int distance = editDistance(title, name);
            for (const QString& plural : pluralsOf(it->name)) {
                const int d = editDistance(title, plural);
                if (d < distance && !titles.contains(plural.toLower()) && plain(title) != plain(plural)) {
                    distance = d;
                    name = plural;
                }
            }
            if (distance < best) {
                best = distance;
                mended = name;
                tie = false;
            } else if (distance == best) {
                tie = true;
            }
        }
        if (best <= limit && !tie) {
            entity.title = mended;
            titles.insert(mended.toLower());
        }
    }
}
