#include "recognition/connectortracing.h"

#include "recognition/connectorends.h"
#include "recognition/recognitiongeometry.h"
#include "recognition/rightangledconnectors.h"
#include "recognition/strokefollower.h"

#include <QPoint>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

std::vector<uchar> grownConnectorInk(const QImage& ink, const std::vector<uchar>& excluded, int radius)
{
    const int w = ink.width(), h = ink.height();
    std::vector<uchar> grown(static_cast<size_t>(w) * h, 0);
    if (w == 0 || h == 0)
        return grown;
    const auto at = [w](int x, int y) { return static_cast<size_t>(y) * w + x; };
    // The ink itself is bit 1; what the strokes reach is bit 2.
    for (int y = 0; y < h; ++y) {
        const uchar* line = ink.constScanLine(y);
        for (int x = 0; x < w; ++x)
            grown[at(x, y)] = line[x] == 0 && !excluded[at(x, y)];
    }
    // Along each of four directions, runs of ink long enough to be a stroke
    // going that way reach on by radius at both ends; a gap is thus closed
    // only between pieces of one stroke, or where a stroke runs into
    // another, never sideways between strokes that merely pass close by.
    const auto reach = [&](int x, int y, int dx, int dy) {
        for (int k = 1; k <= radius; ++k) {
            x += dx;
            y += dy;
            if (x < 0 || y < 0 || x >= w || y >= h || excluded[at(x, y)])
                return;
            grown[at(x, y)] |= 2;
        }
    };
    forEachStraightRun(grown, w, h, 1, ConnectorStrokeRun, [&](int x, int y, int sx, int sy, int length) {
        reach(x, y, -sx, -sy);
        reach(x + (length - 1) * sx, y + (length - 1) * sy, sx, sy);
    });
    return grown;
}


namespace {

// Whether the component's pixels join the band in front of box a to the
// band in front of box b along a way that keeps out of the band, all but
// its outer two pixels, of every other box in touched.
// seen is a buffer of w * h marks kept between calls; mark is one not
// used there before.
bool inkJoinsApart(const std::vector<int>& label, int w, int h, int component, const QList<QRectF>& boxes,
                   const std::vector<int>& touched, int a, int b, std::vector<int>& seen, int mark)
{
    const auto within = [&](int box, int x, int y, double band) {
        const QRectF& r = boxes.at(box);
        return x >= r.left() - band && x <= r.right() + band && y >= r.top() - band && y <= r.bottom() + band;
    };
    const double band = ConnectorTouchReach;
    const auto near = [&](int box, int x, int y) { return within(box, x, y, band); };
    const QRectF& from = boxes.at(a);
    const int x0 = std::max(0, int(std::floor(from.left() - band))), x1 = std::min(w - 1, int(std::ceil(from.right() + band)));
    const int y0 = std::max(0, int(std::floor(from.top() - band))), y1 = std::min(h - 1, int(std::ceil(from.bottom() + band)));
    if (seen.size() != static_cast<size_t>(w) * h)
        seen.assign(static_cast<size_t>(w) * h, 0);
    std::deque<QPoint> queue;
    const auto allowed = [&](int x, int y) {
        if (label[static_cast<size_t>(y) * w + x] != component)
            return false;
        for (int box : touched)
            if (box != a && box != b && within(box, x, y, band - 2))
                return false;
        return true;
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (allowed(x, y)) {
                seen[static_cast<size_t>(y) * w + x] = mark;
                queue.push_back(QPoint(x, y));
            }
    static const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!queue.empty()) {
        const QPoint p = queue.front();
        queue.pop_front();
        if (near(b, p.x(), p.y()))
            return true;
        for (int k = 0; k < 8; ++k) {
            const int nx = p.x() + dx[k], ny = p.y() + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[static_cast<size_t>(ny) * w + nx] == mark
                || !allowed(nx, ny))
                continue;
            seen[static_cast<size_t>(ny) * w + nx] = mark;
            queue.push_back(QPoint(nx, ny));
        }
    }
    return false;
}

