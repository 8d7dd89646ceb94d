// Reading the text of boxes: the lines of a box found by its rows of ink,
// each line cut from the grey picture by its own ground and letters and
// read at the cut that matches best.

#include "recognition/glyphrecognition.h"

#include "recognition/recognitiongeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Text whose letters fill no more rows than this is also read enlarged
// twice; the enlarged reading's agreement counts this much more, since
// smoothed strokes cut from grey never fit a template as closely as crisp
// ones do.
constexpr int SmallTextRows = 9;
constexpr double EnlargedReadingBonus = 0.045;
// The text of a box keeps this far from its outline.
constexpr int BoxMarginX = 5;
constexpr int BoxMarginY = 4;
// A box at least this high has its column rules taken out of the rows:
// a column inked in 17 of 20 rows or more is a rule.
constexpr int RuledBoxRowsLeast = 40;
// A line of text is more than this many rows of ink; in the gaps between
// lines searched again at a lower threshold, more than the second: a short
// word of small letters without ascenders ("rooms") at about 9 px.
constexpr int LineRowsMore = 5;
constexpr int GapLineRowsMore = 3;
// A line reaches at most two fifths of its height onto the rows beside it
// that are no other fill; a fill differs from the line's ground by more
// than this.
constexpr int OtherFillGrey = 24;
// The cuts of the grey tried, the middle one first; a later one wins when
// better by this much.
constexpr double CutDepths[] = {0.5, 0.4, 0.6};
constexpr double DeepCut = 0.4;
// Where a word space is left, an underscore is sought once more at this
// cut.
constexpr double FaintCut = 0.1;
// Cuts close to the letters' darkest grey, for a box's first line (its
// title, mostly bold): there the dot of an i stands off its stem.
constexpr double ThinCuts[] = {0.7, 0.8};
constexpr double BetterCutBy = 0.01;
// An underscore added from the deeper cut may cost this much agreement.
constexpr double UnderscoreCostMost = 0.02;
// Words inside a stretch of ink part at this many blank columns; a word
// after the first, wider than a stroke and with letters at least this much
// lighter than the stretch's, is cut by its own grey.
constexpr int WordGapColumns = 2;
constexpr int LighterWordGrey = 48;
constexpr int LighterWordColumnsLeast = 5;

// Ink per row of the box; with the rules between the columns of a table,
// which run down the whole box and would join its lines into one, not
// counted.
// With bySpan, a rule is also a column inked in 17 of 20 of the rows it
// runs through, at least RuledBoxRowsLeast and half the box: the rules of a
// table start below its title band, which in a table of few rows is a
// large share of the box.
std::vector<int> rowProfile(const QImage& mask, const QRect& inner, bool bySpan = false)
{
    const size_t columns = static_cast<size_t>(inner.width());
    std::vector<int> columnInk(columns, 0), firstInk(columns, -1), lastInk(columns, -1);
    for (int y = 0; y < inner.height(); ++y) {
        const uchar* line = mask.constScanLine(inner.top() + y) + inner.left();
        for (size_t x = 0; x < columns; ++x) {
            if (line[x] != 0)
                continue;
            ++columnInk[x];
            if (firstInk[x] < 0)
                firstInk[x] = y;
            lastInk[x] = y;
        }
    }
    std::vector<uchar> counted(columns, 1);
    for (size_t x = 0; x < columns; ++x) {
        const int span = bySpan ? lastInk[x] - firstInk[x] + 1 : inner.height();
        counted[x] = !(span >= RuledBoxRowsLeast && span * 2 >= inner.height() && columnInk[x] * 20 >= span * 17);
    }
    std::vector<int> profile(static_cast<size_t>(inner.height()), 0);
    for (int y = 0; y < inner.height(); ++y) {
        const uchar* line = mask.constScanLine(inner.top() + y) + inner.left();
        int count = 0;
        for (size_t x = 0; x < columns; ++x)
            count += line[x] == 0 && counted[x];
        profile[static_cast<size_t>(y)] = count;
    }
    return profile;
}

