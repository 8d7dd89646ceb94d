// Reading one line of text: the ink of the line cut into letters, the
// letters matched against the templates, spaces and column rules placed
// between them.

#include "recognition/ambiguousletters.h"
#include "recognition/glyphrecognition.h"
#include "recognition/inkblobs.h"
#include "recognition/recognitiongeometry.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <cmath>
#include <vector>

namespace {

using namespace textink;

// Ink lower than this is a flat stroke (a hyphen, an underscore), not a letter.
constexpr int LetterRowsLeast = 4;
// Rules and the edges of bands: wider than this many line heights and
// than half the line.
constexpr int WideStrokeLineHeights = 3;
// Column rules of a table are at most this wide.
constexpr int RuleWidthMost = 4;
// A word space is about this share of the capital height, at least a few
// pixels.
constexpr double WordSpaceShare = 0.33;
constexpr int WordSpaceLeast = 3;
// In a title a word space is at least this much wider than the usual gap
// between its letters.
constexpr int TitleSpaceOverGap = 3;
// A stem shorter than this share of the capitals is an i that lost its dot.
constexpr double ShortStemShare = 0.85;
// A letter matched worse than this and at least this share of the capital
// height wide may be letters run together.
constexpr double RunTogetherScoreBelow = 0.85;
constexpr double RunTogetherWidthShare = 0.7;
constexpr int WeakLetterWeight = 2;
// A ligature replaces a letter read poorly when it reads better by this
// much.
constexpr double LigatureBetterBy = 0.08;
// The pieces replace the whole only when they read better by this much.
constexpr double PiecesBetterBy = 0.08;
// Three stems and arches cut from one piece of ink are taken for an m (or
// a w) that matches them nearly as well.
constexpr double ThreeStrokesAllowance = 0.02;
// Letters all at least this share of the tallest may be small letters
// only, the tallest of them a t (as high as 1.3 small letters, where
// ascenders stand 1.4 high and more); their reading wins when better by
// this much.
constexpr double EvenHeightShare = 0.85;
constexpr double SmallLettersBetterBy = 0.02;
// Templates a row taller than the tallest letter win when better by this
// much, tried on letters at least this many rows high (in smaller ones a
// row more turns the pieces of a broken letter into other letters).
constexpr double TallerLettersBetterBy = 0.03;
constexpr int TallerLettersRowsLeast = 9;
// Small letters (from this many rows to two more than the least above)
// whose tallest is a t stand two rows short of the ascenders: they are
// also read against templates two rows taller.
constexpr int SmallTallerLettersRowsLeast = 7;
// Capitals at the end of a line (key marks) at most this share of the
// line's capitals high, and at most this many, are read at their own
// height.
constexpr double SmallCapitalsShare = 0.8;
constexpr size_t SmallCapitalsMost = 4;
// A word of at least this many letters standing this many rows off the
// line's baseline is read against its own.
constexpr size_t OwnBaselineLettersLeast = 2;
constexpr int OwnBaselineRowsOff = 2;
constexpr double OwnBaselineBetterBy = 0.02;
// A word read worse than this is read against italics too, whose reading
// wins when better by this much.
constexpr double ItalicWordsBelow = 0.93;
constexpr double ItalicWordsBetterBy = 0.04;

template<typename T>
T median(std::vector<T> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Thin strokes running through the whole line and on beyond it, above and
// below, are the column rules of a table, not letters.
struct RuleTest
{
    const QImage& image;  // the whole binarised picture
    QRect line;           // the line within it

    bool operator()(const Blob& blob) const
    {
        if (blob.width() > RuleWidthMost || blob.top > 0 || blob.bottom < line.height() - 1 || line.top() == 0
            || line.bottom() >= image.height() - 1)
            return false;
        const auto inkAcross = [&](int y) {
            for (int x = blob.left; x <= blob.right; ++x) {
                if (image.pixelColor(line.left() + x, y).value() < 128)
                    return true;
            }
            return false;
        };
        return inkAcross(line.top() - 1) && inkAcross(line.bottom() + 1);
    }
};

struct LineMetrics;
bool cutJoinedUnderscores(QImage& crop, const std::vector<Blob>& letters, const LineMetrics& m);

// Where the letters of a line stand and how far apart.
struct LineMetrics
{
    int baseline = 0;     // the row most letters end on
    int tallest = 0;      // capitals and ascenders (small letters when alone)
    int shortest = 0;
    int lineHeight = 0;   // rows from the highest ink to the lowest
    int spaceGap = 0;     // a gap wider than this is a word space
    bool fixedPitch = false;
    int typicalWidth = 0;

    // The empty side that a narrow letter brings along.
    int sidePad(const Blob& blob) const
    {
        if (fixedPitch)
            return std::max(0, (typicalWidth - blob.width()) / 3);
        return blob.width() * 4 <= tallest ? 1 : 0;
    }
};

// The baseline is where most letters end; the tallest letter standing on
// it gives the height of capitals and ascenders, or of the small letters
// when the line has none.
void measureHeights(const std::vector<Blob>& letters, int h, LineMetrics& m)
{
    int baseline = letters.front().bottom, votes = -1;
    for (const Blob& candidate : letters) {
        int count = 0;
        for (const Blob& other : letters)
            count += std::abs(other.bottom - candidate.bottom) <= 1;
        if (count > votes || (count == votes && candidate.bottom < baseline)) {
            votes = count;
            baseline = candidate.bottom;
        }
    }
    int tallest = 0, shortest = h;
    for (const Blob& blob : letters) {
        if (std::abs(blob.bottom - baseline) <= 1 && !blob.dotted) {
            tallest = std::max(tallest, baseline - blob.top + 1);
            shortest = std::min(shortest, baseline - blob.top + 1);
        }
    }
    if (tallest == 0)
        tallest = baseline - std::min_element(letters.begin(), letters.end(), [](const Blob& x, const Blob& y) {
                                  return x.top < y.top; })->top + 1;
    int inkTop = h, inkBottom = -1;
    for (const Blob& blob : letters) {
        inkTop = std::min(inkTop, blob.top);
        inkBottom = std::max(inkBottom, blob.bottom);
    }
    m.baseline = baseline;
    m.tallest = tallest;
    m.shortest = shortest;
    m.lineHeight = std::min(h, inkBottom - inkTop + 1);
}

// Bold letters and tight faces join an underscore to the letters on
// either side ("k_p" one piece of ink, far wider than a letter): the
// underscore's rows, below the baseline, are cut from the crop so that the
// letters stand apart, and the underscore stays as a flat stroke of its
// own under the gap. True when anything was cut.
bool cutJoinedUnderscores(QImage& crop, const std::vector<Blob>& letters, const LineMetrics& m)
{
    // A piece wider than this many capital heights may hold an underscore;
    // its stroke runs at least this share of the piece under the letters.
    constexpr double JoinedWidthShare = 1.3;
    constexpr double StrokeShare = 0.5;
    bool cut = false;
    for (const Blob& blob : letters) {
        if (blob.width() <= JoinedWidthShare * m.tallest || blob.bottom <= m.baseline)
            continue;
        std::vector<std::pair<int, std::pair<int, int>>> rows;   // row, first and last column of its longest run
        for (int y = m.baseline + 1; y <= std::min(blob.bottom, m.baseline + std::max(2, m.tallest / 4)); ++y) {
            const uchar* line = crop.constScanLine(y);
            int best = 0, bestFrom = 0, run = 0;
            for (int x = blob.left; x <= blob.right + 1; ++x) {
                if (x <= blob.right && line[x] == 0) {
                    ++run;
                    continue;
                }
                if (run > best) {
                    best = run;
                    bestFrom = x - run;
                }
                run = 0;
            }
            if (best >= StrokeShare * blob.width() && best >= m.tallest / 2)
                rows.push_back({y, {bestFrom, bestFrom + best - 1}});
        }
        // A stroke of a row or two, the rows above it letters.
        if (rows.empty() || rows.size() > 3)
            continue;
        for (const auto& row : rows) {
            uchar* line = crop.scanLine(row.first);
            // The ends of the stroke stay: they keep the underscore's extent
            // apart from the letters once cut.
            for (int x = row.second.first + 1; x < row.second.second; ++x)
                line[x] = 255;
            line[row.second.first] = 255;
            line[row.second.second] = 255;
        }
        // The underscore itself, drawn back one row lower where the letters
        // do not reach: under the gap between the letters it joined.
        const int y = rows.back().first;
        uchar* line = crop.scanLine(y);
        int from = -1;
        const uchar* over = crop.constScanLine(std::max(0, y - 1));
        for (int x = rows.back().second.first; x <= rows.back().second.second; ++x) {
            // Not even touching a letter's corner.
            const bool above = over[x] == 0 || (x > 0 && over[x - 1] == 0) || (x + 1 < crop.width() && over[x + 1] == 0);
            if (!above && from < 0)
                from = x;
            if ((above || x == rows.back().second.second) && from >= 0) {
                for (int k = from; k < x; ++k)
                    line[k] = 0;
                from = -1;
            }
        }
        cut = true;
    }
    return cut;
}

// Wide gaps alone do not make a fixed pitch (small text of some faces is
// set loosely): the letters must also stand at even distances, centre to
// centre, whatever their widths.
bool standsAtEvenPitch(const std::vector<Blob>& letters, int typicalGap, GlyphTemplateCache& cache)
{
    // Steps off their median by at most this share of it (a pixel at
    // least) are even.
    constexpr double EvenStepShare = 0.12;
    // Small letters are measured to the pixel, to which the steps of a
    // proportional face agree by chance over a short line: a line of
    // fewer steps than this follows what the longer lines of the picture
    // showed, where they showed anything.
    constexpr size_t SmallEvenStepsLeast = 6;
    std::vector<double> steps;
    for (size_t k = 1; k < letters.size(); ++k) {
        if (letters[k].left - letters[k - 1].right <= 2 * typicalGap)
            steps.push_back(0.5 * (letters[k].left + letters[k].right - letters[k - 1].left - letters[k - 1].right));
    }
    if (steps.size() < 3)
        return false;
    const double step = median(steps);
    std::vector<double> spread;
    for (const double d : steps)
        spread.push_back(std::abs(d - step));
    const bool even = median(spread) <= std::max(1.0, EvenStepShare * step);
    if (EvenStepShare * step >= 1.0)
        return even;
    if (steps.size() >= SmallEvenStepsLeast) {
        (even ? cache.evenPitchLines : cache.unevenPitchLines) += 1;
        return even;
    }
    if (cache.evenPitchLines + cache.unevenPitchLines > 0)
        return even && cache.evenPitchLines > cache.unevenPitchLines;
    return even;
}

// Letters of a fixed-pitch face stand wide apart, the narrow ones (i, l,
// r) farther still: a word space is then clearly wider than the usual gap
// between the letters of the line, counted without the sides that narrow
// letters leave empty. In other faces only i, l, j and t stand a pixel
// farther off.
void measureSpacing(const std::vector<Blob>& letters, LineMetrics& m, bool title, GlyphTemplateCache& cache)
{
    m.spaceGap = std::max(WordSpaceLeast, int(std::lround(WordSpaceShare * m.tallest)));
    std::vector<int> widths, gaps;
    for (size_t k = 0; k < letters.size(); ++k) {
        widths.push_back(letters[k].width());
        if (k > 0)
            gaps.push_back(letters[k].left - letters[k - 1].right);
    }
    m.typicalWidth = median(widths);
    const int typicalGap = gaps.size() >= 3 ? median(gaps) : 0;
    // Gaps wider than a quarter of the capitals may be a fixed pitch.
    m.fixedPitch = typicalGap * 4 > m.tallest && standsAtEvenPitch(letters, typicalGap, cache);
    // Small bold letters of a title stand a pixel or two farther apart
    // here and there; a space between its words is clearly wider.
    if (title && gaps.size() >= 3)
        m.spaceGap = std::max(m.spaceGap, typicalGap + TitleSpaceOverGap);
    if (m.fixedPitch) {
        gaps.clear();
        for (size_t k = 1; k < letters.size(); ++k)
            gaps.push_back(letters[k].left - letters[k - 1].right - m.sidePad(letters[k]) - m.sidePad(letters[k - 1]));
        m.spaceGap = std::max(m.spaceGap, median(gaps) + std::max(2, m.tallest * 3 / 20));
    }
}

// The letters of a line read against one set of templates.
class LineReader
{
public:
    LineReader(const QImage& crop, const std::vector<Blob>& blobs, const LineMetrics& metrics, const RuleTest& isRule,
               GlyphTemplateCache& cache, int inkHeight, bool xHeight)
        : crop(crop), blobs(blobs), m(metrics), isRule(isRule), cache(cache), lineInkHeight(inkHeight),
          lineXHeight(xHeight), inkHeight(inkHeight), xHeight(xHeight)
    {
    }

    // The text, with the mean agreement of the letters read in total.
    QString read(double* total)
    {
        for (const Blob& blob : blobs) {
            if (isSolidMark(blob))
                continue;
            if (isFlatStroke(blob))
                readFlatStroke(blob);
            else if (isRule(blob))
                readRule(blob);
            else
                readLetter(blob);
        }
        tellStemsByHeight();
        *total = matched > 0 ? sum / matched : 0;
        return text;
    }

private:
    bool isInk(int x, int y) const { return crop.constScanLine(y)[x] == 0; }

    // Lower than a letter, or, in bold text, as low as a quarter of the
    // capitals and three times as wide as high: a hyphen or an underscore.
    bool isFlatStroke(const Blob& blob) const
    {
        return blob.height() < LetterRowsLeast || (blob.height() * 4 <= m.tallest && blob.width() >= 3 * blob.height());
    }

    // Icons beside names (a table, a key) are filled squares, at least
    // half as high as the capitals: no letter is that solid. Small bold
    // letters come near it, but an a or e keeps a hole of paper that the
    // paper around does not reach.
    bool isSolidMark(const Blob& blob) const
    {
        constexpr double SolidShare = 0.85;
        const int w = blob.width(), h = blob.height();
        if (h < LetterRowsLeast || 2 * h < m.tallest || w * 3 < h * 2 || h * 3 < w * 2 || blob.pixels < SolidShare * w * h)
            return false;
        return !hasHole(blob);
    }

    // Paper inside the blob's rectangle that no path of paper (four
    // neighbours) joins to its edge.
    bool hasHole(const Blob& blob) const
    {
        const int w = blob.width(), h = blob.height();
        std::vector<uchar> open(static_cast<size_t>(w * h), 0);
        floodFromBorder(w, h, [&](int x, int y) {
            const size_t at = static_cast<size_t>(y * w + x);
            if (open[at] || isInk(blob.left + x, blob.top + y))
                return false;
            open[at] = 1;
            return true;
        });
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (!open[static_cast<size_t>(y * w + x)] && !isInk(blob.left + x, blob.top + y))
                    return true;
            }
        }
        return false;
    }