// The stretch of the shortest way along the component's pixels from a
// stroke end in from to one in to: its length over the straight line
// between the two ends, the least over every pair of them. Ways longer
// than past times that line are not searched: past is returned for them,
// as where no way is found. Negative when either list is empty.
double inkWayStretch(const std::vector<int>& label, int w, int h, int component,
                     const std::vector<StrokeEnd>& from, const std::vector<StrokeEnd>& to, double past)
{
    if (from.empty() || to.empty())
        return -1;
    const auto mine = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && label[static_cast<size_t>(y) * w + x] == component;
    };
    double best = past;
    using Entry = std::pair<double, qint64>;
    for (const StrokeEnd& e : from)
        for (const StrokeEnd& f : to) {
            const double straight = std::hypot(f.at.x() - e.at.x(), f.at.y() - e.at.y());
            if (straight < 1)
                continue;
            const double longest = best * straight;
            std::unordered_map<qint64, double> distance;
            std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
            const int ex = int(std::lround(e.at.x())), ey = int(std::lround(e.at.y()));
            for (int dy = -StrokeEndWindow; dy <= StrokeEndWindow; ++dy)
                for (int dx = -StrokeEndWindow; dx <= StrokeEndWindow; ++dx)
                    if (mine(ex + dx, ey + dy)) {
                        const qint64 key = qint64(ey + dy) * w + (ex + dx);
                        distance[key] = 0;
                        queue.push({0.0, key});
                    }
            while (!queue.empty()) {
                const auto [d, key] = queue.top();
                queue.pop();
                if (d >= longest)
                    break;
                if (d > distance[key])
                    continue;
                const int x = int(key % w), y = int(key / w);
                if (std::abs(x - f.at.x()) <= StrokeEndWindow && std::abs(y - f.at.y()) <= StrokeEndWindow) {
                    best = std::min(best, d / straight);
                    break;
                }
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || !mine(x + dx, y + dy))
                            continue;
                        const double next = d + (dx != 0 && dy != 0 ? M_SQRT2 : 1.0);
                        const qint64 to = qint64(y + dy) * w + (x + dx);
                        const auto known = distance.find(to);
                        if (known == distance.end() || next < known->second) {
                            distance[to] = next;
                            queue.push({next, to});
                        }
                    }
            }
        }
    return best;
}

} // namespace

bool closedByLines(const QImage& ink, const QRectF& box)
{
    const int w = ink.width(), h = ink.height();
    const auto inked = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && ink.constScanLine(y)[x] == 0; };
    // The ink of a side carried on beyond a corner as a thin line: along
    // the side's band of rows (or columns), from 4 to 14 pixels beyond the
    // corner, ink across at most 4 pixels of the band and its surroundings,
    // but for a few steps where another line crosses it.
    const auto carriedOn = [&](bool horizontal, double at, double corner, int direction) {
        int crossed = 0;
        for (int k = 4; k <= 14; ++k) {
            int inkedAcross = 0;
            bool inBand = false;
            for (int d = -5; d <= 7; ++d) {
                const int along = int(std::lround(corner)) + direction * k;
                const int offset = direction > 0 ? -d : d;
                const int across = int(std::lround(at)) + offset;
                if (horizontal ? inked(along, across) : inked(across, along)) {
                    ++inkedAcross;
                    inBand = inBand || (d >= -1 && d <= 3);
                }
            }
            if ((!inBand || inkedAcross > 4) && ++crossed > RunOnCrossedSteps)
                return false;
        }
        return true;
    };
    const double l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    // The top and bottom sides beyond the left and right corners, and the
    // left and right sides beyond the top and bottom corners; the band of
    // each lies inside the box's edge. Cells stacked or set side by side
    // carry their sides on one way only; lines that close a rectangle cross
    // one another at its corners and run on both ways.
    const bool across = carriedOn(true, t + 1, l, -1) || carriedOn(true, t + 1, r, 1) || carriedOn(true, b - 1, l, -1)
                        || carriedOn(true, b - 1, r, 1);
    const bool down = carriedOn(false, l + 1, t, -1) || carriedOn(false, l + 1, b, 1) || carriedOn(false, r - 1, t, -1)
                      || carriedOn(false, r - 1, b, 1);
    return across && down;
}

int connectorGapReachForText(double lineHeight)
{
    return std::clamp(int(std::lround(0.4 * lineHeight)), ConnectorGapReach, 14);
}

