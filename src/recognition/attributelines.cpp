#include "recognition/attributelines.h"

#include "model/diagramjson.h"
#include "recognition/glyphrecognition.h"
#include "recognition/recognizeddiagram.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QStringList& columnTypeWords()
{
    static const QStringList words = {
        QStringLiteral("int"),       QStringLiteral("integer"),      QStringLiteral("bigint"),
        QStringLiteral("smallint"),  QStringLiteral("tinyint"),      QStringLiteral("uuid"),
        QStringLiteral("guid"),      QStringLiteral("serial"),       QStringLiteral("bigserial"),
        QStringLiteral("text"),      QStringLiteral("varchar"),      QStringLiteral("nvarchar"),
        QStringLiteral("char"),      QStringLiteral("string"),       QStringLiteral("bool"),
        QStringLiteral("boolean"),   QStringLiteral("bit"),          QStringLiteral("date"),
        QStringLiteral("time"),      QStringLiteral("datetime"),     QStringLiteral("timestamp"),
        QStringLiteral("timestamptz"), QStringLiteral("numeric"),    QStringLiteral("decimal"),
        QStringLiteral("float"),     QStringLiteral("double"),       QStringLiteral("real"),
        QStringLiteral("money"),     QStringLiteral("json"),         QStringLiteral("jsonb"),
        QStringLiteral("xml"),       QStringLiteral("blob"),         QStringLiteral("bytea"),
        QStringLiteral("unknown_type"), QStringLiteral("unknown"),   QStringLiteral("undefined"),
    };
    return words;
}

// A type word, a width of up to two figures, and a size in brackets or
// parentheses whose opening one may be lost ("int4[10]", "varchar64)"):
// the word (1), the width (2), the size with its brackets (3), the opening
// one (4), the figures (5) and the closing one (7).
const QRegularExpression& typeWithSize()
{
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{3,})(\\d{0,2})(([\\[(])?(\\d+(,\\d+)?)([\\])]))?$"));
    return pattern;
}

const QList<QRegularExpression>& separatorPatterns()
{
    static const QList<QRegularExpression> patterns = {
        QRegularExpression(QStringLiteral("\\s*:\\s*")),
        QRegularExpression(QStringLiteral("\\s*\\|\\s*")),
        QRegularExpression(QStringLiteral("\\s{2,}")),
    };
    return patterns;
}

// The type word within one edit of word (two for words of six letters and
// more), the nearest first; empty when none is.
QString nearestTypeWord(const QString& word)
{
    QString best;
    int bestDistance = 3;
    for (const QString& type : columnTypeWords()) {
        const int allowed = type.size() >= 6 ? 2 : type.size() >= 4 ? 1 : 0;
        const int distance = editDistance(word, type);
        if (distance <= allowed && distance < bestDistance) {
            bestDistance = distance;
            best = type;
        }
    }
    return best;
}

} // namespace