// The lines of a box between rows first and last (past the end), as
// first row and row past the end: runs of rows with at least threshold
// ink pixels.
std::vector<QPair<int, int>> findTextLinesWithin(const std::vector<int>& profile, int threshold, int first, int last,
                                                int moreThanRows = LineRowsMore)
{
    const int rows = last;
    const auto at = [&](int y) { return profile[static_cast<size_t>(y)]; };
    std::vector<QPair<int, int>> lines;
    int y = first;
    int previousEnd = first;
    while (y < rows) {
        if (at(y) < threshold) {
            ++y;
            continue;
        }
        int start = y;
        while (y < rows && at(y) >= threshold)
            ++y;
        if (y - start <= moreThanRows)
            continue;
        // Ascenders and descenders put few pixels in a row: the line takes
        // in the sparse rows of ink right above and below it.
        const int reach = std::max(2, (y - start) * 3 / 5);
        for (int k = 0; k < reach && start > previousEnd && at(start - 1) > 0 && at(start - 1) < threshold; ++k)
            --start;
        for (int k = 0; k < reach && y < rows && at(y) > 0 && at(y) < threshold; ++k)
            ++y;
        // Underscores may stand apart just below the letters: a short run
        // close under the line belongs to it.
        const int lookAhead = std::max(2, (y - start) / 4);
        for (int gap = 1; gap <= lookAhead && y + gap < rows; ++gap) {
            if (at(y + gap) < threshold)
                continue;
            int end = y + gap;
            while (end < rows && at(end) >= threshold)
                ++end;
            if (end - (y + gap) <= 3)
                y = end;
            break;
        }
        previousEnd = y;
        lines.push_back({start, y});
    }
    return lines;
}

// The lines of a box. A short word of small letters in a wide box (a
// title such as "tag") inks fewer pixels per row than the box's threshold
// asks: a gap between lines that could hold a line is searched again at
// half the threshold (at the same where that is the least), for lines of
// fewer rows too.
std::vector<QPair<int, int>> findTextLines(const std::vector<int>& profile, int threshold)
{
    std::vector<QPair<int, int>> lines = findTextLinesWithin(profile, threshold, 0, int(profile.size()));
    const int lower = std::max(2, threshold / 2);
    // Above the first line, where a title stands, a short word on a wide
    // box fills fewer rows' pixels still.
    const int lowerAbove = std::max(2, threshold / 3);
    std::vector<QPair<int, int>> all;
    int from = 0;
    for (size_t k = 0; k <= lines.size(); ++k) {
        const int to = k < lines.size() ? lines[k].first : int(profile.size());
        if (to - from > 2 * LineRowsMore) {
            for (const QPair<int, int>& line : findTextLinesWithin(profile, k == 0 ? lowerAbove : lower, from, to,
                                                                        GapLineRowsMore)) {
                // Kept clear of the lines found already.
                if (line.first > from && line.second < to)
                    all.push_back(line);
            }
        }
        if (k < lines.size()) {
            all.push_back(lines[k]);
            from = lines[k].second;
        }
    }
    return all;
}

// Descenders, underscores and the lighter edges of anti-aliased letters
// may fall short of the row count: line k reaches a little farther, never
// past the middle of the gap to the next, nor onto another fill (a band's
// edge or the body under it) or a rule drawn between rows.
QRect widenedLine(const std::vector<QPair<int, int>>& lines, size_t k, const std::vector<int>& profile,
                  const QImage& mask, const QImage& grey, const QRect& inner)
{
    int start = lines[k].first, end = lines[k].second;
    const int height = end - start;
    const int above = k > 0 ? (start - lines[k - 1].second) / 2 : start;
    const int below = k + 1 < lines.size() ? (lines[k + 1].first - end) / 2 : inner.height() - end;
    const auto groundAt = [&](int row) {
        if (grey.size() != mask.size())
            return 0;
        int histogram[256] = {};
        const uchar* line = grey.constScanLine(inner.top() + row) + inner.left();
        for (int x = 0; x < inner.width(); ++x)
            ++histogram[line[x]];
        return int(std::max_element(histogram, histogram + 256) - histogram);
    };
    const int ground = groundAt((start + end) / 2);
    const auto extendsTo = [&](int row) {
        return profile[static_cast<size_t>(row)] * 2 < inner.width() && std::abs(groundAt(row) - ground) <= OtherFillGrey;
    };
    const int reach = height * 2 / 5;
    const int up = std::clamp(reach, 0, std::max(above, 0));
    for (int g = 0; g < up && extendsTo(start - 1); ++g)
        --start;
    const int down = std::clamp(reach, 0, std::max(below, 0));
    for (int g = 0; g < down && extendsTo(end); ++g)
        ++end;
    return QRect(inner.left(), inner.top() + start, inner.width(), end - start);
}

