/*
 * Reads the diagram editor's cells (style strings, HTML labels, parent links) and turns them into
 * what the importer needs: shape flags, plain or emphasised label text, row texts, attribute
 * name/type/key flags and arrow cardinalities. DrawioCellIndex is built once over the cell list;
 * row detection and child-text collection look up ids and non-edge children through it, while the
 * overloads taking a bare list either scan it per call or build a temporary index each time. Label
 * text flows from htmlToPlainText through drawioCellPlainText and drawioRowText into parseRowText
 * or parseDrawioNameCell, which strip key markers via dropDrawioKeyMarkers. drawioStyledLines
 * instead keeps per-character emphasis so drawioWordEmphasis can ask whether a word was bold,
 * italic or underlined.
 */
#include "interchange/drawiostyle.h"

#include "details/datatypes.h"
#include "details/dialects.h"
#include "model/diagramjson.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Builds two lookups over the list: id to position, and parent id to the positions of its non-edge
// cells in list order; positions refer to the cells member, so both stay valid only while it is
// unchanged.
DrawioCellIndex::DrawioCellIndex(const QList<DrawioCell>& cellList)
    : cells(cellList)
{
    // Capacities are estimates only; they change no result.
    byId.reserve(cells.size());
    children.reserve(cells.size() / 2);
    for (int i = 0; i < cells.size(); ++i) {
        const DrawioCell& cell = cells.at(i);
        // For a repeated id the later insert decides which cell find returns.
        byId.insert(cell.id, i);
        // Edges never count as children, so hasChildren and the child walk see vertices only; a
        // cell with an empty parent is filed under the empty key.
        if (!cell.edge)
            children[cell.parent].append(i);
    }
}

// The returned pointer points into cells and lives as long as this index and its list.
const DrawioCell* DrawioCellIndex::find(const QString& id) const
{
    const auto it = byId.constFind(id);
    return it == byId.constEnd() ? nullptr : &cells.at(it.value());
}

// True when at least one non-edge cell names id as its parent.
bool DrawioCellIndex::hasChildren(const QString& id) const
{
    return children.contains(id);
}

// Splits the style on ';' and each part on its first '=', so "a=b=c" gives "b=c" for key "a"; keys
// are trimmed and compared with case. Parts without '=' or starting with it are skipped. The loop
// does not stop at a match, so the last occurrence wins: "shape=table;shape=ellipse" gives
// "ellipse" for "shape".
QString drawioStyleValue(const QString& style, const QString& key)
{
    QStringView value;
    bool found = false;
    const QStringView all(style);
    // A trailing ';' leaves start equal to the size and the loop ends without an empty part.
    for (qsizetype start = 0; start < all.size();) {
        qsizetype end = all.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = all.size();
        const QStringView part = all.mid(start, end - start);
        start = end + 1;
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        if (part.left(eq).trimmed() == key) {
            value = part.mid(eq + 1).trimmed();
            found = true;
        }
    }
    return found ? value.toString() : QString();
}

namespace {

// Non-ASCII characters map to '\0', which no needle starts with, so they can never begin a match.
char asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char(c - u'A' + 'a') : c < 128 ? char(c) : '\0';
}

// Which of the lower-case ASCII needles occur in text, compared without
// regard to ASCII case; bit i stands for needles[i]. One pass over the text,
// without a lower-cased copy: every cell's style goes through here.
template<size_t N>
unsigned containedNeedles(QStringView text, const char* const (&needles)[N])
{
    // One bit per needle, so N must stay below the bit width of unsigned.
    unsigned found = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char first = asciiLower(text[i].unicode());
        if (!first)
            continue;
        for (size_t k = 0; k < N; ++k) {
            // A needle already found is not tested again, and only needles sharing the first
            // letter go on to the inner compare.
            if ((found >> k) & 1u || needles[k][0] != first)
                continue;
            const char* needle = needles[k] + 1;
            qsizetype j = i + 1;
            // The compare stops at the end of text, so a needle running past it is not found.
            while (*needle && j < n && asciiLower(text[j].unicode()) == *needle) {
                ++needle;
                ++j;
            }
            // Reaching the needle's terminator means every letter matched:
            // "ChildLayout=TableLayout;" sets bit 0 for "childlayout=tablelayout".
            if (!*needle)
                found |= 1u << k;
        }
    }
    return found;
}

} // namespace

