#include "recognition/rightangledconnectors.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// Strokes at least this long count; shorter runs are letters, bars and the
// prongs of crow's feet.
constexpr int MinStroke = 9;
// Ends this close meet at a corner; a stroke this close to another's end
// runs into it.
constexpr double CornerReach = 4;
// How far a stroke may end short of a box side it faces.
constexpr double BoxReach = 17;
// The share of a gap between two pieces of one line that the word written
// there covers at least.
constexpr double WordGapCover = 0.3;

struct Stroke
{
    bool horizontal = true;
    double at = 0;           // the row (horizontal) or column it runs along
    double from = 0, to = 0; // its extent along that direction
    int rows = 0;            // rows (or columns) of runs it was made of
    // Ends that meet another stroke (at a corner, or beyond a gap): they
    // end at no box.
    bool fromJoined = false, toJoined = false;
    // Ends that the next piece of the same line follows on from, beyond a
    // gap: a line crossing there is crossed, not turned into.
    bool fromStraight = false, toStraight = false;
    // The extent of its runs on the last line it was seen on, and on the
    // one before.
    int lastLine = -1;
    std::pair<double, double> last, before;
};

// The runs of set pixels of at least MinStroke along rows (horizontal) or
// columns, joined across neighbouring rows into strokes.
std::vector<Stroke> strokesOf(const std::vector<uchar>& bits, int w, int h, int x0, int y0, bool horizontal,
                              qint64& covered)
{
    std::vector<Stroke> strokes;
    const int lines = horizontal ? h : w, length = horizontal ? w : h;
    // Strokes still open at the previous line, by index.
    std::vector<int> open, next;
    for (int line = 0; line < lines; ++line) {
        next.clear();
        int k = 0;
        while (k < length) {
            const auto set = [&](int i) {
                return horizontal ? bits[static_cast<size_t>(line) * w + i] != 0
                                  : bits[static_cast<size_t>(i) * w + line] != 0;
            };
            if (!set(k)) {
                ++k;
                continue;
            }
            int e = k;
            while (e + 1 < length && set(e + 1))
                ++e;
            if (e - k + 1 >= MinStroke) {
                covered += e - k + 1;
                const double a = k + (horizontal ? x0 : y0), b = e + (horizontal ? x0 : y0);
                const double c = line + (horizontal ? y0 : x0);
                int joined = -1;
                for (int s : open) {
                    Stroke& o = strokes[static_cast<size_t>(s)];
                    // Measured against its runs on the line before, not
                    // against all it spans: the letters of a word written
                    // across two lines close together would otherwise carry
                    // the one stroke over onto the other.
                    const auto [of, ot] = o.lastLine == line ? o.before : o.last;
                    if (std::min(ot, b) - std::max(of, a) >= 0.5 * std::min(ot - of, b - a)) {
                        if (o.lastLine != line) {
                            o.before = o.last;
                            o.last = {a, b};
                            o.lastLine = line;
                        } else {
                            o.last = {std::min(o.last.first, a), std::max(o.last.second, b)};
                        }
                        o.at = (o.at * o.rows + c) / (o.rows + 1);
                        ++o.rows;
                        o.from = std::min(o.from, a);
                        o.to = std::max(o.to, b);
                        joined = s;
                        break;
                    }
                }
                if (joined < 0) {
                    joined = int(strokes.size());
                    Stroke fresh;
                    fresh.horizontal = horizontal;
                    fresh.at = c;
                    fresh.from = a;
                    fresh.to = b;
                    fresh.rows = 1;
                    fresh.lastLine = line;
                    fresh.last = fresh.before = {a, b};
                    strokes.push_back(fresh);
                }
                if (std::find(next.begin(), next.end(), joined) == next.end())
                    next.push_back(joined);
            }
            k = e + 1;
        }
        open.swap(next);
    }
    // A stroke many lines thick is a filled area (a label patch, an
    // arrowhead), not a line.
    strokes.erase(std::remove_if(strokes.begin(), strokes.end(),
                                 [](const Stroke& s) { return s.rows > 4 && s.rows * 2 > s.to - s.from; }),
                  strokes.end());
    return strokes;
}