namespace {

// Where a pixel lies round a box: in front of one of its sides, or
// diagonally off one of its corners.
enum ApproachSlot : int {
    LeftSide,
    RightSide,
    TopSide,
    BottomSide,
    TopLeftCorner,
    TopRightCorner,
    BottomLeftCorner,
    BottomRightCorner,
    ApproachSlots
};

// A stroke ends at a box when its ink comes within ApproachNear pixels of
// a side (one less off a corner) and its reach runs out to ApproachFar or
// farther: only the reach of a stroke that turns or stops farther off
// does not end it there.
constexpr int ApproachNear = 8;
constexpr int ApproachFar = 11;
// Nearer than any ink comes: an approach nothing has reached yet.
constexpr int NoApproach = 1 << 20;
// Pieces of ink with fewer real pixels than this outside the boxes are
// specks, not connectors.
constexpr int LeastConnectorInk = 18;

// How one piece of ink comes up to one slot of one box.
struct Approach
{
    int nearest = NoApproach, farthest = -1;
    bool ink = false;  // some of it drawn, not only reached
};

using BoxApproaches = std::pair<int, std::array<Approach, ApproachSlots>>;

// The slot round box b that the point lies in, within reach of it, and
// how far off it lies; -1 inside the box or beyond reach.
int approachSlot(const QRectF& b, double px, double py, double reach, double& distance)
{
    if (px < b.left() - reach || px > b.right() + reach || py < b.top() - reach || py > b.bottom() + reach)
        return -1;
    int slot = -1;
    distance = 0;
    if (py >= b.top() && py <= b.bottom()) {
        if (px < b.left()) {
            slot = LeftSide;
            distance = b.left() - px;
        } else if (px > b.right()) {
            slot = RightSide;
            distance = px - b.right();
        }
    } else if (px >= b.left() && px <= b.right()) {
        if (py < b.top()) {
            slot = TopSide;
            distance = b.top() - py;
        } else {
            slot = BottomSide;
            distance = py - b.bottom();
        }
    } else {
        // Diagonally off a corner: a stroke must come right up to the box
        // there, as a line ending at the corner does.
        const bool right = px > b.right(), below = py > b.bottom();
        slot = TopLeftCorner + (right ? 1 : 0) + (below ? 2 : 0);
        distance = std::hypot(px - (right ? b.right() : b.left()), py - (below ? b.bottom() : b.top()));
    }
    return distance > reach ? -1 : slot;
}

// Pixels inside some box's zone, borders included, marked once.
std::vector<uchar> zoneMask(const QList<QRectF>& boxes, int w, int h)
{
    std::vector<uchar> mask(static_cast<size_t>(w) * h, 0);
    for (const QRectF& b : boxes) {
        const QRectF r = b.adjusted(-ZoneMargin, -ZoneMargin, ZoneMargin, ZoneMargin);
        if (r.width() < 0 || r.height() < 0)
            continue;
        const int x0 = std::max(0, static_cast<int>(std::ceil(r.left())));
        const int x1 = std::min(w - 1, static_cast<int>(std::floor(r.right())));
        const int y0 = std::max(0, static_cast<int>(std::ceil(r.top())));
        const int y1 = std::min(h - 1, static_cast<int>(std::floor(r.bottom())));
        for (int y = y0; y <= y1; ++y)
            std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(y) * w + x0, std::max(0, x1 - x0 + 1), uchar(1));
    }
    return mask;
}

// One piece of ink flooded over the reach of the strokes.
struct InkPiece
{
    std::vector<QPoint> pixels;  // its real ink
    std::vector<BoxApproaches> approaches;
    qint64 count = 0;  // real pixels
};

// What the piece's strokes make of the boxes they reach.
struct PieceReading
{
    std::vector<int> touched;  // boxes a stroke ends at, ascending
    // The way each stroke comes in to its box, and whether a marker is
    // drawn there.
    std::vector<std::pair<int, StrokeEnd>> strokeEnds;
    // The pairs guessed among boxes whose strokes were lost, with the
    // stroke ends at each of their boxes, read once.
    std::vector<QPair<int, int>> guessed;
    QHash<int, std::vector<StrokeEnd>> endsOf;
    std::vector<QPair<int, int>> pairs;  // the links it makes
    // Per pair, the end the marks drawn show to be its Many end (as
    // RecognizedLink::markedMany).
    std::vector<int> markedMany;
    // Per pair, whether a circle marks its first (second) box's end
    // optional.
    std::vector<std::pair<bool, bool>> optional;
};

