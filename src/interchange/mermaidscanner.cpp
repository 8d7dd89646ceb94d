/*
 * Lexical helpers for Mermaid erDiagram text. Each takes the text and a position reference and
 * advances past what it consumes; on no match the position stays or rests where reading stopped.
 * Whitespace and %% comment skipping underlie the rest. The reader calls the name, alias, token
 * and cardinality readers in statement order. No state is shared between calls beyond the constant
 * static tables.
 */
#include "interchange/mermaidscanner.h"

#include <array>

namespace {

bool isMermaidSpace(QChar c)
{
    // Tab through carriage return, space, next line (133) and no-break space (160); other
    // non-ASCII characters go by QChar::isSpace.
    const char16_t u = c.unicode();
    if ((u >= 9 && u <= 13) || u == 32 || u == 133 || u == 160)
        return true;
    return u > 127 && c.isSpace();
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether text holds word at pos, compared without regard to case.
bool startsWithAt(const QString& text, int pos, QLatin1String word)
{
    return QStringView(text).mid(pos).startsWith(word, Qt::CaseInsensitive);
}

bool isConnectorAt(const QString& text, int pos)
{
    const QStringView rest = QStringView(text).mid(pos);
    return rest.startsWith(u"--") || rest.startsWith(u"..") || rest.startsWith(u".-") || rest.startsWith(u"-.");
}

} // namespace

void skipMermaidWhitespace(const QString& text, int& pos)
{
    const int n = text.size();
    while (pos < n && isMermaidSpace(text.at(pos)))
        ++pos;
}

// Newlines are whitespace here, so comments and blank lines across lines are all crossed. The loop
// repeats so consecutive comments are all skipped.
void skipMermaidComments(const QString& text, int& pos)
{
    const int n = text.size();
    for (;;) {
        skipMermaidWhitespace(text, pos);
        if (pos + 1 >= n || text.at(pos) != QLatin1Char('%') || text.at(pos + 1) != QLatin1Char('%'))
            return;
        // A "%%{...}%%" directive is skipped to its closing "}%%", or to the end when unclosed; a
        // plain %% comment runs to the line end.
        if (pos + 2 < n && text.at(pos + 2) == QLatin1Char('{')) {
            const int close = text.indexOf(QLatin1String("}%%"), pos);
            pos = close < 0 ? n : close + 3;
        } else {
            const int lineEnd = text.indexOf(QLatin1Char('\n'), pos);
            pos = lineEnd < 0 ? n : lineEnd;
        }
    }
}

void skipMermaidClassSuffix(const QString& text, int& pos)
{
    skipMermaidComments(text, pos);
    const int n = text.size();
    // A ":::name" class suffix ends at whitespace, a bracket, a brace, '|', ':' or "..", so a
    // cardinality or connector right after it is left for the caller.
    if (pos + 3 > n || QStringView(text).mid(pos, 3) != u":::")
        return;
    pos += 3;
    while (pos < n) {
        const QChar c = text.at(pos);
        if (isMermaidSpace(c) || c == QLatin1Char('[') || c == QLatin1Char('{') || c == QLatin1Char('|')
            || c == QLatin1Char('}') || c == QLatin1Char(':'))
            break;
        if (c == QLatin1Char('.') && pos + 1 < n && text.at(pos + 1) == QLatin1Char('.'))
            break;
        ++pos;
    }
}

QString readMermaidToken(const QString& text, int& pos)
{
    skipMermaidWhitespace(text, pos);
    const int n = text.size();
    // A backtick-quoted token may hold spaces; an unclosed one runs to the end.
    if (pos < n && text.at(pos) == QLatin1Char('`')) {
        const int close = text.indexOf(QLatin1Char('`'), pos + 1);
        const int end = close < 0 ? n : close;
        const QString token = text.mid(pos + 1, end - pos - 1);
        pos = close < 0 ? n : close + 1;
        return token;
    }
    const int start = pos;
    // A bare token also stops at a quote, so "name\"comment\"" splits before the comment.
    while (pos < n && !isMermaidSpace(text.at(pos)) && text.at(pos) != QLatin1Char('"'))
        ++pos;
    return text.mid(start, pos - start);
}

QString readMermaidName(const QString& text, int& pos, bool* quoted)
{
    skipMermaidComments(text, pos);
    const int n = text.size();
    if (quoted)
        *quoted = pos < n && text.at(pos) == QLatin1Char('"');
    if (pos >= n)
        return QString();

    // A quoted name keeps its inner text without cleaning, with a backslash taking the next
    // character literally.
    if (text.at(pos) == QLatin1Char('"')) {
        QString name;
        ++pos;
        while (pos < n && text.at(pos) != QLatin1Char('"')) {
            if (text.at(pos) == QLatin1Char('\\') && pos + 1 < n)
                ++pos;
            name.append(text.at(pos));
            ++pos;
        }
        if (pos < n)
            ++pos; // the closing quote
        return name;
    }

    // A bare name stops at whitespace, one of : ; [ ] { | } or "..". Example: "**ORDER**||--"
    // stops at '|' and is cleaned to "ORDER".
    const int start = pos;
    while (pos < n) {
        const QChar c = text.at(pos);
        if (isMermaidSpace(c))
            break;
        switch (c.unicode()) {
        case ':': case ';': case '[': case ']': case '{': case '|': case '}':
            return cleanMermaidName(text.mid(start, pos - start));
        case '.':
            if (pos + 1 < n && text.at(pos + 1) == QLatin1Char('.'))
                return cleanMermaidName(text.mid(start, pos - start));
            break;
        default:
            break;
        }
        ++pos;
    }
    return cleanMermaidName(text.mid(start, pos - start));
}

QString cleanMermaidName(const QString& name)
{
    // Longer markers come first, so "**x**" loses both asterisks in one step.
    static const std::array<QLatin1String, 5> markers = {
        QLatin1String("**"), QLatin1String("__"), QLatin1String("*"), QLatin1String("_"), QLatin1String("`")};
    QString cleaned = name.trimmed();
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (const QLatin1String& marker : markers) {
            // The length test keeps something inside. A lone "**" or "_" stays, while "__*id*__"
            // goes to "*id*" and then "id".
            if (cleaned.size() > 2 * marker.size() && cleaned.startsWith(marker) && cleaned.endsWith(marker)) {
                cleaned = cleaned.mid(marker.size(), cleaned.size() - 2 * marker.size()).trimmed();
                stripped = true;
                break;
            }
        }
    }
    return cleaned;
}