// Combines two tests: the lower-cased shape value compared exactly or by substring, and one
// case-blind search for the needles across the whole style. For
// "swimlane;childLayout=stackLayout;" there is no shape key, but needle 1 is found, so table is
// set; "shape=tableRow" sets row through both "tablerow" and needle 3.
DrawioShapeFlags drawioShapeFlags(const QString& style)
{
    DrawioShapeFlags flags;
    // Lower-cased once so every comparison below can use lower-case literals.
    const QString shape = drawioStyleValue(style, QStringLiteral("shape")).toLower();
    // has(k) refers to these by position; reordering the list means changing the has calls below.
    static const char* const needles[] = {"childlayout=tablelayout", "childlayout=stacklayout", "mxgraph.er.table",
                                          "shape=tablerow", "shape=listitem", "edgelabel", "text;"};
    const unsigned found = containedNeedles(style, needles);
    const auto has = [&](int k) { return (found >> k) & 1u; };

    static const char* const tableShapes[] = {"table", "list", "mxgraph.er.table", "mxgraph.er.entity",
                                              "mxgraph.er.entity2", "swimlane"};
    flags.table = std::any_of(std::begin(tableShapes), std::end(tableShapes),
                              [&](const char* name) { return shape == QLatin1String(name); })
                  || has(0) || has(1) || has(2);
    flags.row = shape == QLatin1String("tablerow") || shape == QLatin1String("listitem") || has(3) || has(4);
    flags.partialRectangle = shape == QLatin1String("partialrectangle");
    flags.relationship = shape.contains(QLatin1String("rhombus")) || shape.contains(QLatin1String("mxgraph.er.association"))
                         || shape.contains(QLatin1String("mxgraph.er.relationship"));
    // A label cell is recognised by needle alone, anywhere in the style.
    flags.edgeLabel = has(5) || has(6);
    // The editor's basic shapes name themselves by a bare first word.
    const QStringView first = QStringView(style).left(style.indexOf(QLatin1Char(';'))).trimmed();
    // A first word holding '=' is a key, not a bare shape name; a style without ';' is taken as
    // one word in full.
    const bool bare = !first.contains(QLatin1Char('='));
    flags.ellipse = shape.contains(QLatin1String("ellipse"))
                    || (bare && first.compare(QLatin1String("ellipse"), Qt::CaseInsensitive) == 0);
    // Every relationship shape is also drawn as a diamond.
    flags.diamond = flags.relationship || (bare && first.compare(QLatin1String("rhombus"), Qt::CaseInsensitive) == 0);
    return flags;
}

// Each wrapper computes all flags; a caller needing several saves work by calling drawioShapeFlags
// once.
bool isDrawioTableShape(const QString& style)
{
    return drawioShapeFlags(style).table;
}

bool isDrawioRowShape(const QString& style)
{
    return drawioShapeFlags(style).row;
}

bool isDrawioPartialRectangle(const QString& style)
{
    return drawioShapeFlags(style).partialRectangle;
}

bool isDrawioRelationshipShape(const QString& style)
{
    return drawioShapeFlags(style).relationship;
}

bool isDrawioEdgeLabel(const QString& style)
{
    return drawioShapeFlags(style).edgeLabel;
}

// A row is a row shape, or a partial rectangle that has non-edge children; the index answers the
// second test with one lookup.
bool isDrawioRowCell(const DrawioCell& cell, const DrawioCellIndex& index)
{
    if (isDrawioRowShape(cell.style))
        return true;
    return isDrawioPartialRectangle(cell.style) && index.hasChildren(cell.id);
}

// Gives the same answer as the indexed overload but scans the whole list each call, so checking
// every cell this way costs time quadratic in the cell count.
bool isDrawioRowCell(const DrawioCell& cell, const QList<DrawioCell>& cells)
{
    if (isDrawioRowShape(cell.style))
        return true;
    if (!isDrawioPartialRectangle(cell.style))
        return false;
    return std::any_of(cells.begin(), cells.end(),
                       [&](const DrawioCell& other) { return !other.edge && other.parent == cell.id; });
}