// What the cuts of one line gave.
struct LineCuts
{
    QString text;           // the best reading
    double best = -1;       // its agreement
    QImage bestImage;       // its cut
    QImage deepImage;       // the deeper cut, at the best cut's scale
    QRect within;           // the line inside those cuts
    QStringList readings;   // every reading
    QList<double> scores;   // the agreement of each
    bool title = false;     // the line is a box's title
};

// Anti-aliased letters are thinner or bolder depending on where the grey
// is cut: the cut whose letters match their templates best wins. Letters
// only a few pixels high are also read enlarged smoothly before the cut,
// in which their strokes keep apart.
LineCuts readAtCuts(const QImage& grey, const QRect& around, const QRect& plainWithin, int height, bool title,
                    GlyphTemplateCache& cache)
{
    LineCuts cuts;
    cuts.title = title;
    cuts.within = plainWithin;
    const int scales = height <= SmallTextRows ? 2 : 1;
    for (int scale = 1; scale <= scales; ++scale) {
        QImage source = grey;
        QRect sourceRect = around, sourceWithin = plainWithin;
        if (scale > 1) {
            source = grey.copy(around).scaled(around.width() * scale, around.height() * scale, Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation);
            sourceRect = source.rect();
            sourceWithin = QRect(plainWithin.x() * scale, plainWithin.y() * scale, plainWithin.width() * scale,
                                 plainWithin.height() * scale);
        }
        for (const double depth : CutDepths) {
            const QImage local = binarizeTextLine(source, sourceRect, depth);
            double score = 0;
            const QString reading = recognizeTextLine(local, sourceWithin, cache, &score, title);
            if (scale > 1)
                score += EnlargedReadingBonus;
            if (score > cuts.best + BetterCutBy) {
                cuts.best = score;
                cuts.text = reading;
                cuts.bestImage = local;
                cuts.within = sourceWithin;
            }
            if (depth == DeepCut && (scale == 1 || cuts.bestImage.size() == local.size()))
                cuts.deepImage = local;
            cuts.readings.append(reading);
            cuts.scores.append(score);
        }
    }
    return cuts;
}

// An underscore is the faintest stroke of a line: one that a deeper cut
// (deepImage) shows low in a gap between letters is added to the letters
// of the best cut, and kept when the line then reads as before with more
// underscores.
QString withFaintUnderscores(const LineCuts& cuts, const QImage& deepImage, GlyphTemplateCache& cache)
{
    const QImage& bestImage = cuts.bestImage;
    if (bestImage.isNull() || bestImage.size() != deepImage.size() || bestImage == deepImage)
        return cuts.text;
    const QRect& within = cuts.within;
    QImage joined = bestImage;
    const int w = joined.width(), h = joined.height();
    // The columns holding letters, and the rows (rules across the line
    // are no letters).
    std::vector<uchar> letterColumn(static_cast<size_t>(w), 0);
    int inkTop = h, inkBottom = -1;
    for (int y = 0; y < h; ++y) {
        const uchar* line = bestImage.constScanLine(y);
        int ink = 0;
        for (int x = 0; x < w; ++x) {
            letterColumn[static_cast<size_t>(x)] |= line[x] == 0;
            ink += line[x] == 0;
        }
        if (ink > 0 && ink * 2 < w) {
            inkTop = std::min(inkTop, y);
            inkBottom = y;
        }
    }
    bool added = false;
    // At least a third of the letters' height wide (the line may stand
    // in a taller row).
    const int lettersHigh = inkBottom >= inkTop ? std::min(within.height(), inkBottom - inkTop + 1) : within.height();
    const int minimum = std::max(3, lettersHigh / 3);
    for (int y = within.top() + within.height() / 2; y <= within.bottom() && y < h; ++y) {
        const uchar* deep = deepImage.constScanLine(y);
        const uchar* above = deepImage.constScanLine(std::max(0, y - 2));
        int x = 0;
        while (x < w) {
            if (deep[x] != 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && deep[end] == 0)
                ++end;
            // Flat: nothing of it two rows higher; in a gap of the best
            // cut, with letters on both sides.
            bool flat = end - x >= minimum && end - x <= 3 * within.height();
            for (int k = x; k < end && flat; ++k)
                flat = above[k] != 0;
            for (int k = x; k < end && flat; ++k)
                flat = !letterColumn[static_cast<size_t>(k)] || k - x < 2 || end - 1 - k < 2;
            const bool letterLeft =
                std::any_of(letterColumn.begin(), letterColumn.begin() + x, [](uchar v) { return v != 0; });
            const bool letterRight =
                std::any_of(letterColumn.begin() + end, letterColumn.end(), [](uchar v) { return v != 0; });
            if (flat && letterLeft && letterRight) {
                uchar* line = joined.scanLine(y);
                for (int k = x; k < end; ++k)
                    line[k] = 0;
                added = true;
            }
            x = end;
        }
    }
    if (!added)
        return cuts.text;
    double score = 0;
    const QString reading = recognizeTextLine(joined, within, cache, &score, cuts.title);
    if (reading.count(QLatin1Char('_')) > cuts.text.count(QLatin1Char('_')) && reading.size() == cuts.text.size()
        && score >= cuts.best - UnderscoreCostMost)
        return reading;
    return cuts.text;
}