    QChar matchPart(const QRect& part, double* score) const
    {
        return faces->match(inkShape(crop, part, baseline), inkHeight, xHeight, score);
    }

    // An o whose right side is open in the middle is a c. Small letters
    // bring the ends of a c close together: only the two middle rows are
    // sure to be open.
    bool openOnRight(const QRect& part) const
    {
        const int x0 = std::max(part.left(), part.right() - std::max(1, part.width() / 5));
        const int middle = part.top() + part.height() / 2;
        const int first = part.height() < 10 ? middle - 1 : part.top() + part.height() * 2 / 5;
        const int last = part.height() < 10 ? middle : part.top() + part.height() * 3 / 5;
        for (int y = first; y <= last; ++y) {
            for (int x = x0; x <= part.right(); ++x) {
                if (isInk(x, y))
                    return false;
            }
        }
        return true;
    }

    // No ink in the middle columns of the top rows.
    bool openAtTop(const QRect& part) const
    {
        const int x0 = part.left() + part.width() / 3, x1 = part.right() - part.width() / 3;
        for (int y = part.top(); y < part.top() + std::max(2, part.height() / 4); ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (isInk(x, y))
                    return false;
            }
        }
        return true;
    }

    // ... and a c whose right side is drawn through the middle an o.
    bool closedOnRight(const QRect& part) const
    {
        const int middle = part.top() + part.height() / 2;
        for (int y = middle - 1; y <= middle; ++y) {
            if (!isInk(part.right(), y) && !isInk(part.right() - 1, y))
                return false;
        }
        return true;
    }

    // An o crossed by a bar through its middle, with paper inside above and
    // below the bar, is an e whose open end a bolder cut closed (a bold o
    // whose hole closed up has no paper on either side).
    bool barredAcross(const QRect& part) const
    {
        const int centre = part.left() + part.width() / 2;
        const auto paperAtCentre = [&](int from, int to) {
            for (int y = from; y <= to; ++y) {
                if (!isInk(centre, y))
                    return true;
            }
            return false;
        };
        for (int y = part.top() + part.height() * 3 / 10; y <= part.top() + part.height() * 6 / 10; ++y) {
            bool across = true;
            for (int x = part.left(); x <= part.right() && across; ++x)
                across = isInk(x, y);
            if (across && paperAtCentre(part.top() + 1, y - 1) && paperAtCentre(y + 1, part.bottom() - 1))
                return true;
        }
        return false;
    }

    QChar settle(QChar c, const QRect& part, bool dotted) const
    {
        if (c == QLatin1Char('o') && part.width() >= 5 && part.height() >= 6 && barredAcross(part))
            c = QLatin1Char('e');
        else if (c == QLatin1Char('o') && part.width() >= 4 && openOnRight(part))
            c = QLatin1Char('c');
        else if (c == QLatin1Char('c') && part.width() >= 4 && closedOnRight(part))
            c = QLatin1Char('o');
        // A bracket's stem stands on its open side's opposite: the side of
        // more ink tells [ from ].
        if ((c == QLatin1Char('[') || c == QLatin1Char(']')) && part.width() >= 3) {
            int left = 0, right = 0;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                left += isInk(part.left(), y);
                right += isInk(part.right(), y);
            }
            if (left != right)
                c = left > right ? QLatin1Char('[') : QLatin1Char(']');
        }
        // An O or a zero is closed at the top, a small U read as one is not.
        if ((c == QLatin1Char('O') || c == QLatin1Char('0')) && part.height() >= 6 && openAtTop(part))
            c = QLatin1Char('U');
        // An F encloses no paper; a small P read as one closes its bowl.
        if (c == QLatin1Char('F') && hasHole(Blob{part.left(), part.top(), part.right(), part.bottom()}))
            c = QLatin1Char('P');
        if (dotted && (c == QLatin1Char('l') || c == QLatin1Char('I') || c == QLatin1Char('1')))
            c = QLatin1Char('i');
        if ((c == QLatin1Char('l') || c == QLatin1Char('I')) && part.height() < ShortStemShare * m.tallest)
            c = QLatin1Char('i');
        return c;
    }

    // A flat stroke at least as wide as a stem is a hyphen or, low on the
    // line, an underscore; other specks are skipped.
    void readFlatStroke(const Blob& blob)
    {
        const bool alone = std::none_of(blobs.begin(), blobs.end(), [&](const Blob& other) {
            return &other != &blob && !isFlatStroke(other)
                && std::min(other.right, blob.right) - std::max(other.left, blob.left) + 1 > blob.width() / 2;
        });
        if (!alone || blob.width() < 3 || blob.width() < 2 * blob.height() || blob.width() > m.lineHeight)
            return;
        if (hasPrevious && blob.left - prevRight > m.spaceGap)
            text.append(QLatin1Char(' '));
        const double middle = (blob.top + blob.bottom) / 2.0;
        text.append(middle > m.baseline - 0.1 * m.tallest ? QLatin1Char('_') : QLatin1Char('-'));
        prevRight = blob.right;
        hasPrevious = true;
    }

    void readRule(const Blob& blob)
    {
        text.append(QLatin1String(" | "));
        prevRight = blob.right;
        hasPrevious = false;
    }

    void readLetter(const Blob& blob)
    {
        const bool smallCapital = blob.left >= smallCapitalsFrom;
        inkHeight = smallCapital ? smallCapitalsHeight : lineInkHeight;
        baseline = smallCapital ? smallCapitalsBaseline : m.baseline;
        for (const std::array<int, 3>& word : wordBaselines) {
            if (!smallCapital && blob.left >= word[0] && blob.left <= word[1])
                baseline = word[2];
        }
        xHeight = smallCapital ? false : lineXHeight;
        const bool italic = std::any_of(italicWords.begin(), italicWords.end(), [&](const std::pair<int, int>& word) {
            return blob.left >= word.first && blob.left <= word.second;
        });
        faces = italic && italicFaces ? italicFaces : &cache;
        if (hasPrevious) {
            // Narrow letters (i, l, j, t) stand farther from their
            // neighbours; a gap far wider than a word space parts the
            // columns of a table.
            const int gap = blob.left - prevRight - prevPad - m.sidePad(blob);
            if (gap > std::max(3 * m.spaceGap, m.tallest + 2))
                text.append(QLatin1String(" | "));
            else if (gap > m.spaceGap)
                text.append(QLatin1Char(' '));
        }
        prevPad = m.sidePad(blob);
        const QRect whole(blob.left, blob.top, blob.width(), blob.height());
        double score = 0;
        const InkShape shape = inkShape(crop, whole, baseline);
        const QChar c = faces->match(shape, inkHeight, xHeight, &score);
        if (score < RunTogetherScoreBelow && blob.width() >= RunTogetherWidthShare * m.tallest
            && readRunTogether(blob, c, score))
            return;
        if (!c.isNull()) {
            // Letters some faces draw as one glyph (fi, fl) read poorly
            // as any one letter; the agreement of the reading stays that
            // of the letter, so that no cut wins by them.
            double ligatureScore = 0;
            const QChar ligature = score < RunTogetherScoreBelow
                ? faces->match(shape, inkHeight, xHeight, &ligatureScore, true)
                : QChar();
            if (!ligature.isNull() && ligatureScore >= score + LigatureBetterBy) {
                text.append(ligature);
            } else {
                const QChar letter = settle(c, whole, blob.dotted);
                noteTop(letter, blob);
                text.append(letter);
            }
            // A letter matched poorly may be letters run together that no
            // cut took apart: it weighs on the agreement of the reading as
            // much as two letters.
            const int weight = score < RunTogetherScoreBelow ? WeakLetterWeight : 1;
            sum += weight * score;
            matched += weight;
        }
        prevRight = blob.right;
        hasPrevious = true;
    }

    // Letters run together: cut off, from the left, the piece that reads
    // best, as long as the pieces read better than the whole (c at score).
    bool readRunTogether(const Blob& blob, QChar c, double score)
    {
        struct Piece
        {
            QRect part;
            QChar character;
            double score;
        };
        std::vector<Piece> cut;
        int x = blob.left;
        while (x <= blob.right) {
            const int remaining = blob.right - x + 1;
            double bestScore = 0;
            int bestWidth = remaining;
            QChar bestChar;
            const int widest = std::min(remaining, int(1.2 * m.tallest) + 2);
            for (int width = std::max(2, m.tallest / 5); width <= widest; ++width) {
                if (width < remaining && remaining - width < 2)
                    continue;
                double s = 0;
                const QChar p = matchPart(QRect(x, blob.top, width, blob.height()), &s);
                if (!p.isNull() && s >= bestScore) {
                    bestScore = s;
                    bestWidth = width;
                    bestChar = p;
                }
            }
            if (bestChar.isNull())
                break;
            cut.push_back({QRect(x, blob.top, bestWidth, blob.height()), bestChar, bestScore});
            x += bestWidth;
        }
        // Narrow pieces match better only because they are narrow: stems
        // and arches side by side (r r i, r n) that read as an m or a w
        // about as well are that letter.
        const auto isStroke = [](QChar p) { return QStringLiteral("rnilI1").contains(p); };
        for (size_t k = 0; k + 1 < cut.size(); ++k) {
            for (size_t last = std::min(cut.size() - 1, k + 2); last > k; --last) {
                if (!std::all_of(cut.begin() + std::ptrdiff_t(k), cut.begin() + std::ptrdiff_t(last) + 1,
                                 [&](const Piece& p) { return isStroke(p.character); }))
                    continue;
                const QRect whole = cut[k].part.united(cut[last].part);
                double joinedScore = 0;
                const QChar joined = matchPart(whole, &joinedScore);
                double mean = 0;
                for (size_t j = k; j <= last; ++j)
                    mean += cut[j].score;
                mean /= double(last - k + 1);
                // Two pieces may well be the two letters (r n): only a
                // better match takes them for one.
                const double allowance = last - k == 1 ? 0.0 : ThreeStrokesAllowance;
                if ((joined == QLatin1Char('m') || joined == QLatin1Char('w')) && joinedScore >= mean - allowance) {
                    cut.erase(cut.begin() + std::ptrdiff_t(k) + 1, cut.begin() + std::ptrdiff_t(last) + 1);
                    cut[k] = {whole, joined, joinedScore};
                    break;
                }
            }
        }
        QString pieces;
        double piecesScore = 0;
        const int pieceCount = int(cut.size());
        for (const Piece& piece : cut) {
            pieces.append(settle(piece.character, piece.part, false));
            piecesScore += piece.score;
        }
        // An m or w read whole is not cut into the stems and arches it is
        // made of (r n, r r, v v), which match better only because they are
        // narrower.
        const bool strokesOfWhole = (c == QLatin1Char('m') || c == QLatin1Char('w'))
            && std::all_of(pieces.cbegin(), pieces.cend(), [](QChar p) { return QStringLiteral("rnvilI1").contains(p); });
        if (x <= blob.right || pieceCount <= 1 || strokesOfWhole || piecesScore / pieceCount <= score + PiecesBetterBy)
            return false;
        text.append(pieces);
        sum += piecesScore;
        matched += pieceCount;
        prevRight = blob.right;
        hasPrevious = true;
        return true;
    }

    // The tops of the letters standing on the baseline that tell a stem's
    // kind: ascenders, flat-topped capitals, and the stems themselves with
    // their place in the text.
    void noteTop(QChar letter, const Blob& blob)
    {
        if (std::abs(blob.bottom - m.baseline) > 1)
            return;
        if (isAmbiguousStem(letter))
            stems.push_back({int(text.size()), blob.top});
        else if (QStringLiteral("bdhk").contains(letter))
            ascenderTops.push_back({int(text.size()), blob.top});
        else if (QStringLiteral("BDEFHKLMNPRTUVWXZ").contains(letter))
            capitalTops.push_back({int(text.size()), blob.top});
    }

    // The tops of the letters of one kind in the word that holds the text
    // at index at: a name and its type may be set in different faces.
    std::vector<int> topsInWord(const std::vector<std::pair<int, int>>& tops, int at) const
    {
        int first = at, last = at;
        while (first > 0 && text.at(first - 1) != QLatin1Char(' '))
            --first;
        while (last + 1 < text.size() && text.at(last + 1) != QLatin1Char(' '))
            ++last;
        std::vector<int> found;
        for (const auto& [index, top] : tops)
            if (index >= first && index <= last)
                found.push_back(top);
        return found;
    }

    // A stem as high as the ascenders of its word where the capitals are
    // lower is an l; one lower than the ascenders, or as low as the
    // capitals where they are lower, an I. Where the word has neither, or
    // they stand level, the height tells nothing.
    void tellStemsByHeight()
    {
        for (const auto& [at, top] : stems) {
            const std::vector<int> ascenderTopsHere = topsInWord(ascenderTops, at);
            const std::vector<int> capitalTopsHere = topsInWord(capitalTops, at);
            const bool ascenders = !ascenderTopsHere.empty(), capitals = !capitalTopsHere.empty();
            const int ascender = ascenders ? median(ascenderTopsHere) : 0;
            const int capital = capitals ? median(capitalTopsHere) : 0;
            QChar told;
            if (ascenders && capitals && capital > ascender)
                told = top <= ascender ? QChar(StemToldL) : top >= capital ? QChar(StemToldI) : QChar();
            else if (ascenders && !capitals)
                told = top > ascender ? QChar(StemToldI) : QChar();
            else if (capitals && !ascenders)
                told = top < capital ? QChar(StemToldL) : QChar();
            if (!told.isNull())
                text[at] = told;
        }
    }

    const QImage& crop;
    const std::vector<Blob>& blobs;
    const LineMetrics& m;
    const RuleTest& isRule;
    GlyphTemplateCache& cache;
    const int lineInkHeight;
    const bool lineXHeight;
    int inkHeight;  // of the letter being read
    bool xHeight;

    GlyphTemplateCache* faces = &cache;  // of the letter being read
    int baseline = m.baseline;