QPair<QString, QString> splitAttributeLine(const QString& text)
{
    QString line = cleanRecognizedText(text);
    for (const QLatin1String marker : {QLatin1String("PK "), QLatin1String("FK "), QLatin1String("UK ")}) {
        if (line.startsWith(marker, Qt::CaseInsensitive))
            line = line.mid(3).trimmed();
    }
    // A key icon drawn before the name reads as a stray letter or stroke
    // ("m customer_id bigint", "e- id uuid"), set apart as a column of its
    // own when it stands off the name ("v | id | uuid"): a first word of
    // one letter, or of no letter at all, before a name and a type is no
    // name.
    static const QRegularExpression iconWord(QStringLiteral("^(?:[A-Za-z]|[^A-Za-z0-9\\s|]*[A-Za-z]?[^A-Za-z0-9\\s|]+)(?:\\s*\\|\\s*|\\s+)(?=[A-Za-z_]\\S*\\s+\\S)"));
    line.remove(iconWord);
    // Documentation tools write the type in brackets after the name:
    // "created_at [timestamp without time zone]".
    static const QRegularExpression bracketed(QStringLiteral("^([^\\[\\]]*\\S)\\s+\\[(.*\\S.*)\\]$"));
    const QRegularExpressionMatch inBrackets = bracketed.match(line);
    if (inBrackets.hasMatch()) {
        QString name = inBrackets.captured(1);
        while (!name.isEmpty() && (name.endsWith(QLatin1Char('|')) || name.back().isSpace()))
            name.chop(1);
        if (!name.isEmpty())
            return {name, inBrackets.captured(2).trimmed()};
    }
    const QList<QRegularExpression>& separators = separatorPatterns();
    for (int s = 0; s < separators.size(); ++s) {
        // Table cells come joined by bars: stray bars and colons at the ends
        // of a part belong to no name or type.
        QStringList parts;
        for (const QString& part : line.split(separators.at(s), Qt::SkipEmptyParts)) {
            int from = 0, to = int(part.size());
            while (from < to && (part.at(from).isSpace() || part.at(from) == QLatin1Char('|') || part.at(from) == QLatin1Char(':')))
                ++from;
            while (to > from && (part.at(to - 1).isSpace() || part.at(to - 1) == QLatin1Char('|') || part.at(to - 1) == QLatin1Char(':')))
                --to;
            if (to > from)
                parts.append(part.mid(from, to - from));
        }
        if (parts.size() < 2)
            continue;
        // Ruled tables may put the type in the first column: type | name | keys.
        if (s == 1 && isColumnTypeWord(parts.at(0)) && !isColumnTypeWord(parts.at(1)))
            return {parts.at(1).trimmed(), parts.at(0).trimmed()};
        return {parts.first().trimmed(), parts.mid(1).join(QLatin1Char(' ')).trimmed()};
    }
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A word with its size in brackets is a type, known or not: "int4[10]",
    // "mpaa_rating[2147483647]", "numeric[5,2]".
    static const QRegularExpression sized(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\[\\d+(,\\d+)?\\]$"));
    if (words.size() >= 2 && (isColumnTypeWord(words.last()) || sized.match(words.last()).hasMatch()))
        return {words.mid(0, words.size() - 1).join(QLatin1Char(' ')), words.last()};
    // Some tools write the type first: type name [keys] [comment].
    if (words.size() >= 2 && isColumnTypeWord(words.first()) && !isColumnTypeWord(words.at(1)))
        return {words.at(1), words.first()};
    return {line, QString()};
}

QString withoutTableKind(const QString& title)
{
    static const QRegularExpression kind(QStringLiteral("\\s*\\|?\\s*\\[[A-Za-z][A-Za-z ]*\\]$"));
    QString bare = QString(title).remove(kind).trimmed();
    // A last cell without two letters or digits side by side is a mark
    // beside the name (a connector's foot, a line drawn over the band),
    // not a part of it.
    static const QRegularExpression stray(QStringLiteral("\\s*\\|\\s*[^|]*$"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]{2}"));
    const QRegularExpressionMatch last = stray.match(bare);
    if (last.hasMatch() && last.capturedStart() > 0 && !word.match(last.captured()).hasMatch())
        bare.truncate(last.capturedStart());
    // So is a first cell (a rounded corner's stroke read as a bar).
    static const QRegularExpression strayFirst(QStringLiteral("^[^|]*\\|\\s*"));
    const QRegularExpressionMatch first = strayFirst.match(bare);
    if (first.hasMatch() && first.capturedEnd() < bare.size() && !word.match(first.captured()).hasMatch())
        bare.remove(0, first.capturedEnd());
    return bare.isEmpty() ? title : bare;
}

bool isRowCountFooter(const QString& row)
{
    static const QRegularExpression footer(QStringLiteral(
        "^(<\\s*\\d[\\d,.]*)?\\s*(\\d[\\d,. ]*\\s*rows?)?\\s*(\\d[\\d,.]*\\s*>)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString bare = cleanRecognizedText(QString(row).replace(QLatin1Char('|'), QLatin1Char(' ')));
    if (bare.isEmpty())
        return false;
    const QRegularExpressionMatch match = footer.match(bare);
    if (match.hasMatch() && (match.capturedLength(1) > 0 || match.capturedLength(2) > 0 || match.capturedLength(3) > 0))
        return true;
    // Read from a picture: the angle brackets are no letters of the
    // templates, and digits and the o of "rows" may be misread, or its r
    // and o run together into an m; a count of rows between short marks is
    // still the footer.
    static const QRegularExpression readCount(QStringLiteral(
        "^[^A-Za-z]{0,6}[A-Za-z]?[^A-Za-z]*\\b[\\dZOoSlU][\\dZOoSlU,.]*\\s*(r[a-z]?|m)w[sS9]?\\b[^A-Za-z]*[A-Za-z]?[^A-Za-z]{0,6}$"));
    return readCount.match(bare).hasMatch();
}

bool isColumnTypeWord(const QString& token)
{
    const QString t = token.trimmed().toLower();
    for (const QString& word : columnTypeWords()) {
        // A type word begins a name joined by an underscore ("date_created",
        // "json_order") too.
        if (t == word || t.startsWith(word + QLatin1Char('('))
            || (word.size() > 2 && t.startsWith(word) && t.at(word.size()) != QLatin1Char('_')))
            return true;
    }
    return false;
}

bool isKnownTypeWord(const QString& token)
{
    const QRegularExpressionMatch match = typeWithSize().match(token.toLower());
    return match.hasMatch() && columnTypeWords().contains(match.captured(1))
        && (match.captured(3).isEmpty() || !match.captured(4).isEmpty());
}

bool isKeyMarkerWord(const QString& word)
{
    return word.compare(QLatin1String("PK"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("FK"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("UK"), Qt::CaseInsensitive) == 0;
}

QString settleIdName(QString name)
{
    // The i read as an l, a j (its dot run into the stem) or doubled, the d
    // as a J.
    const QString lower = name.toLower();
    for (const char* read : {"ld", "jd", "iid", "ij"}) {
        const QLatin1String key(read);
        if (lower == key)
            return QStringLiteral("id");
        if (lower.endsWith(QLatin1Char('_') + key) && lower.size() > int(key.size()) + 1)
            return name.left(name.size() - int(key.size())) + QLatin1String("id");
    }
    if (lower.startsWith(QLatin1String("ld_")))
        name.replace(0, 2, QStringLiteral("id"));
    return name;
}

bool isIdColumnName(const QString& name)
{
    const QString t = name.trimmed().toLower();
    return t == QLatin1String("id") || t.startsWith(QLatin1String("id_")) || t.endsWith(QLatin1String("_id"));
}

QString sanitizeIdentifier(QString text)
{
    text = text.toLower();
    QString out;
    out.reserve(text.size());
    for (const QChar c : qAsConst(text)) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || (u > 127 && c.isLetterOrNumber()))
            out.append(c);
    }
    return out;
}

QString nameStem(QString text)
{
    QString t = sanitizeIdentifier(std::move(text));
    if (t.endsWith(QLatin1String("id")) && t.size() > 2)
        t.chop(2);
    if (t.endsWith(QLatin1Char('s')) && t.size() > 4)
        t.chop(1);
    return t;
}

double nameOverlapScore(const QString& a, const QString& b)
{
    // Equal names overlap over their whole length.
    if (a == b)
        return a.size();
    return foreignKeyNameScore(a, b, 0);
}

double foreignKeyMatchScore(const QString& attributeName, const QString& entityTitle,
                            const QList<QPair<QString, QString>>& keyAttributes)
{
    // Stems of one or two letters say nothing.
    constexpr int MinStemLength = 3;
    const QString a = nameStem(attributeName);
    double score = foreignKeyNameScore(a, nameStem(entityTitle), MinStemLength);
    for (const auto& key : keyAttributes)
        score = std::max(score, foreignKeyNameScore(a, nameStem(key.first), MinStemLength));
    const QString sanitized = sanitizeIdentifier(attributeName);
    if (sanitized.endsWith(QLatin1String("id")) && sanitized.size() > 2)
        score += 2;
    return score;
}

double bestForeignKeyScore(const RecognizedEntity& a, const RecognizedEntity& b)
{
    double best = 0;
    for (const RecognizedAttribute& attribute : a.attributes)
        best = std::max(best, foreignKeyMatchScore(attribute.name, b.title, {}));
    return best;
}

bool looksLikeLetterNoise(const QString& text)
{
    QSet<QChar> distinct;
    int letters = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool letter = (u < 128) ? ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) : c.isLetter();
        if (!letter)
            continue;
        ++letters;
        distinct.insert(c.toLower());
    }
    return letters >= 4 && distinct.size() < 2;
}

int editDistance(const QString& a, const QString& b)
{
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[static_cast<size_t>(j)] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<size_t>(j)];
            row[static_cast<size_t>(j)] = std::min({above + 1, row[static_cast<size_t>(j) - 1] + 1,
                                                    diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[static_cast<size_t>(b.size())];
}

QString nearestColumnTypeWord(const QString& token)
{
    if (token.isEmpty())
        return token;
    // A letter broken in two reads as a colon and a letter near the end of
    // the word ("timestampi:z"); a colon before a type ("id:int") is read
    // as written.
    static const QRegularExpression brokenEnd(QStringLiteral("^([A-Za-z]{3,}):([A-Za-z]{1,2})$"));
    const QRegularExpressionMatch broken = brokenEnd.match(token);
    if (broken.hasMatch()) {
        const QString joined = nearestTypeWord((broken.captured(1) + broken.captured(2)).toLower());
        if (!joined.isEmpty())
            return joined;
    }
    if (isColumnTypeWord(token))
        return token;
    // The word itself, then what follows it: a size in parentheses or a
    // width in digits ("varchar(40)", "int4").
    int end = 0;
    while (end < token.size() && token.at(end).isLetter())
        ++end;
    const QString base = token.left(end).toLower();
    // A size whose opening parenthesis was read as part of the letter
    // before it ("varchad64)").
    static const QRegularExpression openLost(QStringLiteral("^\\d+(,\\d+)?\\)$"));
    QString rest = token.mid(end);
    if (openLost.match(rest).hasMatch())
        rest.prepend(QLatin1Char('('));
    // What follows is a width or a size, else the letters stop at a figure
    // standing for letters ("bigii1t").
    static const QRegularExpression widthOrSize(QStringLiteral("^\\d{0,2}([\\[(].*)?$"));
    const QString best =
        base.size() >= 3 && widthOrSize.match(rest).hasMatch() ? nearestTypeWord(base) : QString();
    if (!best.isEmpty())
        return best + rest;
    // Letters run together or broken apart at small sizes: an f with an i
    // or l drawn as one glyph, or a t with an i, read as an 8, a u as "ti",
    // an m as "rn" or "nr", "nt" as an m, a d as "tl", an n as a stem and a
    // one, "r(" as a d. Where undoing one of them gives a type word, alone
    // or with a width or size, that is the type.
    static constexpr LetterMisreading confusions[] = {{"8", "fl"}, {"8", "fi"}, {"8", "ti"}, {"ti", "u"}, {"rn", "m"},
                                               {"nr", "m"}, {"m", "nt"}, {"tl", "d"}, {"rr1", "n"}, {"ii1", "n"},
                                               {"r1", "n"}, {"i1", "n"}, {"l1", "n"}, {"d", "r("}, {"rr1", "in"}, {"6", "fl"}};
    const QString word = token.toLower();
    for (const LetterMisreading& confusion : confusions) {
        const QLatin1String read(confusion.read);
        for (int at = word.indexOf(read); at >= 0; at = word.indexOf(read, at + 1)) {
            const QString candidate = QString(word).replace(at, int(read.size()), QLatin1String(confusion.meant));
            const QRegularExpressionMatch match = typeWithSize().match(candidate);
            if (!match.hasMatch() || !columnTypeWords().contains(match.captured(1)))
                continue;
            if (match.captured(3).isEmpty())
                return candidate;
            const QString close = match.captured(7);
            const QString open = match.captured(4).isEmpty()
                                     ? QString(close == QLatin1String("]") ? QLatin1Char('[') : QLatin1Char('('))
                                     : match.captured(4);
            return match.captured(1) + match.captured(2) + open + match.captured(5) + close;
        }
    }
    // A figure standing for letters is no part of a word: undone, the word
    // may still be a letter off its type ("8oal" for float).
    for (const LetterMisreading& confusion : confusions) {
        const QLatin1String read(confusion.read);
        const int at = word.indexOf(read);
        if (at < 0 || std::none_of(read.begin(), read.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const QString candidate = QString(word).replace(at, int(read.size()), QLatin1String(confusion.meant));
        if (std::all_of(candidate.begin(), candidate.end(), [](QChar c) { return c.isLetter(); })) {
            const QString nearest = nearestTypeWord(candidate);
            if (!nearest.isEmpty())
                return nearest;
        }
    }
    return token;
}

QString splitGluedColumnType(const QString& word)
{
    // The longest type word that the end of the word starts with, followed
    // by nothing, a width of up to two figures or a size in parentheses.
    static const QRegularExpression tail(QStringLiteral("^([a-z]+)([0-9]{0,2}|\\([0-9,]*\\))$"));
    for (int at = 2; at + 3 <= word.size(); ++at) {
        const QRegularExpressionMatch match = tail.match(word.mid(at));
        if (match.hasMatch() && columnTypeWords().contains(match.captured(1))
            && word.at(at - 1) != QLatin1Char('_'))
            return word.left(at) + QLatin1Char(' ') + word.mid(at);
    }
    return QString();
}

QString settleRecognizedRow(const QString& row)
{
    QString text = cleanRecognizedText(row);
    // The comma between the figures of a size ("decimal(12,2)") is often
    // too small to be read: figures in parentheses parted by a space.
    static const QRegularExpression sizeGap(QStringLiteral("(\\(\\d+) (\\d+\\))"));
    text.replace(sizeGap, QStringLiteral("\\1,\\2"));
    // Nor is there a space just inside brackets ("serial[ 10]"), and an
    // opening bracket between a type and its size may read as an i or l
    // ("int4i10]").
    static const QRegularExpression bracketSpace(QStringLiteral("([\\[(]) +(?=\\d)"));
    text.replace(bracketSpace, QStringLiteral("\\1"));
    static const QRegularExpression bracketAsLetter(QStringLiteral("\\b([A-Za-z]{3,})(\\d?)[il](\\d+(,\\d+)?\\])"));
    const QRegularExpressionMatch asLetter = bracketAsLetter.match(text);
    if (asLetter.hasMatch() && columnTypeWords().contains(asLetter.captured(1).toLower()))
        text.replace(asLetter.capturedStart(), asLetter.capturedLength(),
                     asLetter.captured(1) + asLetter.captured(2) + QLatin1Char('[') + asLetter.captured(3));
    // Figures of a size read as the letters they resemble at small sizes
    // ("[Z9,6]", "numeric[5,Z]"), and the width of an int or float type
    // ("intZ[5]").
    static const QRegularExpression sizeOfLetters(QStringLiteral("[\\[(]([\\dZOSl]*\\d[\\dZOSl]*(,[\\dZOSl]+)?|[\\dZOSl]+,\\d+)[\\])]"));
    static const QRegularExpression widthAsLetter(QStringLiteral("\\b(int|float)([ZB])(?=[\\[(]|$|\\s)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    const auto asFigures = [](QString figures) {
        figures.replace(QLatin1Char('Z'), QLatin1Char('2')).replace(QLatin1Char('O'), QLatin1Char('0'));
        figures.replace(QLatin1Char('S'), QLatin1Char('5')).replace(QLatin1Char('l'), QLatin1Char('1'));
        figures.replace(QLatin1Char('B'), QLatin1Char('8'));
        return figures;
    };
    for (QRegularExpressionMatchIterator it = sizeOfLetters.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text.replace(match.capturedStart(1), match.capturedLength(1), asFigures(match.captured(1)));
    }
    for (QRegularExpressionMatchIterator it = widthAsLetter.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text.replace(match.capturedStart(2), 1, asFigures(match.captured(2)));
    }
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Column gaps ("|") at either end or after a key marker part nothing.
    const auto isGap = [](const QString& word) { return word == QLatin1String("|"); };
    int first = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (isGap(words.at(i)) && (i == first || isKeyMarkerWord(words.at(i - 1)) || isGap(words.at(i - 1)))) {
            words.removeAt(i--);
            continue;
        }
        if (i == first && isKeyMarkerWord(words.at(i)))
            ++first;
    }
    while (!words.isEmpty() && isGap(words.last()))
        words.removeLast();
    if (words.isEmpty())
        return QString();
    // Tables that write the type first ("bigint | customer_id"): a first
    // word near a type word, where the last word is none, is that type.
    const auto isTypeWord = [](const QString& word) { return isColumnTypeWord(word) && !word.contains(QLatin1Char('|')); };
    if (words.size() >= first + 2 && words.at(first).size() >= 4 && !words.at(first).contains(QLatin1Char('_'))
        && !words.last().startsWith(QLatin1Char('[')) && !isTypeWord(words.at(first))
        && !isTypeWord(nearestColumnTypeWord(words.last())) && isTypeWord(nearestColumnTypeWord(words.at(first)))) {
        words[first] = nearestColumnTypeWord(words.at(first));
        const int name = isGap(words.at(first + 1)) && words.size() >= first + 3 ? first + 2 : first + 1;
        words[name] = settleIdName(words.at(name));
        return words.join(QLatin1Char(' '));
    }
    // The name, also behind a key icon read as marks ("c-,- loan_jd"). In
    // a name written in small letters and underscores, a capital drawn as
    // its small letter at a larger size is that small letter
    // ("region_inVoice_id").
    static const QRegularExpression snakeWithLookalikes(QStringLiteral("^[a-z][a-z0-9_COSVWXZ]*_[a-z0-9_COSVWXZ]*$"));
    for (int i = first; i < words.size(); ++i) {
        if (i == first || (i + 1 < words.size() && words.at(i).contains(QLatin1Char('_'))))
            words[i] = settleIdName(words.at(i));
        if (snakeWithLookalikes.match(words.at(i)).hasMatch())
            words[i] = words.at(i).toLower();
    }
    // The last word, or the one word a type in brackets holds.
    QString& last = words.last();
    if (words.size() >= 2 && last.size() > 2 && last.startsWith(QLatin1Char('[')) && last.endsWith(QLatin1Char(']')))
        last = QLatin1Char('[') + nearestColumnTypeWord(last.mid(1, last.size() - 2)) + QLatin1Char(']');
    else if (words.size() >= 2)
        last = nearestColumnTypeWord(last);
    return words.join(QLatin1Char(' '));
}