// An underscore seen at one cut where another sees a gap is ink: the flat
// stroke is the faintest part of a line. So is the dot of an i that
// another cut runs into its stem. A reading that differs from text only
// so wins.
QString withFainterStrokes(QString text, const QStringList& readings)
{
    const auto fainter = [](QChar seen, QChar other) {
        return (seen == QLatin1Char('_') && other == QLatin1Char(' '))
            || (seen == QLatin1Char('i')
                && (other == QLatin1Char('l') || other == QLatin1Char('I') || other == QLatin1Char('1')));
    };
    for (const QString& reading : readings) {
        if (reading.size() != text.size() || reading == text)
            continue;
        bool onlyFainter = true;
        for (int c = 0; c < text.size() && onlyFainter; ++c)
            onlyFainter = reading.at(c) == text.at(c) || fainter(reading.at(c), text.at(c));
        if (onlyFainter)
            text = reading;
    }
    return text;
}

// Cut close to the letters' own grey, the thin joins of a letter's
// strokes come apart: an n reads as an r or i and a stem taken for a one
// (r1, i1), an m as an n and a one, a w as two v. No name holds those
// pieces inside a word.
struct SplitLetter
{
    const char* pieces;
    char whole;
};
constexpr SplitLetter SplitLetters[] = {{"r1", 'n'}, {"i1", 'n'}, {"l1", 'n'}, {"n1", 'm'}, {"vv", 'w'}};
// The reading with the whole letters may match this much worse.
constexpr double WholeLettersCostMost = 0.02;