public:
    // Letters from this column on are capitals this many rows high,
    // standing on this row.
    int smallCapitalsFrom = std::numeric_limits<int>::max();
    int smallCapitalsHeight = 0;
    int smallCapitalsBaseline = 0;
    // Words standing on a row of their own, by their first and last
    // column and that row.
    std::vector<std::array<int, 3>> wordBaselines;
    // Words set in italics, by their first and last column, read with
    // these templates.
    std::vector<std::pair<int, int>> italicWords;
    GlyphTemplateCache* italicFaces = nullptr;

    QString text;
    std::vector<std::pair<int, int>> stems;  // index in text, top row
    std::vector<std::pair<int, int>> ascenderTops, capitalTops;  // index in text, top row
    bool hasPrevious = false;
    int prevPad = 0;
    int prevRight = -100;
    double sum = 0;
    int matched = 0;
};

// The tallest letter measured may stand a row short of the face's
// capitals and ascenders: a t is shorter than they are, and a cut through
// anti-aliased rows may lose the top row. The heights the letters of a
// line are also read at.
std::vector<int> tallerLetterHeights(const std::vector<Blob>& letters, const LineMetrics& metrics)
{
    std::vector<int> taller;
    if (metrics.tallest >= TallerLettersRowsLeast)
        taller.push_back(metrics.tallest + 1);
    if (metrics.tallest >= SmallTallerLettersRowsLeast && metrics.tallest < TallerLettersRowsLeast + 2)
        taller.push_back(metrics.tallest + 2);
    // Brackets and parentheses reach from the ascenders to below the
    // baseline: in a line whose only tall letter is a t ("notes [text]")
    // they tell the height of the face.
    int bracketHeight = 0;
    for (const Blob& blob : letters) {
        if (blob.bottom > metrics.baseline + 1 && !blob.dotted && blob.width() * 3 <= blob.height())
            bracketHeight = std::max(bracketHeight, metrics.baseline - blob.top + 1);
    }
    if (bracketHeight > metrics.tallest && std::find(taller.begin(), taller.end(), bracketHeight) == taller.end())
        taller.push_back(bracketHeight);
    return taller;
}