// Follows every piece of connector ink in a picture to the boxes it
// links, among boxes none of which lines close.
class ConnectorTracer
{
public:
    ConnectorTracer(const QImage& ink, const QList<QRectF>& boxes, int gapReach)
        : m_ink(ink), m_w(ink.width()), m_h(ink.height()), m_boxes(boxes), m_gapReach(gapReach),
          m_zones(zoneMask(boxes, m_w, m_h)),
          // Connectors are drawn dashed, or broken by the label written on
          // them: pieces of one stroke closer than a small gap belong
          // together. The flood runs over the ink reached along the
          // strokes; only real ink touches boxes and counts towards a
          // piece's size.
          m_reach(grownConnectorInk(ink, m_zones, gapReach)),
          m_visited(static_cast<size_t>(m_w) * m_h, 0), m_follower(m_reach, m_w, m_h, boxes, false),
          // Lines drawn with right angles run along the sides of the boxes
          // they pass, close by.
          m_pastSides(m_reach, m_w, m_h, boxes, true)
    {
    }

    QList<RecognizedLink> trace()
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                if (!isInk(x, y) || m_visited[at(x, y)] || m_zones[at(x, y)])
                    continue;
                m_visited[at(x, y)] = ++m_component;
                const InkPiece piece = flood(QPoint(x, y));
                if (piece.count < LeastConnectorInk)
                    continue;
                record(read(piece));
            }
        joinLinesUnderBoxes(m_links, m_lone, m_ends, m_makers, m_boxes);
        return m_links;
    }

