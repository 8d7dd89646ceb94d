/*
 * Turns the file limits into refusal sentences and applies them before a reader builds anything.
 * fileRefusal and readFileWithin check a path by its stat and read it without going past a byte
 * bound. countDiagram and projectExcess count a parsed object's collections, excessText picks the
 * first count over its limit, and textExcess then walks every string. documentExcess chooses the
 * project or the diagram path from the root's "type". jsonValuesExcess counts values in raw JSON
 * text before it is parsed. Every sentence has the "<what>: <why>." shape that refusalLedBy relies
 * on.
 */
#include "model/filelimits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <sys/stat.h>

namespace filelimits {

namespace {

// Every number in the sentences passes through here, so 100000 reads as "100,000" whatever the
// user's locale.
QString number(qint64 value)
{
    // Grouped by thousands, the same in every locale.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value);
}

// The array under key, without copying it when it is one.
QJsonArray arrayAt(const QJsonObject& object, QLatin1String key)
{
    // A missing key, or a value that is not an array, gives an empty array, so an absent section
    // counts as zero.
    return object.value(key).toArray();
}

} // namespace

qint64 limitOf(Measure measure)
{
    switch (measure) {
    case Measure::Entities:
        return MaxEntities;
    case Measure::RowsInEntity:
        return MaxRowsPerEntity;
    case Measure::Rows:
        return MaxRows;
    case Measure::Edges:
        return MaxEdges;
    case Measure::Annotations:
        return MaxAnnotations;
    case Measure::RoutePoints:
        return MaxRoutePoints;
    case Measure::InflatedBytes:
        return MaxInflatedBytes;
    case Measure::FileBytes:
        return MaxFileBytes;
    case Measure::NameLength:
        return MaxNameLength;
    case Measure::TextLength:
        return MaxTextLength;
    }
    // Reached only by a value outside the enum, since every Measure has a case above.
    return 0;
}

// The first six measures build a clause that is joined at the end; the other four return whole
// sentences. For example, Rows with 250000 gives "The file is too large to open: it holds 250,000
// rows; at most 200,000 are supported."
QString tooLargeText(Measure measure, qint64 found)
{
    const QString limit = number(limitOf(measure));
    const QString count = number(found);
    QString holds;
    switch (measure) {
    case Measure::Entities:
        holds = QStringLiteral("it holds %1 entities").arg(count);
        break;
    case Measure::RowsInEntity:
        holds = QStringLiteral("one of its entities holds %1 rows").arg(count);
        break;
    case Measure::Rows:
        holds = QStringLiteral("it holds %1 rows").arg(count);
        break;
    case Measure::Edges:
        holds = QStringLiteral("it holds %1 edges").arg(count);
        break;
    case Measure::Annotations:
        holds = QStringLiteral("it holds %1 text items and groups").arg(count);
        break;
    case Measure::RoutePoints:
        holds = QStringLiteral("its edges hold %1 route points").arg(count);
        break;
    case Measure::InflatedBytes:
        return QStringLiteral("The file is too large to open: a page holds %1 bytes once decompressed; "
                              "at most %2 are supported.")
            .arg(count, limit);
    case Measure::FileBytes:
        // Measured against MaxFileBytes; a reader with another bound calls fileBytesText with its
        // own limit.
        return fileBytesText(found, MaxFileBytes);
    case Measure::NameLength:
        return QStringLiteral("The file cannot be read: a name in it holds %1 characters; at most %2 are supported.")
            .arg(count, limit);
    case Measure::TextLength:
        return QStringLiteral("The file cannot be read: a text in it holds %1 characters; at most %2 are supported.")
            .arg(count, limit);
    }
    // Only RowsInEntity reaches here with a suffix, giving "...at most 100,000 are supported in
    // one entity."
    const QString perEntity = measure == Measure::RowsInEntity ? QStringLiteral(" in one entity") : QString();
    return QStringLiteral("The file is too large to open: %1; at most %2 are supported%3.")
        .arg(holds, limit, perEntity);
}

QString fileBytesText(qint64 found, qint64 limit)
{
    return QStringLiteral("The file is too large to open: it holds %1 bytes; at most %2 are supported.")
        .arg(number(found), number(limit));
}

QString refusalLedBy(const QString& lead, const QString& sentence)
{
    // The first ": " splits the sentence. For example, lead "The schema cannot be imported" with
    // "The file is too large to open: it holds 5 entities..." keeps everything from that colon on.
    // A sentence with no colon is kept whole after the lead and ": ".
    const qsizetype colon = sentence.indexOf(QLatin1String(": "));
    return colon < 0 ? lead + QLatin1String(": ") + sentence : lead + sentence.mid(colon);
}

QString fileRefusal(const QString& path, qint64 maxBytes)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    // A path that cannot be encoded or stat'ed, such as a missing one, gives no refusal, so the
    // later open fails with the reader's own message.
    if (native.isEmpty() || ::stat(native.constData(), &info) != 0)
        return QString();
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file (it is a device, a pipe or a socket); "
                              "only regular files are read and written.")
            .arg(path);
    // A negative maxBytes skips the size test; otherwise a file of exactly maxBytes passes.
    if (maxBytes >= 0 && qint64(info.st_size) > maxBytes)
        return fileBytesText(qint64(info.st_size), maxBytes);
    return QString();
}