// Key marks and the like set smaller at the end of a line ("id uuid PK",
// the PK two sizes down, on the baseline or centred on the line): the
// letters after the line's last word space, level with each other and
// clearly lower than the line's capitals. The column they start at, their
// height and the row they stand on; -1 where the line ends otherwise.
int trailingSmallCapitals(const std::vector<Blob>& letters, const LineMetrics& m, int* height, int* baseline)
{
    size_t from = letters.size();
    for (size_t k = letters.size() - 1; k > 0; --k) {
        if (letters[k].left - letters[k - 1].right > m.spaceGap) {
            from = k;
            break;
        }
    }
    if (from == letters.size() || letters.size() - from > SmallCapitalsMost)
        return -1;
    int lowest = m.tallest, highest = 0, top = letters[from].top, bottom = letters[from].bottom;
    for (size_t k = from; k < letters.size(); ++k) {
        const Blob& blob = letters[k];
        if (std::abs(blob.bottom - letters[from].bottom) > 1 || blob.dotted)
            return -1;
        lowest = std::min(lowest, blob.height());
        highest = std::max(highest, blob.height());
        top = std::min(top, blob.top);
        bottom = std::max(bottom, blob.bottom);
    }
    if (highest - lowest > 1 || highest > SmallCapitalsShare * m.tallest || highest > m.tallest - 2
        || bottom > m.baseline + 1 || top < m.baseline - m.tallest - 1)
        return -1;
    *height = highest;
    *baseline = bottom;
    return letters[from].left;
}