private:
    size_t at(int x, int y) const { return static_cast<size_t>(y) * m_w + x; }
    bool isInk(int x, int y) const { return m_ink.constScanLine(y)[x] == 0; }
    double endScale() const { return double(m_gapReach) / ConnectorGapReach; }

    // Floods the piece of ink from start (already marked), noting how it
    // comes up to the boxes. The reach of a stroke counts towards its
    // approach: the last dash of a dashed line may stop short of the box.
    InkPiece flood(QPoint start)
    {
        static const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
        static const int dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
        InkPiece piece;
        m_queue.clear();
        m_queue.push_back(start);
        while (!m_queue.empty()) {
            const QPoint p = m_queue.front();
            m_queue.pop_front();
            const bool real = isInk(p.x(), p.y());
            piece.count += real;
            if (real)
                piece.pixels.push_back(p);
            for (int i = 0; i < m_boxes.size(); ++i) {
                double distance = 0;
                const int slot = approachSlot(m_boxes.at(i), p.x(), p.y(), ConnectorTouchReach, distance);
                if (slot < 0)
                    continue;
                auto entry = std::find_if(piece.approaches.begin(), piece.approaches.end(),
                                          [i](const BoxApproaches& e) { return e.first == i; });
                if (entry == piece.approaches.end()) {
                    piece.approaches.push_back({i, {}});
                    entry = piece.approaches.end() - 1;
                }
                Approach& a = entry->second[static_cast<size_t>(slot)];
                const int d = int(std::lround(distance));
                a.nearest = std::min(a.nearest, d);
                a.farthest = std::max(a.farthest, d);
                a.ink = a.ink || real;
            }
            for (int k = 0; k < 8; ++k) {
                const int nx = p.x() + dx[k], ny = p.y() + dy[k];
                if (nx < 0 || ny < 0 || nx >= m_w || ny >= m_h)
                    continue;
                int& seen = m_visited[at(nx, ny)];
                if (seen || !m_reach[at(nx, ny)] || m_zones[at(nx, ny)])
                    continue;
                seen = m_component;
                m_queue.push_back(QPoint(nx, ny));
            }
        }
        return piece;
    }

    static std::vector<int> touchedBoxes(const std::vector<BoxApproaches>& approaches)
    {
        std::vector<int> touched;
        for (const auto& entry : approaches) {
            bool ends = false;
            for (size_t slot = 0; slot < entry.second.size(); ++slot) {
                const Approach& a = entry.second[slot];
                const int near = slot < TopLeftCorner ? ApproachNear : ApproachNear - 1;
                ends = ends || (a.ink && a.nearest <= near && a.farthest >= ApproachFar);
            }
            if (ends)
                touched.push_back(entry.first);
        }
        std::sort(touched.begin(), touched.end());
        return touched;
    }

    PieceReading read(const InkPiece& piece)
    {
        PieceReading r;
        r.touched = touchedBoxes(piece.approaches);
        for (const int box : r.touched) {
            StrokeEnd end;
            if (loneStrokeEnd(piece.pixels, m_boxes.at(box), endScale(), end))
                r.strokeEnds.push_back({box, end});
        }
        // Ink reaching two boxes joins them; where it reaches more, the
        // strokes are followed through their crossings to the box at which
        // each ends.
        for (size_t a = 0; a < r.touched.size(); ++a)
            for (size_t b = a + 1; b < r.touched.size(); ++b)
                r.pairs.push_back(QPair<int, int>(r.touched[a], r.touched[b]));
        if (r.touched.size() > 2)
            followThroughCrossings(piece, r);
        // Connectors drawn with right angles are told apart by their
        // strokes, through crossings and the words written on them.
        if (!r.touched.empty())
            splitRightAngled(piece, r);
        readMarks(piece, r);
        return r;
    }

    // The marks at both ends of every pair: at each box the stroke end
    // that leads most nearly towards the other box.
    void readMarks(const InkPiece& piece, PieceReading& r)
    {
        QHash<int, std::vector<StrokeEnd>> endsOf = r.endsOf;
        const auto endAt = [&](int box, int other) -> const StrokeEnd* {
            if (r.touched.size() == 2)
                for (const auto& end : r.strokeEnds)
                    if (end.first == box)
                        return &end.second;
            if (!endsOf.contains(box))
                endsOf.insert(box, strokeEndsAt(piece.pixels, m_boxes.at(box), endScale()));
            return endTowards(*endsOf.constFind(box), m_boxes.at(other).center());
        };
        for (const QPair<int, int>& pair : r.pairs) {
            const StrokeEnd* a = endAt(pair.first, pair.second);
            const StrokeEnd* b = endAt(pair.second, pair.first);
            const EndMark ma = a ? endMarkAt(m_ink, m_boxes.at(pair.first), *a, endScale()) : EndMark::Unknown;
            const EndMark mb = b ? endMarkAt(m_ink, m_boxes.at(pair.second), *b, endScale()) : EndMark::Unknown;
            int many = -1;
            if (ma == EndMark::Many && mb != EndMark::Many)
                many = 0;
            else if (mb == EndMark::Many && ma != EndMark::Many)
                many = 1;
            r.markedMany.push_back(many);
            r.optional.push_back({a && optionalEndAt(m_ink, m_boxes.at(pair.first), *a, endScale()),
                                  b && optionalEndAt(m_ink, m_boxes.at(pair.second), *b, endScale())});
        }
    }

    void followThroughCrossings(const InkPiece& piece, PieceReading& r)
    {
        std::vector<QPair<int, int>> followed;
        for (const int a : r.touched)
            for (const int b : m_follower.partners(a, m_visited, m_component))
                if (std::binary_search(r.touched.begin(), r.touched.end(), b))
                    followed.push_back(QPair<int, int>(std::min(a, b), std::max(a, b)));
        // Boxes whose strokes could not be followed anywhere keep what the
        // ink joins them to among themselves.
        const auto lost = [&](int box) {
            return std::none_of(followed.begin(), followed.end(),
                                [box](const QPair<int, int>& p) { return p.first == box || p.second == box; });
        };
        // Unless the ways their strokes come in to them rule the pair out.
        const auto endAt = [&r](int box) -> const StrokeEnd* {
            for (const auto& end : r.strokeEnds)
                if (end.first == box)
                    return &end.second;
            return nullptr;
        };
        std::vector<QPair<int, int>> kept;
        for (const QPair<int, int>& pair : r.pairs)
            if (lost(pair.first) && lost(pair.second) && mayJoin(endAt(pair.first), endAt(pair.second)))
                kept.push_back(pair);
        // Of those, only the pairs that the ends of their strokes lead to:
        // where several boxes lose their strokes in one piece of ink, each
        // pair of them is mostly not joined.
        for (const QPair<int, int>& pair : kept)
            for (const int box : {pair.first, pair.second})
                if (!r.endsOf.contains(box))
                    r.endsOf.insert(box, strokeEndsAt(piece.pixels, m_boxes.at(box), endScale()));
        if (kept.size() > 1)
            kept = pairsStrokesLeadTo(kept, r.endsOf, m_boxes);
        r.guessed = kept;
        followed.insert(followed.end(), kept.begin(), kept.end());
        std::sort(followed.begin(), followed.end());
        followed.erase(std::unique(followed.begin(), followed.end()), followed.end());
        // A pair is kept only when its ink runs from one box to the other
        // without coming up to a third: strokes that meet at a third box
        // (several connectors ending at one place on it) each end there.
        std::vector<QPair<int, int>> apart;
        for (const QPair<int, int>& pair : followed)
            if (inkJoinsApart(m_visited, m_w, m_h, m_component, m_boxes, r.touched, pair.first, pair.second,
                              m_apartSeen, ++m_apartMark))
                apart.push_back(pair);
        r.pairs = apart;
    }

    void splitRightAngled(const InkPiece& piece, PieceReading& r)
    {
        const RightAngledLinks strokes = traceRightAngledConnectors(piece.pixels, m_boxes, m_gapReach);
        // Only when the strokes account for nearly every box the ink
        // reaches: a curve that merely runs straight for a while leaves
        // some of its boxes unjoined. The few they leave keep what the ink
        // was followed to.
        const auto joined = [&strokes](int box) {
            return std::any_of(strokes.pairs.begin(), strokes.pairs.end(),
                               [box](const QPair<int, int>& p) { return p.first == box || p.second == box; })
                || std::find(strokes.undecided.begin(), strokes.undecided.end(), box) != strokes.undecided.end();
        };
        const auto unjoined = std::count_if(r.touched.begin(), r.touched.end(), [&joined](int box) { return !joined(box); });
        if (!strokes.rightAngled || unjoined * 4 > qint64(r.touched.size()))
            return;
        // A pair the ink was followed to is kept where the strokes,
        // followed on past the sides of boxes they run along, still lead
        // from one box to the other.
        QHash<int, std::vector<int>> pastPartners;
        const auto followedPast = [&](const QPair<int, int>& pair) {
            for (const auto& [a, b] : {std::pair(pair.first, pair.second), std::pair(pair.second, pair.first)}) {
                if (!pastPartners.contains(a))
                    pastPartners.insert(a, m_pastSides.partners(a, m_visited, m_component));
                const std::vector<int>& found = pastPartners[a];
                if (std::binary_search(found.begin(), found.end(), b))
                    return true;
            }
            return false;
        };
        // Strokes that join more than two boxes (where lines branch or run
        // into one another) link none of them: a guess there would mostly
        // invent links. Nor a guess whose stroke ends the ink joins only by
        // a way round through the lanes of other lines. Each stroke end at
        // a box is one connector: a box the strokes left unjoined takes no
        // more guesses than it has ends, the most direct first.
        std::vector<QPair<int, int>> byStrokes = strokes.pairs;
        std::vector<std::pair<double, QPair<int, int>>> guesses;
        for (const QPair<int, int>& pair : r.pairs) {
            if (joined(pair.first) && joined(pair.second))
                continue;
            if (std::find(r.guessed.begin(), r.guessed.end(), pair) == r.guessed.end()) {
                if (r.touched.size() <= 2 || followedPast(pair))
                    byStrokes.push_back(pair);
                continue;
            }
            const double stretch = inkWayStretch(m_visited, m_w, m_h, m_component, r.endsOf.value(pair.first),
                                                 r.endsOf.value(pair.second), RightAngledGuessStretch);
            if (stretch < RightAngledGuessStretch)
                guesses.push_back({stretch, pair});
        }
        std::stable_sort(guesses.begin(), guesses.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QHash<int, int> taken;
        const auto open = [&](int box) {
            return joined(box) || taken.value(box) < std::max(1, int(r.endsOf.value(box).size()));
        };
        // What the strokes lead to is no guess; only the guesses taken here
        // are.
        r.guessed.clear();
        for (const auto& guess : guesses) {
            if (!open(guess.second.first) || !open(guess.second.second))
                continue;
            ++taken[guess.second.first];
            ++taken[guess.second.second];
            byStrokes.push_back(guess.second);
            r.guessed.push_back(guess.second);
        }
        r.pairs = byStrokes;
    }

    void record(const PieceReading& r)
    {
        for (const auto& end : r.strokeEnds) {
            m_ends.counted += 1;
            m_ends.marked += !end.second.plain;
            for (const QPair<int, int>& key : r.pairs)
                if (end.second.plain && (key.first == end.first || key.second == end.first))
                    m_ends.plainLinks.insert(key);
        }
        if (r.touched.size() == 2 && r.pairs.size() == 1 && r.strokeEnds.size() == 2)
            m_lone.push_back({r.pairs.front(), {r.strokeEnds[0].second, r.strokeEnds[1].second}});
        for (size_t k = 0; k < r.pairs.size(); ++k) {
            const QPair<int, int>& key = r.pairs[k];
            const int many = k < r.markedMany.size() ? r.markedMany[k] : -1;
            const std::pair<bool, bool> optional = k < r.optional.size() ? r.optional[k] : std::pair(false, false);
            ++m_makers[key];
            const bool guess = std::find(r.guessed.begin(), r.guessed.end(), key) != r.guessed.end();
            if (m_linked.contains(key)) {
                RecognizedLink& known = m_links[m_linked.value(key)];
                // Followed once, the link is no guess.
                if (!guess)
                    known.guessed = false;
                if (known.markedMany < 0)
                    known.markedMany = many;
                known.fromOptional = known.fromOptional || optional.first;
                known.toOptional = known.toOptional || optional.second;
                continue;
            }
            m_linked.insert(key, int(m_links.size()));
            RecognizedLink link;
            link.from = key.first;
            link.to = key.second;
            link.guessed = guess;
            link.markedMany = many;
            link.fromOptional = optional.first;
            link.toOptional = optional.second;
            m_links.append(link);
        }
    }

    const QImage& m_ink;
    const int m_w, m_h;
    const QList<QRectF>& m_boxes;
    const int m_gapReach;
    const std::vector<uchar> m_zones;
    const std::vector<uchar> m_reach;
    std::vector<int> m_visited;  // the piece of every pixel flooded, from 1
    int m_component = 0;
    const StrokeFollower m_follower;
    const StrokeFollower m_pastSides;
    std::deque<QPoint> m_queue;
    std::vector<int> m_apartSeen;  // for inkJoinsApart
    int m_apartMark = 0;
    QList<RecognizedLink> m_links;
    QHash<QPair<int, int>, int> m_linked;  // the index of each pair's link
    // How many pieces of ink made each link, and the pieces joining just
    // two boxes.
    QHash<QPair<int, int>, int> m_makers;
    std::vector<LoneLink> m_lone;
    MarkedEnds m_ends;
};

} // namespace

QList<RecognizedLink> traceRasterConnectors(const QImage& mask, const QList<QRectF>& boxes, int gapReach)
{
    if (mask.isNull() || boxes.isEmpty())
        return {};
    const QImage ink = mask.format() == QImage::Format_Grayscale8 ? mask : mask.convertToFormat(QImage::Format_Grayscale8);
    // Rectangles that connectors close (lines leaving one side of a table
    // and turning, a line round a word) are no tables: the lines run on
    // through them, and no connector ends there.
    QList<int> kept;
    QList<QRectF> tables;
    for (int i = 0; i < boxes.size(); ++i)
        if (!closedByLines(ink, boxes.at(i))) {
            kept.append(i);
            tables.append(boxes.at(i));
        }
    if (tables.isEmpty())
        return {};
    QList<RecognizedLink> links = ConnectorTracer(ink, tables, gapReach).trace();
    for (RecognizedLink& link : links) {
        link.from = kept.at(link.from);
        link.to = kept.at(link.to);
    }
    return links;
}