void readMermaidEntityAlias(const QString& text, int& pos, QString& alias)
{
    // Class suffixes may stand before and after the bracketed alias. An empty or absent alias
    // leaves alias unchanged.
    skipMermaidClassSuffix(text, pos);
    skipMermaidComments(text, pos);
    const int n = text.size();
    if (pos < n && text.at(pos) == QLatin1Char('[')) {
        ++pos;
        skipMermaidWhitespace(text, pos);
        QString found;
        if (pos < n && text.at(pos) == QLatin1Char('"')) {
            found = readMermaidName(text, pos);
        } else {
            while (pos < n && text.at(pos) != QLatin1Char(']')) {
                if (text.at(pos) == QLatin1Char('\\') && pos + 1 < n)
                    ++pos;
                found.append(text.at(pos));
                ++pos;
            }
            found = cleanMermaidName(found);
        }
        if (!found.isEmpty())
            alias = found;
        skipMermaidWhitespace(text, pos);
        if (pos < n && text.at(pos) == QLatin1Char(']'))
            ++pos;
    }
    skipMermaidClassSuffix(text, pos);
}

bool matchMermaidCardinalitySymbol(const QString& text, int& pos, Cardinality& cardinality)
{
    struct Symbol
    {
        char16_t first;
        char16_t second;
        Cardinality code;
    };
    // Each symbol pairs its two characters with a cardinality, covering both the left and right
    // hand forms.
    static constexpr Symbol symbols[] = {
        {u'|', u'|', CardinalityOne},
        {u'|', u'o', CardinalityZeroOrOne}, {u'o', u'|', CardinalityZeroOrOne},
        {u'}', u'|', CardinalityMany}, {u'|', u'{', CardinalityMany},
        {u'}', u'o', CardinalityZeroOrMany}, {u'o', u'{', CardinalityZeroOrMany},
    };
    skipMermaidComments(text, pos);
    const int n = text.size();
    // Fewer than two characters left cannot hold a symbol.
    if (pos + 2 > n)
        return false;
    const char16_t a = text.at(pos).unicode();
    const char16_t b = text.at(pos + 1).unicode();
    for (const Symbol& s : symbols) {
        if (a == s.first && b == s.second) {
            cardinality = s.code;
            pos += 2;
            return true;
        }
    }
    // "u" marks the parent end of a relationship; it stands right before
    // the line and reads as exactly one.
    if ((a == u'u' || a == u'U') && (b == u'.' || b == u'-' || b == u'|')) {
        cardinality = CardinalityOne;
        // Only the "u" is consumed, so the line after it is left for matchConnector.
        pos += 1;
        return true;
    }
    return false;
}

bool matchMermaidWordCardinality(const QString& text, int& pos, Cardinality& cardinality)
{
    struct Word
    {
        QLatin1String word;
        Cardinality code;
    };
    // Longer forms before the shorter ones they begin with.
    static const Word words[] = {
        {QLatin1String("one or zero"), CardinalityZeroOrOne},
        {QLatin1String("zero or one"), CardinalityZeroOrOne},
        {QLatin1String("one or more"), CardinalityMany},
        {QLatin1String("one or many"), CardinalityMany},
        {QLatin1String("zero or more"), CardinalityZeroOrMany},
        {QLatin1String("zero or many"), CardinalityZeroOrMany},
        {QLatin1String("only one"), CardinalityOne},
        {QLatin1String("many(1)"), CardinalityMany},
        {QLatin1String("many(0)"), CardinalityZeroOrMany},
        {QLatin1String("1+"), CardinalityMany},
        {QLatin1String("0+"), CardinalityZeroOrMany},
        {QLatin1String("one"), CardinalityOne},
        {QLatin1String("many"), CardinalityZeroOrMany},
    };
    skipMermaidComments(text, pos);
    const int n = text.size();
    // The boundary test keeps a word such as "one" from matching the start of "onerous". The check
    // runs on the character after "1+" too.
    for (const Word& w : words) {
        const int end = pos + w.word.size();
        if (end <= n && startsWithAt(text, pos, w.word) && (end == n || !isWordChar(text.at(end)))) {
            cardinality = w.code;
            pos = end;
            return true;
        }
    }
    // A bare "1" counts as exactly one only before the end, whitespace, ':' or a connector, as in
    // "A 1--1 B".
    if (pos < n && text.at(pos) == QLatin1Char('1')
        && (pos + 1 == n || isMermaidSpace(text.at(pos + 1)) || text.at(pos + 1) == QLatin1Char(':')
            || isConnectorAt(text, pos + 1))) {
        cardinality = CardinalityOne;
        pos += 1;
        return true;
    }
    return false;
}