namespace {

// Length of the tag at pos that ends a block (</p>, </div>, </tr>, </li>,
// </h1> .. </h6>) or breaks a line (<br>, <hr>, with blanks and a slash
// allowed before the '>'); 0 when there is none.
qsizetype lineBreakTagLength(QStringView s, qsizetype pos)
{
    // Past the end this yields a null QChar, so the tests below fail near the end instead of
    // reading out of range.
    const auto at = [&](qsizetype i) { return i < s.size() ? s.at(i).toLower() : QChar(); };
    if (at(pos + 1) == QLatin1Char('/')) {
        static const char* const blocks[] = {"p", "div", "tr", "li", "h1", "h2", "h3", "h4", "h5", "h6"};
        for (const char* name : blocks) {
            const qsizetype n = qsizetype(qstrlen(name));
            // For "</P>" at pos: n is 1, "P" matches case-blind and pos+3 holds '>', so the length
            // is 4. A blank before the '>' is not accepted for these.
            if (s.mid(pos + 2, n).compare(QLatin1String(name), Qt::CaseInsensitive) == 0
                && at(pos + 2 + n) == QLatin1Char('>'))
                return n + 3;
        }
        return 0;
    }
    const QChar first = at(pos + 1);
    // Only "<br" or "<hr" (any case) go on; "<bro>" fails later because 'o' is not '>'.
    if ((first != QLatin1Char('b') && first != QLatin1Char('h')) || at(pos + 2) != QLatin1Char('r'))
        return 0;
    qsizetype i = pos + 3;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    if (at(i) == QLatin1Char('/'))
        ++i;
    // For "<br />": blanks are skipped to the '/', then '>' follows, giving length 6.
    return at(i) == QLatin1Char('>') ? i + 1 - pos : 0;
}

// The character an entity reference at pos stands for, and its length;
// length 0 when pos starts no known reference.
std::pair<char32_t, qsizetype> entityAt(QStringView s, qsizetype pos)
{
    // Named references are matched with case; &nbsp; yields a plain space directly.
    static const struct { const char* text; char32_t ch; } named[] = {
        {"&nbsp;", U' '}, {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}, {"&apos;", U'\''},
    };
    for (const auto& entity : named) {
        if (s.mid(pos).startsWith(QLatin1String(entity.text)))
            return {entity.ch, qsizetype(qstrlen(entity.text))};
    }
    if (pos + 1 >= s.size() || s.at(pos + 1) != QLatin1Char('#'))
        return {0, 0};
    // Numeric references: &#10; and &#xa; (any case), and every other code
    // point written that way.
    qsizetype i = pos + 2;
    char32_t base = 10;
    if (i < s.size() && (s.at(i) == QLatin1Char('x') || s.at(i) == QLatin1Char('X'))) {
        base = 16;
        ++i;
    }
    const qsizetype digitsStart = i;
    char32_t code = 0;
    // At most 8 digits are read, which cannot overflow char32_t; with a ninth digit the loop stops
    // on a digit rather than ';', and the reference is refused.
    for (; i < s.size() && i - digitsStart < 8; ++i) {
        const char16_t u = s.at(i).unicode();
        char32_t digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = 10 + (u - u'a');
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = 10 + (u - u'A');
        else
            break;
        // "&#10;" gives 10 with length 5, "&#x41;" gives 0x41 with length 6.
        code = code * base + digit;
    }
    // No digits ("&#;") or no closing ';' means no reference; the caller then keeps the '&' as
    // text.
    if (i == digitsStart || i >= s.size() || s.at(i) != QLatin1Char(';'))
        return {0, 0};
    // Only characters a document may hold: no control characters other than
    // tab, line feed and carriage return, no surrogate halves.
    const bool control = code < 0x20 && code != U'\t' && code != U'\n' && code != U'\r';
    // A refused reference, including "&#0;", stays in the text literally, so code 0 never comes
    // back with a length.
    if (control || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
        return {0, 0};
    return {code, i + 1 - pos};
}

// Whether the line break just before pos is the last thing in its block (a
// block end or the end of the text follows, blanks aside): a browser draws
// no line for it ("<td>FK1<br></td>").
bool breakEndsBlock(QStringView s, qsizetype pos)
{
    while (pos < s.size() && s.at(pos).isSpace())
        ++pos;
    if (pos >= s.size())
        return true;
    // Text or an opening tag after the break means the break draws a line.
    if (s.at(pos) != QLatin1Char('<') || pos + 1 >= s.size() || s.at(pos + 1) != QLatin1Char('/'))
        return false;
    qsizetype end = pos + 2;
    // The name is read up to its first non-alphanumeric character, so "</td >" still names "td".
    while (end < s.size() && s.at(end).isLetterOrNumber())
        ++end;
    static const char* const blocks[] = {"td", "th", "tr", "p", "div", "li", "h1", "h2", "h3", "h4", "h5", "h6"};
    const QStringView name = s.mid(pos + 2, end - pos - 2);
    return std::any_of(std::begin(blocks), std::end(blocks), [&](const char* block) {
        return name.compare(QLatin1String(block), Qt::CaseInsensitive) == 0;
    });
}

// The length of a line-breaking tag at pos that draws a line; 0 for none,
// and for a <br> that ends its block.
qsizetype drawnBreakLength(QStringView s, qsizetype pos)
{
    // Callers skip abs(n) characters and start a line only for a positive n; a negative length
    // means the tag is dropped without a line.
    const qsizetype n = lineBreakTagLength(s, pos);
    const bool br = n > 0 && s.at(pos + 1).toLower() == QLatin1Char('b');
    // Only <br> can be swallowed: "FK1<br></td>" gives -4 at the <br>, while a </p> always gives a
    // positive length.
    return br && breakEndsBlock(s, pos + n) ? -n : n;
}

} // namespace

QString htmlToPlainText(const QString& html)
{
    // Line-breaking tags first, then every other tag, then the entities:
    // each a single pass, so that an escaped reference (&amp;lt;) comes out
    // as the text it stands for (&lt;), not decoded twice.
    QString broken;
    broken.reserve(html.size());
    const QStringView in(html);
    for (qsizetype i = 0; i < in.size();) {
        if (in.at(i) == QLatin1Char('<')) {
            // Any non-zero length, drawn or not, consumes the tag here.
            if (const qsizetype n = drawnBreakLength(in, i)) {
                if (n > 0)
                    broken.append(QLatin1Char('\n'));
                i += std::abs(n);
                continue;
            }
            // The cells of an HTML table row stay apart: "PK" and "id" in
            // two cells read as "PK id", not "PKid".
            const QStringView tag = in.mid(i, 5);
            if (tag.compare(QLatin1String("</td>"), Qt::CaseInsensitive) == 0
                || tag.compare(QLatin1String("</th>"), Qt::CaseInsensitive) == 0) {
                broken.append(QLatin1Char(' '));
                i += 5;
                continue;
            }
        }
        broken.append(in.at(i));
        ++i;
    }

    QString untagged;
    untagged.reserve(broken.size());
    for (qsizetype i = 0; i < broken.size();) {
        if (broken.at(i) == QLatin1Char('<')) {
            // Any '<' with a later '>' counts as a tag in this pass.
            const qsizetype close = broken.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0) {
                // No tag can close any more: the rest is text.
                untagged.append(QStringView(broken).mid(i));
                break;
            }
            // An empty "<>" is kept as text: the '<' is appended here and the '>' on the next
            // step.
            if (close > i + 1) {
                i = close + 1;
                continue;
            }
        }
        untagged.append(broken.at(i));
        ++i;
    }