// The cells of a table row are set each on its own: a type in another
// face may stand a few rows higher or lower than the name beside it. The
// words of two letters or more, by their first and last column, whose
// letters mostly end on another row than the line's baseline, with that
// row ...
std::vector<std::array<int, 3>> wordsOnTheirOwnBaseline(const QImage& crop, const std::vector<Blob>& blobs,
                                                        const std::vector<Blob>& letters, const LineMetrics& m,
                                                        const RuleTest& isRule, GlyphTemplateCache& cache)
{
    std::vector<std::array<int, 3>> words;
    size_t first = 0;
    for (size_t k = 1; k <= letters.size(); ++k) {
        if (k < letters.size() && letters[k].left - letters[k - 1].right <= m.spaceGap)
            continue;
        const size_t begin = first, end = k;
        first = k;
        if (end - begin < OwnBaselineLettersLeast)
            continue;
        int baseline = letters[begin].bottom, votes = -1;
        for (size_t i = begin; i < end; ++i) {
            int count = 0;
            for (size_t j = begin; j < end; ++j)
                count += std::abs(letters[j].bottom - letters[i].bottom) <= 1;
            if (count > votes || (count == votes && letters[i].bottom < baseline)) {
                votes = count;
                baseline = letters[i].bottom;
            }
        }
        if (std::abs(baseline - m.baseline) < OwnBaselineRowsOff || 2 * votes <= int(end - begin))
            continue;
        // ... where the letters read better so.
        const std::array<int, 3> word{letters[begin].left, letters[end - 1].right, baseline};
        std::vector<Blob> pieces;
        std::copy_if(blobs.begin(), blobs.end(), std::back_inserter(pieces),
                     [&](const Blob& b) { return b.left >= word[0] && b.left <= word[1]; });
        double onLine = 0, onOwn = 0;
        LineReader(crop, pieces, m, isRule, cache, m.tallest, false).read(&onLine);
        LineReader own(crop, pieces, m, isRule, cache, m.tallest, false);
        own.wordBaselines = {word};
        own.read(&onOwn);
        if (onOwn > onLine + OwnBaselineBetterBy)
            words.push_back(word);
    }
    return words;
}