FileBytes readFileWithin(const QString& path, qint64 maxBytes)
{
    FileBytes result;
    // Refusing first means a pipe or a device is never opened, so the read below cannot block or
    // run on without end.
    result.refusal = fileRefusal(path, maxBytes);
    if (!result.refusal.isEmpty())
        return result;
    QFile file(path);
    // An open failure leaves read false and refusal empty, which is how callers tell it from a
    // refusal.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // One byte more than the limit tells a file that grew since it was
    // looked at from one of exactly the largest size.
    result.bytes = file.read(maxBytes + 1);
    // A failed read discards any partial bytes rather than passing on a truncated file.
    if (file.error() != QFileDevice::NoError) {
        result.bytes = QByteArray();
        return result;
    }
    if (result.bytes.size() > maxBytes) {
        result.bytes = QByteArray();
        // qMax keeps the stated size above the limit even when file.size() reports less than was
        // read. With maxBytes 100, the sentence names at least 101.
        result.refusal = fileBytesText(qMax(file.size(), maxBytes + 1), maxBytes);
        return result;
    }
    // read becomes true only for a complete read within the bound.
    result.read = true;
    return result;
}

QString excessText(const Counts& counts)
{
    // The order decides which sentence wins. With 150,000 entities and 300,000 rows, the entities
    // sentence is returned.
    const std::pair<Measure, qint64> measured[] = {
        {Measure::Entities, counts.entities},       {Measure::RowsInEntity, counts.largestEntityRows},
        {Measure::Rows, counts.rows},               {Measure::Edges, counts.edges},
        {Measure::Annotations, counts.annotations}, {Measure::RoutePoints, counts.routePoints},
    };
    for (const auto& [measure, found] : measured) {
        // Strictly greater: a count exactly at its limit passes.
        if (found > limitOf(measure))
            return tooLargeText(measure, found);
    }
    return QString();
}

Counts countDiagram(const QJsonObject& diagram)
{
    Counts counts;
    const QJsonArray entities = arrayAt(diagram, QLatin1String("entities"));
    counts.entities = entities.size();
    // Beyond the entity limit the answer is known; counting on would only
    // cost time.
    if (counts.entities > MaxEntities)
        return counts;
    // An entity that is not an object, or has no "attributes" array, adds zero rows.
    for (const QJsonValue& entity : entities) {
        const qint64 rows = entity.toObject().value(QLatin1String("attributes")).toArray().size();
        counts.largestEntityRows = std::max(counts.largestEntityRows, rows);
        counts.rows += rows;
    }
    const QJsonArray edges = arrayAt(diagram, QLatin1String("edges"));
    counts.edges = edges.size();
    // As with entities, route points are skipped when there are too many edges. excessText tests
    // edges before route points, so the edges sentence is reported anyway.
    if (counts.edges <= MaxEdges) {
        for (const QJsonValue& edge : edges)
            counts.routePoints += edge.toObject().value(QLatin1String("points")).toArray().size();
    }
    // Annotations are always counted, since taking an array's size costs nothing per element.
    counts.annotations = arrayAt(diagram, QLatin1String("annotations")).size();
    return counts;
}

QString textExcess(const QJsonValue& root)
{
    static const QLatin1String nameKeys[] = {
        QLatin1String("name"),  QLatin1String("title"),    QLatin1String("type"),
        QLatin1String("label"), QLatin1String("dataType"), QLatin1String("schema"),
    };
    // The comparison is exact and case-sensitive, so "Name" is measured as text, not as a name.
    const auto isNameKey = [](const QString& key) {
        return std::find(std::begin(nameKeys), std::end(nameKeys), key) != std::end(nameKeys);
    };
    // Non-strings always pass. A 1,200-character "title" fails as a name, while a 1,200-character
    // "note" passes as text.
    const auto check = [](const QJsonValue& value, bool isName) -> QString {
        if (!value.isString())
            return QString();
        const qint64 length = value.toString().size();
        const Measure measure = isName ? Measure::NameLength : Measure::TextLength;
        return length > limitOf(measure) ? tooLargeText(measure, length) : QString();
    };
    // An explicit stack: a file may nest deeper than a call stack should go.
    std::vector<QJsonValue> pending{root};
    while (!pending.empty()) {
        // Taken from the back: a container's scalars are checked before any nested container, and
        // the last pushed child is walked first. The first sentence found is returned.
        const QJsonValue value = std::move(pending.back());
        pending.pop_back();
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const QJsonValue child = it.value();
                // Nested containers are deferred, and a scalar is checked at once under its own
                // key.
                if (child.isObject() || child.isArray()) {
                    pending.push_back(child);
                    continue;
                }
                const QString excess = check(child, isNameKey(it.key()));
                if (!excess.isEmpty())
                    return excess;
            }
        } else if (value.isArray()) {
            for (const QJsonValue& child : value.toArray()) {
                if (child.isObject() || child.isArray()) {
                    pending.push_back(child);
                    continue;
                }
                // A string directly inside an array has no key, so it is measured as text even
                // when the array sits under "name".
                const QString excess = check(child, false);
                if (!excess.isEmpty())
                    return excess;
            }
        } else {
            // Reached only when the root itself is a scalar.
            const QString excess = check(value, false);
            if (!excess.isEmpty())
                return excess;
        }
    }
    return QString();
}