    QString text;
    text.reserve(untagged.size());
    // Entities run last, so "&lt;b&gt;" comes out as the text "<b>" and is not stripped as a tag.
    for (qsizetype i = 0; i < untagged.size();) {
        const QChar c = untagged.at(i);
        if (c == QLatin1Char('&')) {
            const auto [code, length] = entityAt(untagged, i);
            if (length > 0) {
                // A non-breaking space, written as a reference or as the raw character below,
                // becomes an ordinary space so later simplification treats it as a blank.
                const char32_t ch = code == 0x00A0 ? U' ' : code;
                text.append(QString::fromUcs4(&ch, 1));
                i += length;
                continue;
            }
        }
        text.append(c == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : c);
        ++i;
    }
    // Trimming removes leading and trailing line feeds too.
    return text.trimmed();
}

namespace {

// The emphasis an opening tag adds, from its name and its inline style.
char emphasisOfTag(QStringView tag, QStringView name)
{
    // Bits: 1 bold, 2 italic, 4 underline; the tag name and any inline style add to the same mask.
    char emphasis = 0;
    const auto is = [&](const char* candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("b") || is("strong"))
        emphasis |= 1;
    if (is("i") || is("em"))
        emphasis |= 2;
    if (is("u") || is("ins"))
        emphasis |= 4;
    // The search covers the whole tag text case-blind, and the CSS used runs from there to the end
    // of the tag.
    const qsizetype style = tag.indexOf(QLatin1String("style"), 0, Qt::CaseInsensitive);
    if (style < 0)
        return emphasis;
    QString css = tag.mid(style).toString().toLower();
    // Removing spaces lets "font-weight: bold" match "font-weight:bold".
    css.remove(QLatin1Char(' '));
    for (const char* bold : {"font-weight:bold", "font-weight:700", "font-weight:800", "font-weight:900"}) {
        if (css.contains(QLatin1String(bold)))
            emphasis |= 1;
    }
    if (css.contains(QLatin1String("font-style:italic")))
        emphasis |= 2;
    const qsizetype decoration = css.indexOf(QLatin1String("text-decoration"));
    if (decoration >= 0) {
        // Only the value up to the next ';' is read: "text-decoration: underline" sets bit 4, but
        // "text-decoration:none;...underline" in a later property does not.
        const QString value = css.mid(decoration).section(QLatin1Char(';'), 0, 0);
        if (value.contains(QLatin1String("underline")))
            emphasis |= 4;
    }
    return emphasis;
}

// These never get a closing tag, so they must not be pushed as open elements; "<br class=x>" is no
// line break, and without this test it would stay open.
bool isVoidTag(QStringView name)
{
    static const char* const voids[] = {"br", "hr", "img", "input", "meta", "link", "wbr", "col", "area", "source"};
    return std::any_of(std::begin(voids), std::end(voids), [&](const char* tag) {
        return name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
    });
}

// The name of the tag whose text (after '<' or "</") starts at pos.
QStringView tagNameAt(QStringView s, qsizetype pos)
{
    // Empty when the first character is not a letter or digit.
    qsizetype end = pos;
    while (end < s.size() && s.at(end).isLetterOrNumber())
        ++end;
    return s.mid(pos, end - pos);
}

} // namespace

// Returns at least one line; each line holds one emphasis byte per UTF-16 unit of its text. An
// open-element stack tracks nesting, and current is the OR of the emphasis of every open element.
QList<DrawioStyledText> drawioStyledLines(const QString& html)
{
    QList<DrawioStyledText> lines(1);
    struct Open
    {
        QStringView name;
        char emphasis;
    };
    std::vector<Open> open;
    char current = 0;
    // Bits cannot just be cleared on close, because an element still open may hold the same bit;
    // the mask is rebuilt from the stack instead.
    const auto recompute = [&]() {
        current = 0;
        for (const Open& element : open)
            current |= element.emphasis;
    };
    // Pops the innermost open element of that name and everything opened after it, so unclosed
    // inner tags end with it: in "<b>a<i>b</b>c" the 'c' gets no emphasis. An unmatched closing
    // tag changes nothing.
    const auto close = [&](QStringView name) {
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
                open.erase(std::next(it).base(), open.end());
                recompute();
                return;
            }
        }
    };
    const auto put = [&](QStringView text) {
        // A raw line feed or a "&#10;" reference arrives here as "\n" and starts a new line.
        if (text == u"\n") { // a line feed of a label that is not HTML
            lines.append(DrawioStyledText());
            return;
        }
        lines.last().text.append(text);
        // A character outside the BMP arrives as two units and gets two emphasis bytes, keeping
        // both arrays the same length.
        lines.last().emphasis.append(QByteArray(text.size(), current));
    };
    const QStringView in(html);
    // The names stored in open are views into html, which outlives this loop.
    bool tags = true; // false once no tag can close any more
    for (qsizetype i = 0; i < in.size();) {
        const QChar c = in.at(i);
        if (c == QLatin1Char('<') && tags) {
            if (const qsizetype n = drawnBreakLength(in, i)) {
                // A block-ending break such as "</p>" also closes its element; a <br> closes
                // nothing.
                if (in.at(i + 1) == QLatin1Char('/'))
                    close(tagNameAt(in, i + 2));
                if (n > 0)
                    lines.append(DrawioStyledText());
                i += std::abs(n);
                continue;
            }
            const qsizetype end = in.indexOf(QLatin1Char('>'), i + 1);
            if (end < 0) {
                // i is not advanced: on the next pass tags is false and this '<' falls through as
                // plain text, as does every later one.
                tags = false;
                continue;
            }
            // An empty "<>" falls through to be written as text.
            if (end > i + 1) {
                const QStringView tag = in.mid(i + 1, end - i - 1);
                if (tag.startsWith(QLatin1Char('/'))) {
                    const QStringView name = tagNameAt(in, i + 2);
                    if (name.compare(QLatin1String("td"), Qt::CaseInsensitive) == 0
                        || name.compare(QLatin1String("th"), Qt::CaseInsensitive) == 0)
                        put(u" ");
                    close(name);
                } else {
                    const QStringView name = tagNameAt(in, i + 1);
                    // Self-closed and void tags add no emphasis and open nothing.
                    if (!name.isEmpty() && !isVoidTag(name) && !tag.endsWith(QLatin1Char('/'))) {
                        open.push_back({name, emphasisOfTag(tag, name)});
                        current |= open.back().emphasis;
                    }
                }
                i = end + 1;
                continue;
            }
        }
        if (c == QLatin1Char('&')) {
            const auto [code, length] = entityAt(in, i);
            if (length > 0) {
                const char32_t ch = code == 0x00A0 ? U' ' : code;
                put(QString::fromUcs4(&ch, 1));
                i += length;
                continue;
            }
        }
        const QChar plain = c == QChar(0x00A0) ? QChar(QLatin1Char(' ')) : c;
        put(QStringView(&plain, 1));
        ++i;
    }
    return lines;
}