// Whether whole reads as pieces does with some pieces of letters joined.
bool joinsSplitLetters(const QString& pieces, const QString& whole)
{
    int i = 0, j = 0;
    bool joined = false;
    while (i < pieces.size() && j < whole.size()) {
        if (pieces.at(i) == whole.at(j)) {
            ++i;
            ++j;
            continue;
        }
        bool matched = false;
        for (const SplitLetter& split : SplitLetters) {
            const QLatin1String part(split.pieces);
            if (whole.at(j) == QLatin1Char(split.whole) && QStringView(pieces).mid(i).startsWith(part)) {
                i += int(part.size());
                ++j;
                matched = joined = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return joined && i == pieces.size() && j == whole.size();
}

// The reading of another cut that holds whole letters where the best one
// holds their pieces, matched nearly as well, wins.
QString withWholeLetters(const QString& text, const LineCuts& cuts)
{
    for (int k = 0; k < cuts.readings.size(); ++k) {
        if (cuts.scores.value(k) >= cuts.best - WholeLettersCostMost && joinsSplitLetters(text, cuts.readings.at(k)))
            return cuts.readings.at(k);
    }
    return text;
}

// A reading that half the cuts or more agree on, more of them than on the
// best one, wins when matched nearly as well: a cut that alone reads
// otherwise broke or joined some letters.
QString withCommonReading(const QString& text, const LineCuts& cuts)
{
    for (int k = 0; k < cuts.readings.size(); ++k) {
        const QString& reading = cuts.readings.at(k);
        if (reading == text || reading.isEmpty() || cuts.readings.count(reading) * 2 < cuts.readings.size()
            || cuts.readings.count(reading) <= cuts.readings.count(text))
            continue;
        double best = 0;
        for (int j = 0; j < cuts.readings.size(); ++j) {
            if (cuts.readings.at(j) == reading)
                best = std::max(best, cuts.scores.value(j));
        }
        if (best >= cuts.best - WholeLettersCostMost)
            return reading;
    }
    return text;
}

// Threshold the line by its own ground and letters: fills, bands and
// anti-aliasing differ from line to line.
QString readLineFromGrey(const QImage& grey, const QImage& mask, const QRect& lineRect, int height, bool title,
                         GlyphTemplateCache& cache)
{
    // A row more above and below tells the rules of a table, which run
    // on, from letters.
    const QRect around = lineRect.adjusted(0, -1, 0, 1) & mask.rect();
    const QRect plainWithin = lineRect.translated(-around.topLeft());
    LineCuts cuts = readAtCuts(grey, around, plainWithin, height, title, cache);
    // Bold letters run the dot of an i into its stem at the usual cuts;
    // cut thinner, they come apart. For a title, those readings take part
    // in the choices below and tell an i from an l.
    if (title) {
        for (const double depth : ThinCuts) {
            double score = 0;
            cuts.readings.append(recognizeTextLine(binarizeTextLine(grey, around, depth), plainWithin, cache, &score, title));
            cuts.scores.append(score);
        }
    }
    // The faint underscores are added to the best cut's reading when the
    // cuts agree on it.
    const QString common = withCommonReading(cuts.text, cuts);
    QString underscored = common != cuts.text ? common : withFaintUnderscores(cuts, cuts.deepImage, cache);
    // Small text drawn light on a band keeps of its underscore a single
    // row a tenth as strong as its letters: sought at a faint cut where a
    // word space remains.
    if (underscored == cuts.text && cuts.text.contains(QLatin1Char(' ')) && cuts.bestImage.size() == around.size())
        underscored = withFaintUnderscores(cuts, binarizeTextLine(grey, around, FaintCut), cache);
    const QString text = withWholeLetters(underscored, cuts);
    return withFainterStrokes(text, cuts.readings);
}

// The darkest grey that a few pixels of the columns first..last of a line
// reach.
int lettersGrey(const QImage& crop, int paper, int first, int last)
{
    int counts[256] = {};
    int inked = 0;
    for (int y = 0; y < crop.height(); ++y) {
        const uchar* line = crop.constScanLine(y);
        for (int k = first; k <= last; ++k) {
            if (line[k] < paper - 24) {
                ++counts[line[k]];
                ++inked;
            }
        }
    }
    int seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += counts[v];
        if (seen > 0.1 * inked)
            return v;
    }
    return 0;
}

// In the stretch of ink first..last, cut at the grey of its letters, a
// word written clearly lighter ("review_id [bigint]" with the type grey)
// takes the cut of its own grey: at the stretch's its anti-aliased strokes
// would break up. It is cut deep at every depth of the line, as light
// letters lose the thin joins of an m or a d first. A lone stroke (the i of
// "int4", a bracket) goes with the word beside it: alone, its
// anti-aliasing can make it look light.
void cutLighterWords(const QImage& crop, int paper, const std::vector<int>& columnDarkest,
                     const std::vector<uchar>& rule, int first, int last, int letters, std::vector<int>& threshold)
{
    struct Word
    {
        int first, last, grey;
        bool lighter;
    };
    const auto inked = [&](int k) { return paper - columnDarkest[static_cast<size_t>(k)] >= 40; };
    std::vector<Word> words;
    for (int k = first; k <= last;) {
        if (!inked(k)) {
            ++k;
            continue;
        }
        Word word{k, k, 0, false};
        for (int blank = 0; k <= last && blank < WordGapColumns; ++k) {
            if (inked(k)) {
                word.last = k;
                blank = 0;
            } else {
                ++blank;
            }
        }
        word.grey = lettersGrey(crop, paper, word.first, word.last);
        words.push_back(word);
        k = word.last + 1;
    }
    const auto wide = [](const Word& word) { return word.last - word.first >= LighterWordColumnsLeast; };
    for (size_t j = 1; j < words.size(); ++j)
        words[j].lighter = wide(words[j]) && words[j].grey - letters >= LighterWordGrey;
    for (size_t j = 1; j < words.size(); ++j) {
        if (!wide(words[j]) && words[j].grey - letters >= LighterWordGrey)
            words[j].lighter = words[j - 1].lighter || (j + 1 < words.size() && words[j + 1].lighter);
    }
    for (const Word& word : words) {
        if (!word.lighter)
            continue;
        const int own = int(paper - DeepCut * (paper - word.grey) + 0.5);
        for (int c = std::max(first, word.first - 1); c <= std::min(last, word.last + 1); ++c) {
            if (!rule[static_cast<size_t>(c)])
                threshold[static_cast<size_t>(c)] = own;
        }
    }
}

} // namespace

QImage binarizeTextLine(const QImage& grey, const QRect& rect, double depth)
{
    const QRect r = rect & grey.rect();
    if (r.isEmpty())
        return QImage();
    QImage crop = grey.copy(r).convertToFormat(QImage::Format_Grayscale8);
    const int w = crop.width(), h = crop.height();
    qint64 histogram[256];
    greyHistogram(crop, histogram);
    const qint64 total = qint64(w) * h;
    const auto percentile = [&](double share) {
        qint64 seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += histogram[v];
            if (seen > share * total)
                return v;
        }
        return 255;
    };
    // The ground is the commonest grey; the letters are what lies farthest
    // from it, darker or (on a filled band) lighter.
    const int ground = int(std::max_element(histogram, histogram + 256) - histogram);
    const int darkest = percentile(0.02), lightest = percentile(0.98);
    const bool lightText = lightest - ground > ground - darkest + 16;
    if (lightText)
        crop.invertPixels();
    const int paper = lightText ? 255 - ground : ground;

    // Columns of a table may be written in different greys (names dark,
    // types light): each stretch of ink between wide gaps is split
    // halfway between the ground and its own darkest letters.
    std::vector<int> columnDarkest(static_cast<size_t>(w), 255);
    for (int y = 0; y < h; ++y) {
        const uchar* line = crop.constScanLine(y);
        for (int x = 0; x < w; ++x)
            columnDarkest[static_cast<size_t>(x)] = std::min<int>(columnDarkest[static_cast<size_t>(x)], line[x]);
    }
    // The rules between the columns of a table run dark through the whole
    // line: they part stretches and do not set the grey of their letters.
    std::vector<uchar> rule(static_cast<size_t>(w), 0);
    {
        std::vector<int> darkRows(static_cast<size_t>(w), 0);
        for (int y = 0; y < h; ++y) {
            const uchar* line = crop.constScanLine(y);
            for (int x = 0; x < w; ++x)
                darkRows[static_cast<size_t>(x)] += paper - line[x] >= 40;
        }
        for (int x = 0; x < w; ++x)
            rule[static_cast<size_t>(x)] = h >= 8 && darkRows[static_cast<size_t>(x)] * 10 >= h * 9;
    }
    std::vector<int> threshold(static_cast<size_t>(w), -1);
    for (int x = 0; x < w; ++x) {
        if (rule[static_cast<size_t>(x)])
            threshold[static_cast<size_t>(x)] = (paper + columnDarkest[static_cast<size_t>(x)] + 1) / 2;
    }
    const int gapLimit = std::max(4, h / 2);
    int x = 0;
    while (x < w) {
        if (rule[static_cast<size_t>(x)] || paper - columnDarkest[static_cast<size_t>(x)] < 40) {
            ++x;
            continue;
        }
        const int first = x;
        int last = x, gap = 0;
        for (; x < w && gap <= gapLimit && !rule[static_cast<size_t>(x)]; ++x) {
            if (paper - columnDarkest[static_cast<size_t>(x)] >= 40) {
                last = x;
                gap = 0;
            } else {
                ++gap;
            }
        }
        const int letters = lettersGrey(crop, paper, first, last);
        const int t = int(paper - depth * (paper - letters) + 0.5);
        const int from = std::max(0, first - 1), to = std::min(w - 1, last + 1);
        for (int k = from; k <= to; ++k) {
            if (!rule[static_cast<size_t>(k)])
                threshold[static_cast<size_t>(k)] = t;
        }
        cutLighterWords(crop, paper, columnDarkest, rule, first, last, letters, threshold);
        x = last + 1;
    }
    for (int y = 0; y < h; ++y) {
        uchar* line = crop.scanLine(y);
        for (int k = 0; k < w; ++k)
            line[k] = line[k] < threshold[static_cast<size_t>(k)] ? 0 : 255;
    }
    return crop;
}