// The strokes less the runs of ink that are no lines: short strokes
// crowded together are the letters of a word written on the lines
// (thickened into runs of ink), and thin runs lying along a longer stroke,
// touching it and within its length, are its thickening or a word written
// over it. Taken for corners, they would join the lines they lie on.
std::vector<Stroke> withoutLettering(const std::vector<Stroke>& strokes)
{
    const auto shortStroke = [](const Stroke& s) { return s.to - s.from < 2.5 * MinStroke; };
    const auto area = [](const Stroke& s) {
        const double half = 0.5 * s.rows + 3;
        return s.horizontal ? QRectF(s.from - 3, s.at - half, s.to - s.from + 6, 2 * half)
                            : QRectF(s.at - half, s.from - 3, 2 * half, s.to - s.from + 6);
    };
    const auto alongLonger = [](const Stroke& a, const Stroke& b) {
        return b.horizontal == a.horizontal && b.to - b.from > a.to - a.from && a.rows <= 2
            && std::abs(a.at - b.at) <= 0.5 * (a.rows + b.rows) + 1 && a.from >= b.from - 3 && a.to <= b.to + 3;
    };
    std::vector<bool> isShort;
    std::vector<QRectF> areas;
    for (const Stroke& s : strokes) {
        isShort.push_back(shortStroke(s));
        areas.push_back(area(s));
    }
    std::vector<Stroke> kept;
    for (size_t i = 0; i < strokes.size(); ++i) {
        int crowd = 0;
        bool along = false;
        for (size_t j = 0; j < strokes.size(); ++j) {
            if (j == i)
                continue;
            crowd += isShort[i] && isShort[j] && areas[i].intersects(areas[j]);
            along = along || alongLonger(strokes[i], strokes[j]);
        }
        if (crowd < 2 && !along)
            kept.push_back(strokes[i]);
    }
    return kept;
}

} // namespace