// Returns -1 when the word never occurs as a whole word, else the emphasis shared by all letters
// and digits of its first whole-word occurrence, 0 when it has none. Matching is case-sensitive;
// "id" inside "user_id" is skipped because '_' counts as part of a word.
int drawioWordEmphasis(const DrawioStyledText& line, const QString& word)
{
    if (word.isEmpty())
        return -1;
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    // Restarting at at + 1 lets occurrences overlap.
    for (qsizetype at = line.text.indexOf(word); at >= 0; at = line.text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        if ((at > 0 && inWord(line.text.at(at - 1))) || (end < line.text.size() && inWord(line.text.at(end))))
            continue;
        // Starting from all three bits, the AND keeps only what every letter has: "Name" with "Na"
        // bold and "me" bold italic gives 1.
        int shared = 7;
        bool letters = false;
        for (qsizetype k = at; k < end; ++k) {
            if (line.text.at(k).isLetterOrNumber()) {
                shared &= line.emphasis.at(k);
                letters = true;
            }
        }
        return letters ? shared : 0;
    }
    return -1;
}

int drawioWordEmphasis(const QString& html, const QString& word)
{
    // A label without '<' is treated as unstyled without parsing it.
    if (word.isEmpty() || !html.contains(QLatin1Char('<')))
        return 0;
    // The first line containing the word decides; no occurrence anywhere yields 0, not -1 as the
    // per-line overload does.
    for (const DrawioStyledText& line : drawioStyledLines(html)) {
        const int emphasis = drawioWordEmphasis(line, word);
        if (emphasis >= 0)
            return emphasis;
    }
    return 0;
}

// The whole label on one line, line breaks and blank runs each one space.
QString drawioCellPlainText(const DrawioCell& cell)
{
    QString text = htmlToPlainText(cell.value);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.simplified();
}

// Only the first line of the label: "<b>Users</b><br>id" gives "Users".
QString drawioLabelText(const QString& label)
{
    const QString text = htmlToPlainText(label);
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    return (feed < 0 ? text : text.left(feed)).simplified();
}

// Length of a leading stereotype including any blanks before it, 0 when there is none or it is
// never closed. For "  <<table>> Users", ">>" sits at 9, so 11 is returned and the rest is "
// Users".
qsizetype drawioStereotypeLength(const QString& line)
{
    qsizetype start = 0;
    while (start < line.size() && line.at(start).isSpace())
        ++start;
    qsizetype end = -1;
    if (QStringView(line).mid(start).startsWith(QLatin1String("<<"))) {
        end = line.indexOf(QLatin1String(">>"), start + 2);
        end = end < 0 ? -1 : end + 2;
    } else if (QStringView(line).mid(start).startsWith(QChar(0x00AB))) {
        end = line.indexOf(QChar(0x00BB), start + 1);
        end = end < 0 ? -1 : end + 1;
    }
    return std::max<qsizetype>(end, 0);
}

// The first line with text after its stereotype: "«entity»<br>Users" gives "Users". When every
// line is only a stereotype, it falls back to the first line, stereotype included.
QString drawioTitleText(const QString& label)
{
    const QStringList lines = htmlToPlainText(label).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString rest = line.mid(drawioStereotypeLength(line)).simplified();
        if (!rest.isEmpty())
            return rest;
    }
    return drawioLabelText(label);
}