QList<RecognizedText> recognizeBoxesText(const QList<QRectF>& boxes, const QImage& binarised,
                                         const QStringList& families, const QImage& grey,
                                         const RecognitionProgress& progress)
{
    GlyphTemplateCache cache;
    cache.families = families;
    cache.progress = progress;
    return recognizeBoxesText(boxes, binarised, cache, grey);
}

QList<RecognizedText> recognizeBoxesText(const QList<QRectF>& boxes, const QImage& binarised,
                                         GlyphTemplateCache& cache, const QImage& grey)
{
    QList<RecognizedText> runs;
    if (binarised.isNull())
        return runs;
    const QImage mask = binarised.format() == QImage::Format_Grayscale8
        ? binarised : binarised.convertToFormat(QImage::Format_Grayscale8);
    for (const QRectF& box : boxes) {
        const QRect inner = toPixelRect(QRectF(box.x() + BoxMarginX, box.y() + BoxMarginY, box.width() - 2 * BoxMarginX,
                                               box.height() - 2 * BoxMarginY))
            & mask.rect();
        if (inner.width() < 10 || inner.height() < 8)
            continue;
        std::vector<int> profile = rowProfile(mask, inner);
        // Wide boxes need a fortieth of their width inked for a row of text.
        const int threshold = inner.width() > 119 ? inner.width() / 40 : 2;
        std::vector<QPair<int, int>> lines = findTextLines(profile, threshold);
        // A line as high as a rule is long is the rows of a table of few
        // rows joined by its column rules: found again without them.
        if (std::any_of(lines.begin(), lines.end(), [](const QPair<int, int>& line) {
                return line.second - line.first >= RuledBoxRowsLeast; })) {
            profile = rowProfile(mask, inner, true);
            lines = findTextLines(profile, threshold);
        }
        for (size_t k = 0; k < lines.size(); ++k) {
            const QRect lineRect = widenedLine(lines, k, profile, mask, grey, inner);
            const QString text = grey.size() == mask.size()
                ? readLineFromGrey(grey, mask, lineRect, lines[k].second - lines[k].first, k == 0, cache)
                : recognizeTextLine(mask, lineRect, cache);
            if (!text.isEmpty()) {
                // The run keeps the rows its letters fill.
                runs.append({QRectF(inner.left(), inner.top() + lines[k].first, inner.width(),
                                    lines[k].second - lines[k].first),
                             text});
                if (cache.progress)
                    cache.progress();
            }
        }
    }
    return runs;
}

QString recognizeRegionText(const QImage& image, const QRectF& rect, const QRectF& viewBox,
                            GlyphTemplateCache& cache)
{
    if (image.isNull())
        return QString();
    const QRect r = mapBoxToImageRect(rect, image, viewBox, 0);
    if (r.width() < 6 || r.height() < 6)
        return QString();
    QImage crop = image.copy(r).convertToFormat(QImage::Format_Grayscale8);
    qint64 histogram[256];
    greyHistogram(crop, histogram);
    int darkMode = 0, lightMode = 128;
    qint64 darkCount = 0, lightCount = 0;
    for (int v = 0; v < 128; ++v) {
        if (histogram[v] > histogram[darkMode])
            darkMode = v;
        darkCount += histogram[v];
    }
    for (int v = 128; v < 256; ++v) {
        if (histogram[v] > histogram[lightMode])
            lightMode = v;
        lightCount += histogram[v];
    }
    const int threshold = (darkCount == 0 || lightCount == 0) ? 140 : (darkMode + lightMode) / 2;
    thresholdInPlace(crop, threshold);
    return recognizeTextLine(crop, crop.rect(), cache);
}