// The words of a line left of column until, by their first and last
// column, that read better against italic templates than against upright
// ones (a type or comment set in italics beside an upright name).
std::vector<std::pair<int, int>> wordsInItalics(const QImage& crop, const std::vector<Blob>& blobs,
                                                const std::vector<Blob>& letters, const LineMetrics& m,
                                                const RuleTest& isRule, GlyphTemplateCache& cache,
                                                const std::vector<int>& heights, int until,
                                                const std::vector<std::array<int, 3>>& baselines)
{
    // The best agreement of the word at any of the heights.
    const auto best = [&](const std::vector<Blob>& word, GlyphTemplateCache& faces) {
        double most = 0;
        for (const int height : heights) {
            double agreement = 0;
            LineReader reader(crop, word, m, isRule, faces, height, false);
            reader.wordBaselines = baselines;
            reader.read(&agreement);
            most = std::max(most, agreement);
        }
        return most;
    };
    std::vector<std::pair<int, int>> italic;
    size_t first = 0;
    for (size_t k = 1; k <= letters.size(); ++k) {
        if (k < letters.size() && letters[k].left - letters[k - 1].right <= m.spaceGap)
            continue;
        const int from = letters[first].left, to = letters[k - 1].right;
        first = k;
        if (from >= until)
            break;
        std::vector<Blob> word;
        std::copy_if(blobs.begin(), blobs.end(), std::back_inserter(word),
                     [&](const Blob& b) { return b.left >= from && b.left <= to; });
        const double upright = best(word, cache);
        if (upright >= ItalicWordsBelow)
            continue;
        const double slanted = best(word, cache.italicFaces());
        if (slanted > upright + ItalicWordsBetterBy)
            italic.emplace_back(from, to);
    }
    return italic;
}