RightAngledLinks traceRightAngledConnectors(const std::vector<QPoint>& pixels, const QList<QRectF>& boxes,
                                            int gapReach)
{
    RightAngledLinks out;
    if (pixels.empty())
        return out;
    int x0 = pixels.front().x(), x1 = x0, y0 = pixels.front().y(), y1 = y0;
    for (const QPoint& p : pixels) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<uchar> bits(static_cast<size_t>(w) * h, 0);
    for (const QPoint& p : pixels)
        bits[static_cast<size_t>(p.y() - y0) * w + (p.x() - x0)] = 1;
    qint64 covered = 0;
    std::vector<Stroke> strokes = strokesOf(bits, w, h, x0, y0, true, covered);
    for (const Stroke& s : strokesOf(bits, w, h, x0, y0, false, covered))
        strokes.push_back(s);
    // Pixels where strokes cross count twice; letters and arrowheads count
    // against.
    out.rightAngled = !strokes.empty() && covered >= qint64(0.8 * double(pixels.size()));
    if (!out.rightAngled)
        return out;

    strokes = withoutLettering(strokes);
    const int n = int(strokes.size());
    std::vector<int> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](int i) {
        while (parent[static_cast<size_t>(i)] != i)
            i = parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
        return i;
    };
    const auto inkBetween = [&](const Stroke& s, double from, double to) {
        // Ink of the piece in the gap, within a line height of the stroke:
        // the word written over it. A word covers much of the gap; a line
        // crossing there, a pixel or two of it.
        int count = 0, covered = 0, length = 0;
        for (double a = from + 1; a < to; a += 1) {
            bool any = false;
            ++length;
            for (int d = -8; d <= 8; ++d) {
                const int x = int(std::lround(s.horizontal ? a : s.at + d)) - x0;
                const int y = int(std::lround(s.horizontal ? s.at + d : a)) - y0;
                if (x >= 0 && y >= 0 && x < w && y < h && bits[static_cast<size_t>(y) * w + x]) {
                    ++count;
                    any = true;
                }
            }
            covered += any;
        }
        return count >= 6 && covered >= WordGapCover * length;
    };
    const double wordReach = 14.0 * gapReach;
    // Two pieces of one line, in line and apart by a gap (the word written
    // there, or a dash); their ends there are followed on from.
    const auto piecesOfOneLine = [&](Stroke& a, Stroke& b) {
        if (std::abs(a.at - b.at) > 2.5)
            return false;
        Stroke& first = a.from <= b.from ? a : b;
        Stroke& second = a.from <= b.from ? b : a;
        const double gap = second.from - first.to;
        const bool meet = gap <= 2.0 * gapReach
                          || (gap <= (a.horizontal ? wordReach : 0.5 * wordReach) && inkBetween(first, first.to, second.from));
        if (meet && gap > 0) {
            first.toJoined = first.toStraight = true;
            second.fromJoined = second.fromStraight = true;
        }
        return meet;
    };
    // A short stroke across another, sticking out on both sides, is a bar
    // marking the end, not a line of its own.
    const auto bar = [](const Stroke& across, double at) {
        return across.to - across.from < 2.5 * MinStroke && at - across.from >= 2.5 && across.to - at >= 2.5;
    };
    // A corner, or one stroke running into the other; strokes crossing go
    // on each their own way, and so does a line through an end that the
    // next piece of it follows on from.
    const auto corner = [&](Stroke& a, Stroke& b) {
        Stroke& hs = a.horizontal ? a : b;
        Stroke& vs = a.horizontal ? b : a;
        const bool alongH = vs.at >= hs.from - CornerReach && vs.at <= hs.to + CornerReach;
        const bool alongV = hs.at >= vs.from - CornerReach && hs.at <= vs.to + CornerReach;
        const bool hFrom = !hs.fromStraight && std::abs(vs.at - hs.from) <= CornerReach;
        const bool hTo = !hs.toStraight && std::abs(vs.at - hs.to) <= CornerReach;
        const bool vFrom = !vs.fromStraight && std::abs(hs.at - vs.from) <= CornerReach;
        const bool vTo = !vs.toStraight && std::abs(hs.at - vs.to) <= CornerReach;
        const bool endsH = hFrom || hTo, endsV = vFrom || vTo;
        const bool meet = alongH && alongV && (endsH || endsV) && !bar(vs, hs.at) && !bar(hs, vs.at);
        if (meet && endsH)
            (hFrom ? hs.fromJoined : hs.toJoined) = true;
        if (meet && endsV)
            (vFrom ? vs.fromJoined : vs.toJoined) = true;
        return meet;
    };
    // Pieces of one line first, then the corners between lines.
    for (const bool alike : {true, false})
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                Stroke& a = strokes[static_cast<size_t>(i)];
                Stroke& b = strokes[static_cast<size_t>(j)];
                if ((a.horizontal == b.horizontal) != alike)
                    continue;
                if (alike ? piecesOfOneLine(a, b) : corner(a, b))
                    parent[static_cast<size_t>(root(i))] = root(j);
            }

    // The boxes whose sides the ends of strokes face, per connector.
    std::vector<std::vector<int>> reached(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Stroke& s = strokes[static_cast<size_t>(i)];
        for (int b = 0; b < boxes.size(); ++b) {
            const QRectF& r = boxes.at(b);
            bool faces = false;
            if (s.horizontal && s.at >= r.top() && s.at <= r.bottom()) {
                faces = (!s.fromJoined && r.right() <= s.from + 3 && s.from - r.right() <= BoxReach)
                        || (!s.toJoined && r.left() >= s.to - 3 && r.left() - s.to <= BoxReach);
            } else if (!s.horizontal && s.at >= r.left() && s.at <= r.right()) {
                faces = (!s.fromJoined && r.bottom() <= s.from + 3 && s.from - r.bottom() <= BoxReach)
                        || (!s.toJoined && r.top() >= s.to - 3 && r.top() - s.to <= BoxReach);
            }
            if (faces) {
                std::vector<int>& list = reached[static_cast<size_t>(root(i))];
                if (std::find(list.begin(), list.end(), b) == list.end())
                    list.push_back(b);
            }
        }
    }
    for (std::vector<int>& list : reached) {
        std::sort(list.begin(), list.end());
        if (list.size() == 2)
            out.pairs.push_back({list[0], list[1]});
        else if (list.size() > 2)
            out.undecided.insert(out.undecided.end(), list.begin(), list.end());
    }
    return out;
}