void collectDrawioChildTexts(const DrawioCell& cell, const DrawioCellIndex& index, QStringList& texts,
                             const QSet<QString>* tables)
{
    // Depth first without recursion: a pathologically deep page cannot
    // exhaust the stack. Each id is visited once, which ends parent cycles.
    // A row has a handful of descendants, so the visited ids are kept in a
    // short list until there are many.
    QVarLengthArray<QString, 16> visitedList{cell.id};
    // Stays empty until the list passes 64 ids; from then on only the set is used.
    QSet<QString> visitedSet;
    const auto visit = [&](const QString& id) {
        // The starting cell is already in the list, so a cycle leading back to it never collects
        // it.
        if (visitedSet.isEmpty()) {
            if (std::find(visitedList.begin(), visitedList.end(), id) != visitedList.end())
                return false;
            visitedList.append(id);
            if (visitedList.size() > 64)
                visitedSet = QSet<QString>(visitedList.begin(), visitedList.end());
            return true;
        }
        if (visitedSet.contains(id))
            return false;
        visitedSet.insert(id);
        return true;
    };
    QVarLengthArray<int, 32> pending;
    const auto pushChildrenOf = [&](const QString& id) {
        const auto it = index.children.constFind(id);
        if (it == index.children.constEnd())
            return;
        QVarLengthArray<int, 16> kids;
        for (const int k : it.value()) {
            const QString& kid = index.cells.at(k).id;
            // A cell listing itself as parent, and any cell in tables, is left out, together with
            // everything below it, since its children are never pushed.
            if (kid != id && !(tables && tables->contains(kid)))
                kids.append(k);
        }
        // Reading order: top to bottom, then left to right; the stable sort keeps list order on
        // ties.
        std::stable_sort(kids.begin(), kids.end(), [&](int a, int b) {
            const DrawioCell& ca = index.cells.at(a);
            const DrawioCell& cb = index.cells.at(b);
            return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
        });
        // Pushed in reverse so the topmost-leftmost child pops first: with children A above B,
        // pending gets B then A; A is taken, its own children go on top and are read before B.
        for (auto k = kids.crbegin(); k != kids.crend(); ++k)
            pending.append(*k);
    };
    pushChildrenOf(cell.id);
    while (!pending.isEmpty()) {
        const DrawioCell& child = index.cells.at(pending.back());
        pending.removeLast();
        // A cell reached twice, such as through a repeated id, is taken once.
        if (!visit(child.id))
            continue;
        const QString text = drawioCellPlainText(child);
        // A cell without text adds nothing but its children are still walked.
        if (!text.isEmpty())
            texts.append(text);
        pushChildrenOf(child.id);
    }
}

// Builds a fresh index on every call and passes no table set, so nothing is excluded.
void collectDrawioChildTexts(const DrawioCell& cell, const QList<DrawioCell>& cells, QStringList& texts)
{
    collectDrawioChildTexts(cell, DrawioCellIndex(cells), texts);
}

// The row's own text comes first, then its descendants in reading order, all joined by single
// spaces.
QString drawioRowText(const DrawioCell& row, const DrawioCellIndex& index, const QSet<QString>* tables)
{
    QStringList parts;
    const QString own = drawioCellPlainText(row);
    if (!own.isEmpty())
        parts.append(own);
    collectDrawioChildTexts(row, index, parts, tables);
    return parts.join(QLatin1Char(' '));
}

QString drawioRowText(const DrawioCell& row, const QList<DrawioCell>& cells)
{
    return drawioRowText(row, DrawioCellIndex(cells));
}

namespace {

enum class KeyMarker { None, Primary, Foreign, Unique };

// The form arrives upper-cased, so "fk1" has already become "FK1".
KeyMarker markerOf(QStringView form)
{
    // Key icons typed as text: a key, an old key; a link for a reference.
    if (form == u"\U0001F511" || form == u"\U0001F5DD" || form == u"\u26B7")
        return KeyMarker::Primary;
    if (form == u"\U0001F517")
        return KeyMarker::Foreign;
    if (form == QLatin1String("PK") || form == QLatin1String("PKEY"))
        return KeyMarker::Primary;
    // "FK" followed by a digit counts, as in "FK1" or "FK12"; "FKX" does not.
    if (form == QLatin1String("FK") || (form.size() >= 3 && form.startsWith(QLatin1String("FK")) && form.at(2).isDigit()))
        return KeyMarker::Foreign;
    if (form == QLatin1String("UK") || form == QLatin1String("UQ"))
        return KeyMarker::Unique;
    return KeyMarker::None;
}

} // namespace