// Strokes and specks alone spell nothing; a flat stroke standing apart at
// either end is the edge of a band or a rule, not part of a name.
QString withoutStrayStrokes(QString text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
        return QString();
    text = text.trimmed();
    while (text.size() >= 2 && (text.endsWith(QLatin1String(" _")) || text.endsWith(QLatin1String(" -"))))
        text.chop(2);
    while (text.size() >= 2 && (text.startsWith(QLatin1String("_ ")) || text.startsWith(QLatin1String("- "))))
        text.remove(0, 2);
    return text;
}

} // namespace

QString recognizeTextLine(const QImage& binarised, QRect line, GlyphTemplateCache& cache, double* score, bool title)
{
    if (score)
        *score = 0;
    const QRect r = line & binarised.rect();
    if (r.width() < 4 || r.height() < 5)
        return QString();
    QImage crop = binarised.copy(r).convertToFormat(QImage::Format_Grayscale8);
    const int w = crop.width(), h = crop.height();

    // Rules and the edges of bands run across the line far wider than any
    // letter; they go first, so that no letter is joined to them.
    const auto isWide = [&](const Blob& b) { return b.width() > WideStrokeLineHeights * h && b.width() > w / 2; };
    const auto findLetterBlobs = [&] {
        std::vector<Blob> found = findInkBlobs(crop);
        found.erase(std::remove_if(found.begin(), found.end(), isWide), found.end());
        joinSpecksAsDots(found);
        joinPiecesOfLetters(found);
        rejoinBrokenStrokes(found);
        found.erase(std::remove_if(found.begin(), found.end(), [&](const Blob& b) {
                        return b.pixels < LetterPixelsLeast || isWide(b);
                    }), found.end());
        return found;
    };
    std::vector<Blob> blobs = findLetterBlobs();
    if (blobs.empty())
        return QString();

    const RuleTest isRule{binarised, r};
    std::vector<Blob> letters;
    for (const Blob& blob : blobs) {
        if (blob.height() >= LetterRowsLeast && !isRule(blob))
            letters.push_back(blob);
    }
    if (letters.empty())
        return QString();
    LineMetrics metrics;
    measureHeights(letters, h, metrics);
    if (cutJoinedUnderscores(crop, letters, metrics)) {
        blobs = findLetterBlobs();
        letters.clear();
        for (const Blob& blob : blobs) {
            if (blob.height() >= LetterRowsLeast && !isRule(blob))
                letters.push_back(blob);
        }
        if (letters.empty())
            return QString();
    }
    measureSpacing(letters, metrics, title, cache);

    // Capitals set smaller at the end of the line are read at their own
    // height where that reads them as capitals at least as well.
    int smallHeight = 0, smallBaseline = 0;
    const int smallFrom = trailingSmallCapitals(letters, metrics, &smallHeight, &smallBaseline);
    bool smallCapitals = false;
    if (smallFrom >= 0) {
        std::vector<Blob> tail;
        std::copy_if(blobs.begin(), blobs.end(), std::back_inserter(tail),
                     [&](const Blob& b) { return b.left >= smallFrom; });
        double asLine = 0, asCapitals = 0;
        LineReader(crop, tail, metrics, isRule, cache, metrics.tallest, false).read(&asLine);
        LineReader small(crop, tail, metrics, isRule, cache, metrics.tallest, false);
        small.smallCapitalsFrom = smallFrom;
        small.smallCapitalsHeight = smallHeight;
        small.smallCapitalsBaseline = smallBaseline;
        const QString capitals = small.read(&asCapitals);
        smallCapitals = !capitals.isEmpty() && asCapitals >= asLine
            && std::all_of(capitals.cbegin(), capitals.cend(), [](QChar c) { return c.isUpper() || c.isDigit(); });
    }
    const std::vector<std::array<int, 3>> wordBaselines
        = wordsOnTheirOwnBaseline(crop, blobs, letters, metrics, isRule, cache);
    const std::vector<int> taller = tallerLetterHeights(letters, metrics);
    std::vector<int> heights{metrics.tallest};
    heights.insert(heights.end(), taller.begin(), taller.end());
    const std::vector<std::pair<int, int>> italicWords
        = wordsInItalics(crop, blobs, letters, metrics, isRule, cache, heights,
                         smallCapitals ? smallFrom : std::numeric_limits<int>::max(), wordBaselines);
    const auto reader = [&](GlyphTemplateCache& faces, int inkHeight, bool xHeight) {
        LineReader lineReader(crop, blobs, metrics, isRule, faces, inkHeight, xHeight);
        if (smallCapitals) {
            lineReader.smallCapitalsFrom = smallFrom;
            lineReader.smallCapitalsHeight = smallHeight;
            lineReader.smallCapitalsBaseline = smallBaseline;
        }
        lineReader.italicWords = italicWords;
        lineReader.wordBaselines = wordBaselines;
        lineReader.italicFaces = &cache.italicFaces();
        return lineReader;
    };
    double bestScore = 0;
    QString text = reader(cache, metrics.tallest, false).read(&bestScore);
    // Another set of templates wins when its reading agrees better by the
    // given margin.
    const auto readAlso = [&](GlyphTemplateCache& faces, int inkHeight, bool xHeight, double betterBy) {
        double otherScore = 0;
        const QString other = reader(faces, inkHeight, xHeight).read(&otherScore);
        if (otherScore > bestScore + betterBy) {
            text = other;
            bestScore = otherScore;
        }
    };
    for (const int height : taller)
        readAlso(cache, height, false, TallerLettersBetterBy);
    if (metrics.shortest >= EvenHeightShare * metrics.tallest)
        readAlso(cache, metrics.tallest, true, SmallLettersBetterBy);
    text = withLigaturesSpelled(withoutStrayStrokes(text));
    if (text.isEmpty())
        return QString();
    if (score)
        *score = bestScore;
    return cleanRecognizedText(settleAmbiguousLetters(text));
}