QString jsonValuesExcess(const QByteArray& json)
{
    // A value is counted where it begins: after a comma, and first in a
    // container that is not empty. Strings are skipped whole.
    const char* at = json.constData();
    const char* const end = at + json.size();
    qint64 values = 0;
    bool opened = false;  // just inside a bracket or brace
    while (at < end) {
        const char c = *at++;
        // Skipping whitespace without touching opened lets "[ 1]" still count its first element.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == ',') {
            ++values;
        } else if (c == ']' || c == '}') {
            opened = false;
            continue;
        } else if (opened) {
            ++values;
        }
        // Tracing "[1,2]": "[" opens, "1" counts one, "," counts two, and "2" adds nothing. In
        // {"a":1} only the key's quote counts, so each member counts once.
        opened = c == '[' || c == '{';
        if (c == '"') {
            // To the closing quote, over escaped characters.
            while (at < end) {
                // This loops until an unescaped quote. The character just before at is always a
                // quote, so no backslash of a run lies outside the search.
                const char* quote = static_cast<const char*>(std::memchr(at, '"', size_t(end - at)));
                // An unterminated string consumes the rest of the text.
                if (!quote) {
                    at = end;
                    break;
                }
                const char* backslash = quote;
                while (backslash > at && backslash[-1] == '\\')
                    --backslash;
                at = quote + 1;
                // An even run of backslashes means the quote is real: in "a\\" the quote closes,
                // in "a\"b" the search goes on past it.
                if ((quote - backslash) % 2 == 0)
                    break;
            }
        }
        // Checked after every character, so scanning stops as soon as the count passes the limit.
        if (values > MaxJsonValues)
            return QStringLiteral("The file is too large to open: it holds over %1 values; at most %1 are supported.")
                .arg(number(MaxJsonValues));
    }
    return QString();
}

QString diagramExcess(const QJsonObject& diagram)
{
    const QString excess = excessText(countDiagram(diagram));
    // The string walk visits every value, so it runs only once all the counts have passed.
    return excess.isEmpty() ? textExcess(diagram) : excess;
}

QString projectExcess(const QJsonObject& envelope)
{
    // Each model is held to the limits separately; counts are not summed across models.
    const QJsonArray models = arrayAt(envelope.value(QLatin1String("data")).toObject(), QLatin1String("models"));
    for (const QJsonValue& modelValue : models) {
        const QJsonObject model = modelValue.toObject();
        const QJsonArray tables = arrayAt(model, QLatin1String("tables"));
        Counts counts;
        // Views count as entities, but only the tables' columns are counted as rows, and only when
        // the entity count is within its limit.
        counts.entities = tables.size() + arrayAt(model, QLatin1String("views")).size();
        if (counts.entities <= MaxEntities) {
            for (const QJsonValue& table : tables) {
                const qint64 columns = table.toObject().value(QLatin1String("columns")).toArray().size();
                counts.largestEntityRows = std::max(counts.largestEntityRows, columns);
                counts.rows += columns;
            }
        }
        // A model has no annotations or route points, so those counts stay zero.
        counts.edges = arrayAt(model, QLatin1String("relationships")).size();
        const QString excess = excessText(counts);
        if (!excess.isEmpty())
            return excess;
    }
    // Each stored diagram must pass the diagram limits on its own.
    for (const QJsonValue& diagram : arrayAt(envelope, QLatin1String("diagrams"))) {
        const QString excess = excessText(countDiagram(diagram.toObject()));
        if (!excess.isEmpty())
            return excess;
    }
    // One string walk covers the whole envelope, models and diagrams alike.
    return textExcess(envelope);
}

QString documentExcess(const QJsonObject& root)
{
    // Only the exact project type selects the project path; any other root, including one with no
    // "type", is checked as a diagram.
    if (root.value(QLatin1String("type")).toString() == QLatin1String("quill-project"))
        return projectExcess(root);
    return diagramExcess(root);
}

} // namespace filelimits