// Returns true when the token is only separators or only key markers, and only then sets flags:
// "PK,FK1" sets primary and foreign key, while "PK,name" returns false and leaves the attribute as
// it was.
bool takeDrawioKeyMarkers(const QString& token, DrawioAttribute& attribute)
{
    const auto separator = [](QChar c) {
        return c == QLatin1Char(',') || c == QLatin1Char('|') || c == QLatin1Char('/');
    };
    // A bar or slash standing between markers ("PK | FK") goes with them.
    if (!token.isEmpty() && std::all_of(token.begin(), token.end(), separator))
        return true;
    QString form = token.toUpper();
    form.remove(QChar(0xFE0F)); // the emoji form of an icon
    // Trailing commas and closing brackets are stripped repeatedly, one opening bracket once:
    // "(PK," becomes "PK".
    while (form.endsWith(QLatin1Char(',')) || form.endsWith(QLatin1Char(')')) || form.endsWith(QLatin1Char(']')))
        form.chop(1);
    if (form.startsWith(QLatin1Char('(')) || form.startsWith(QLatin1Char('[')))
        form.remove(0, 1);
    // A class diagram's stereotype (<<PK>>, «FK»), a marker in brackets
    // (<pk>, {FK}).
    if (form.startsWith(QLatin1String("<<")) && form.endsWith(QLatin1String(">>")))
        form = form.mid(2, form.size() - 4);
    else if ((form.startsWith(QChar(0x00AB)) && form.endsWith(QChar(0x00BB)))
             || (form.startsWith(QLatin1Char('<')) && form.endsWith(QLatin1Char('>')))
             || (form.startsWith(QLatin1Char('{')) && form.endsWith(QLatin1Char('}'))))
        form = form.mid(1, form.size() - 2);
    // An empty wrapper such as "<<>>" is no marker.
    if (form.isEmpty())
        return false;
    // Key columns often hold several markers in one token ("PK,FK1",
    // "PK|FK", "PK/FK").
    std::vector<KeyMarker> markers;
    // Empty pieces are ignored, so "PK,,FK" and "PK|" still count as markers.
    for (const QStringView piece : QStringView(form).split(QLatin1Char(','))) {
        for (const QStringView part : piece.split(QLatin1Char('|'))) {
            for (const QStringView marker : part.split(QLatin1Char('/'))) {
                if (!marker.isEmpty())
                    markers.push_back(markerOf(marker));
            }
        }
    }
    if (markers.empty() || std::find(markers.begin(), markers.end(), KeyMarker::None) != markers.end())
        return false;
    for (const KeyMarker marker : markers) {
        attribute.primaryKey |= marker == KeyMarker::Primary;
        attribute.foreignKey |= marker == KeyMarker::Foreign;
        attribute.unique |= marker == KeyMarker::Unique;
    }
    return true;
}

// Returns the other tokens in order; flags accumulate into attribute and are never cleared. "PK id
// int" keeps "id" and "int" and sets primaryKey.
QStringList dropDrawioKeyMarkers(const QString& text, DrawioAttribute& attribute)
{
    QStringList kept;
    for (const QString& token : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!takeDrawioKeyMarkers(token, attribute))
            kept.append(token);
    }
    return kept;
}

namespace {

// A cell's text on one line, its runs of white space one space.
QString oneLine(const QString& text)
{
    QString plain = text;
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return plain.simplified();
}

// A row without the visibility sign of a class diagram before its name
// ("+ id: int", "-name"), which is no part of the name.
QString withoutVisibility(const QString& plain)
{
    static const QString signs = QStringLiteral("+-#~");
    // The sign is dropped only when a letter or '_' follows it, after any spaces: "+ id: int"
    // becomes "id: int", while "-5" and "--" stay as they are.
    if (plain.size() < 2 || !signs.contains(plain.at(0)))
        return plain;
    qsizetype start = 1;
    while (start < plain.size() && plain.at(start) == QLatin1Char(' '))
        ++start;
    const bool name = start < plain.size() && (plain.at(start).isLetter() || plain.at(start) == QLatin1Char('_'));
    return name ? plain.mid(start) : plain;
}

// Where a row without a colon parts into name and type: after its first
// word, or after a phrase of capitalised words that names one column
// ("Customer ID", "Date Of Birth INT"); -1 when all of it is the name.
qsizetype nameTypeSplit(const QString& text)
{
    // A single word has no type part.
    const qsizetype first = text.indexOf(QLatin1Char(' '));
    if (first < 0)
        return -1;
    const auto title = [](QStringView word) {
        return word.size() >= 2 && word.at(0).isUpper()
               && std::all_of(word.begin() + 1, word.end(), [](QChar c) { return c.isLower(); });
    };
    // A first word that is not capitalised ends the name: "id int" splits at 2.
    if (!title(QStringView(text).left(first)))
        return first;
    // Capitalised words that are types rather than the end of a name.
    static const QSet<QString> types = {
        QStringLiteral("INTEGER"), QStringLiteral("INT"),      QStringLiteral("STRING"),  QStringLiteral("BOOLEAN"),
        QStringLiteral("BOOL"),    QStringLiteral("FLOAT"),    QStringLiteral("DOUBLE"),  QStringLiteral("DECIMAL"),
        QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),     QStringLiteral("UUID"),    QStringLiteral("GUID"),
        QStringLiteral("LONG"),    QStringLiteral("BIGINT"),   QStringLiteral("SERIAL"),  QStringLiteral("SMALLINT"),
        QStringLiteral("TINYINT"), QStringLiteral("BIT"),      QStringLiteral("BLOB"),    QStringLiteral("JSON"),
        QStringLiteral("REAL"),    QStringLiteral("MONEY"),    QStringLiteral("CURRENCY"), QStringLiteral("BYTE"),
        QStringLiteral("SHORT"),   QStringLiteral("NUMERIC"),  QStringLiteral("DATETIME"), QStringLiteral("TIMESTAMP"),
    };
    qsizetype end = first;
    while (end < text.size()) {
        qsizetype next = text.indexOf(QLatin1Char(' '), end + 1);
        if (next < 0)
            next = text.size();
        const QString word = text.mid(end + 1, next - end - 1);
        // Two or three capitals that are no type word continue a name, as "ID" does.
        const bool abbreviation = word.size() >= 2 && word.size() <= 3
                                  && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); })
                                  && !isDrawioTypeWord(word);
        // A type keyword ends the name even when written capitalised: "Name String" splits at 4.
        // "Customer ID INT" continues over "ID" and stops before "INT", returning 11.
        if (!abbreviation && (!title(word) || types.contains(word.toUpper())))
            break;
        end = next;
    }
    // All words belonging to the name, as in "Date Of Birth", give -1.
    return end >= text.size() ? -1 : end;
}

} // namespace

DrawioAttribute parseDrawioNameCell(const QString& text, double order)
{
    DrawioAttribute attribute;
    attribute.order = order;
    QString plain = withoutVisibility(oneLine(text));
    // "name : type" as this program writes it, "name :" for a name that
    // would otherwise be split, else the first colon or space.
    qsizetype split = plain.indexOf(QLatin1String(" : "));
    qsizetype skip = 3;
    if (split < 0 && plain.endsWith(QLatin1String(" :"))) {
        // "Date Of Birth :" splits before the colon and leaves an empty type instead of being cut
        // up by nameTypeSplit.
        split = plain.size() - 2;
        skip = 2;
    }
    if (split < 0) {
        split = plain.indexOf(QLatin1Char(':'));
        skip = 1;
    }
    // From here skip stays 1, which drops the space nameTypeSplit splits on.
    if (split < 0)
        split = nameTypeSplit(plain);
    if (split < 0) {
        attribute.name = plain;
        return attribute;
    }
    attribute.name = plain.left(split).trimmed();
    // Key markers are taken only from the type part: "id : int PK" gives type "int" and sets
    // primaryKey.
    attribute.type = dropDrawioKeyMarkers(plain.mid(split + skip), attribute).join(QLatin1Char(' '));
    if (attribute.name.isEmpty()) { // ": int" names nothing
        attribute.name = attribute.type;
        attribute.type.clear();
    }
    return attribute;
}

bool isDrawioTypeWord(const QString& text)
{
    // Built once, upper-cased, from the data-type catalog plus a fixed list of common type names.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QStringList& types : dataTypeCatalog())
            for (const QString& type : types)
                set.insert(type.toUpper());
        for (const char* word : {"STRING", "TEXT", "INT", "INTEGER", "LONG", "SHORT", "BYTE", "NUMBER", "NUMERIC",
                                 "DECIMAL", "FLOAT", "DOUBLE", "REAL", "BOOL", "BOOLEAN", "BIT", "DATE", "TIME",
                                 "DATETIME", "TIMESTAMP", "TIMESTAMPTZ", "UUID", "GUID", "JSON", "JSONB", "XML",
                                 "BLOB", "CLOB", "BINARY", "VARCHAR", "CHAR", "NVARCHAR", "SERIAL", "BIGSERIAL",
                                 "BIGINT", "SMALLINT", "TINYINT", "MONEY", "ENUM", "ARRAY", "OBJECT", "CURRENCY"})
            set.insert(QLatin1String(word));
        return set;
    }();
    QString base = parseDataType(text.trimmed()).baseType.toUpper();
    // "int unsigned", "varchar(20) not null": the first word decides;
    // "text[]" is an array of a type.
    base = base.section(QLatin1Char(' '), 0, 0);
    while (base.endsWith(QLatin1String("[]")))
        base.chop(2);
    const qsizetype paren = base.indexOf(QLatin1Char('('));
    if (paren > 0)
        base.truncate(paren);
    return !base.isEmpty() && words.contains(base);
}

DrawioAttribute parseRowText(const QString& text, double order)
{
    DrawioAttribute attribute;
    attribute.order = order;
    // The text is plain already (the callers take it out of the HTML
    // label); decoding it again would turn "map<string,int>" into "map".
    const QString plain = oneLine(text);
    if (plain.isEmpty())
        return attribute;

    // Markers are dropped from the whole row before the visibility sign, so "PK + id: int" becomes
    // "id: int", split at the colon into "id" and "int".
    const QString joined = withoutVisibility(dropDrawioKeyMarkers(plain, attribute).join(QLatin1Char(' ')));
    qsizetype split = joined.indexOf(QLatin1Char(':'));
    if (split < 0)
        split = nameTypeSplit(joined);
    if (split < 0) {
        attribute.name = joined;
    } else {
        attribute.name = joined.left(split).trimmed();
        attribute.type = joined.mid(split + 1).trimmed();
    }
    // "getName(): String" is an operation of a class, not a column; a line
    // of dashes a rule between parts of a box.
    const bool rule = std::none_of(attribute.name.begin(), attribute.name.end(),
                                   [](QChar c) { return c.isLetterOrNumber(); });
    // Clearing name and type leaves key flags already set by markers; an empty name tells the
    // caller the row holds no column.
    if (attribute.name.contains(QLatin1Char('(')) || rule) {
        attribute.name.clear();
        attribute.type.clear();
    }
    return attribute;
}

// Case-blind and trimmed; any other or empty arrow name counts as CardinalityOne.
int arrowToCardinality(const QString& arrow)
{
    const QString name = arrow.trimmed();
    const auto is = [&](const char* candidate) {
        return name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0;
    };
    if (is("ERzeroToMany") || is("ERmany"))
        return CardinalityZeroOrMany;
    if (is("ERoneToMany") || is("ERmandOneToMany"))
        return CardinalityMany;
    if (is("ERzeroToOne"))
        return CardinalityZeroOrOne;
    return CardinalityOne;
}
