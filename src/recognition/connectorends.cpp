#include "recognition/connectorends.h"

#include "recognition/recognitiongeometry.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The unit vector along v into way; false when v is shorter than a pixel.
bool unitWay(const QPointF& v, QPointF& way)
{
    const double length = std::hypot(v.x(), v.y());
    if (length < 1)
        return false;
    way = v / length;
    return true;
}

// Whether a stroke coming in this way is slanted, not drawn along a row
// or a column.
bool slanted(const QPointF& way)
{
    return std::min(std::abs(way.x()), std::abs(way.y())) > UnderBoxSlantSine;
}

// Whether the stroke coming in at first runs on under the box and comes
// out at second: both slanted (a right-angled connector meets its box
// square), in line with the way from one to the other, and that way
// passing aside from the box's middle (connectors drawn to the box point
// there, from either side).
bool runsOnUnder(const StrokeEnd& first, const StrokeEnd& second, const QRectF& box)
{
    if (!first.plain || !second.plain || !slanted(first.way) || !slanted(second.way))
        return false;
    QPointF way;
    if (!unitWay(second.at - first.at, way))
        return false;
    const double inLine = std::cos(UnderBoxTurnDegrees * M_PI / 180);
    if (QPointF::dotProduct(first.way, way) < inLine || QPointF::dotProduct(-second.way, way) < inLine)
        return false;
    const QPointF r = box.center() - first.at;
    const double miss = std::abs(r.x() * way.y() - r.y() * way.x());
    return miss > UnderBoxMissShare * std::min(box.width(), box.height()) / 2;
}

} // namespace

// The end at box of the one stroke of pixels that comes up to it: false
// when its ink in front of the box lies in more than one piece, or none
// lies farther out to tell its way.
bool loneStrokeEnd(const std::vector<QPoint>& pixels, const QRectF& box, double scale, StrokeEnd& end)
{
    const double farFrom = UnderBoxWayFrom * scale, farTo = UnderBoxWayTo * scale;
    // Each pixel's distance from the box, measured once for the passes below.
    std::vector<double> outside(pixels.size());
    std::vector<QPointF> near;
    QPointF sum;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const QPoint& p = pixels[i];
        outside[i] = distanceToRect(box, QPointF(p));
        if (outside[i] <= ConnectorTouchReach) {
            near.push_back(QPointF(p));
            sum += QPointF(p);
        }
    }
    if (near.empty())
        return false;
    const QPointF at = sum / double(near.size());
    // One piece: all of it close round its middle.
    for (const QPointF& q : near)
        if (std::hypot(q.x() - at.x(), q.y() - at.y()) > farFrom)
            return false;
    QPointF farSum;
    int farCount = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const QPoint& p = pixels[i];
        const double d = outside[i];
        if (d >= farFrom && d <= farTo && std::hypot(p.x() - at.x(), p.y() - at.y()) <= farTo + farFrom) {
            farSum += QPointF(p);
            ++farCount;
        }
    }
    if (farCount == 0)
        return false;
    QPointF way;
    if (!unitWay(at - farSum / double(farCount), way))
        return false;
    end = {at, way, true};
    // A marker spreads to either side of the line close to the box.
    int aside = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const QPointF r = QPointF(pixels[i]) - at;
        if (outside[i] <= farFrom && std::hypot(r.x(), r.y()) <= farTo
            && std::abs(r.x() * end.way.y() - r.y() * end.way.x()) > PlainEndSpread * scale)
            ++aside;
    }
    end.plain = aside < PlainEndStray;
    return true;
}

// Whether one connector may run from end a to end b (either unknown):
// it leaves the one box about the way to the other, or comes in to the
// other from about the way of the first (a long curve may wind round at
// one of its ends, hardly at both).
bool mayJoin(const StrokeEnd* a, const StrokeEnd* b)
{
    // Right-angled connectors wind round boxes as they please.
    if (!a || !b || !slanted(a->way) || !slanted(b->way))
        return true;
    QPointF way;
    if (!unitWay(b->at - a->at, way))
        return true;
    const double least = std::cos(JoinTurnDegrees * M_PI / 180);
    return QPointF::dotProduct(-a->way, way) >= least || QPointF::dotProduct(b->way, way) >= least;
}

// Every stroke's end at box: the runs of pixels close in front of it, each
// with the way read from the ink farther out around it.
std::vector<StrokeEnd> strokeEndsAt(const std::vector<QPoint>& pixels, const QRectF& box, double scale)
{
    const double farFrom = UnderBoxWayFrom * scale, farTo = UnderBoxWayTo * scale;
    std::vector<QPoint> near;
    std::vector<QPoint> farther;
    for (const QPoint& p : pixels) {
        const double d = distanceToRect(box, QPointF(p));
        if (d <= ConnectorTouchReach)
            near.push_back(p);
        else if (d >= farFrom && d <= farTo)
            farther.push_back(p);
    }
    // By their columns, for the ink around each run below.
    std::sort(farther.begin(), farther.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    // The runs: pixels within two of one another belong together.
    const auto key = [](int x, int y) { return (qint64(y) << 32) + qint64(uint(x)); };
    QHash<qint64, int> index;
    for (size_t i = 0; i < near.size(); ++i)
        index.insert(key(near[i].x(), near[i].y()), int(i));
    std::vector<bool> taken(near.size(), false);
    std::vector<StrokeEnd> ends;
    std::vector<size_t> stack;
    for (size_t i = 0; i < near.size(); ++i) {
        if (taken[i])
            continue;
        taken[i] = true;
        stack.assign(1, i);
        QPointF sum;
        int count = 0;
        while (!stack.empty()) {
            const QPoint p = near[stack.back()];
            stack.pop_back();
            sum += QPointF(p);
            ++count;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const auto found = index.constFind(key(p.x() + dx, p.y() + dy));
                    if (found != index.constEnd() && !taken[size_t(*found)]) {
                        taken[size_t(*found)] = true;
                        stack.push_back(size_t(*found));
                    }
                }
        }
        const QPointF at = sum / double(count);
        const double around = farTo + 4 * scale;
        QPointF farSum;
        int farCount = 0;
        const auto first = std::lower_bound(farther.begin(), farther.end(), at.x() - around,
                                            [](const QPoint& q, double x) { return q.x() < x; });
        for (auto q = first; q != farther.end() && q->x() <= at.x() + around; ++q)
            if (std::hypot(q->x() - at.x(), q->y() - at.y()) <= around) {
                farSum += QPointF(*q);
                ++farCount;
            }
        if (farCount == 0)
            continue;
        QPointF way;
        if (unitWay(at - farSum / double(farCount), way))
            ends.push_back({at, way, false});
    }
    return ends;
}

namespace {

// Whether the pixel nearest q is ink (black in the mask).
bool inkedAt(const QImage& ink, const QPointF& q)
{
    const int x = int(std::lround(q.x())), y = int(std::lround(q.y()));
    return x >= 0 && y >= 0 && x < ink.width() && y < ink.height() && ink.constScanLine(y)[x] == 0;
}

// Where a line ending at at, carried on the given way (a unit vector into
// box), first meets the box, if it does within reach.
bool meetsBox(const QRectF& box, const QPointF& at, const QPointF& way, QPointF& meet)
{
    for (int k = 0; k <= 4 * ConnectorTouchReach; ++k) {
        meet = at + way * (0.5 * k);
        if (box.contains(meet))
            return true;
    }
    return false;
}

// How far the ink right in front of box spreads to either side of a line
// coming in at at the given way (a unit vector into the box): the box's
// outline, inked all across, is passed first; then the least spread at
// the first two distances out of it (a bar drawn close may come into
// one). Negative where the line does not meet the box.
double spreadInFront(const QImage& ink, const QRectF& box, const QPointF& at, const QPointF& way, double scale)
{
    // The box's outline, thickened, reaches this far out of its rectangle.
    constexpr double OutlineClear = 3;
    const auto inked = [&ink](const QPointF& q) { return inkedAt(ink, q); };
    QPointF meet;
    if (!meetsBox(box, at, way, meet))
        return -1;
    const QPointF n(-way.y(), way.x());
    const double across = 4 * CrowFootSpread * scale;
    std::vector<double> spreads;
    bool outline = true;
    for (double d = 1; d <= 4 * ConnectorTouchReach && spreads.size() < 2; d += 1) {
        const QPointF base = meet - way * d;
        if (distanceToRect(box, base) < OutlineClear)
            continue;
        double low = 0, high = 0;
        int inkedCount = 0, samples = 0;
        for (double t = -across; t <= across; t += 0.5) {
            const QPointF q = base + n * t;
            if (distanceToRect(box, q) < OutlineClear)
                continue;
            ++samples;
            if (inked(q)) {
                low = inkedCount ? std::min(low, t) : t;
                high = inkedCount ? std::max(high, t) : t;
                ++inkedCount;
            }
        }
        if (outline && inkedCount >= 0.8 * samples)
            continue;
        outline = false;
        spreads.push_back(inkedCount ? (high - low) / 2 : 0);
    }
    return spreads.empty() ? -1 : *std::min_element(spreads.begin(), spreads.end());
}

} // namespace

EndMark endMarkAt(const QImage& ink, const QRectF& box, const StrokeEnd& end, double scale)
{
    // Read across the way the stroke comes in, and where it ends in front
    // of a side, across that side as well (the way in, read farther off,
    // may bend): a crow's foot spreads both ways; a bar drawn close to the
    // box, along a slanted line or a line bent close by, only one way.
    const QPointF& at = end.at;
    QPointF side = end.way;
    if (at.y() >= box.top() && at.y() <= box.bottom() && (at.x() < box.left() || at.x() > box.right()))
        side = QPointF(at.x() < box.left() ? 1 : -1, 0);
    else if (at.x() >= box.left() && at.x() <= box.right() && (at.y() < box.top() || at.y() > box.bottom()))
        side = QPointF(0, at.y() < box.top() ? 1 : -1);
    const double along = spreadInFront(ink, box, at, end.way, scale);
    const double square = side == end.way ? along : spreadInFront(ink, box, at, side, scale);
    if (along <= 0 || square <= 0)
        return EndMark::Unknown;
    const double least = CrowFootSpread * scale;
    if (along >= least && square >= least)
        return EndMark::Many;
    return along < least && square < least ? EndMark::One : EndMark::Unknown;
}

namespace {

// Whether a ring lies on the line coming in at at the given way (a unit
// vector into the box): rows across it with ink to both sides within the
// ring's width and none on the line itself.
bool ringInFront(const QImage& ink, const QRectF& box, const QPointF& at, const QPointF& way, double scale)
{
    const auto inked = [&ink](const QPointF& q) { return inkedAt(ink, q); };
    QPointF meet;
    if (!meetsBox(box, at, way, meet))
        return false;
    const QPointF n(-way.y(), way.x());
    const double widest = OptionalRingRadius * scale;
    int run = 0;
    for (double d = 4; d <= OptionalRingReach * scale; d += 1) {
        const QPointF base = meet - way * d;
        if (distanceToRect(box, base) < 3)
            continue;
        // The nearest ink to either side of the line's middle: a ring's
        // inside lies evenly round it, empty.
        double nearest[2] = {-1, -1};
        for (int way = 0; way < 2; ++way)
            for (double t = 0; t <= widest && nearest[way] < 0; t += 0.5)
                if (inked(base + n * (way ? t : -t)))
                    nearest[way] = t;
        const bool inside = nearest[0] >= 1.5 && nearest[1] >= 1.5 && std::abs(nearest[0] - nearest[1]) <= 2;
        run = inside ? run + 1 : 0;
        if (run >= OptionalRingRows)
            return true;
    }
    return false;
}

} // namespace

bool optionalEndAt(const QImage& ink, const QRectF& box, const StrokeEnd& end, double scale)
{
    // Across the way the stroke comes in, or square to the side it ends at
    // (its way in, read farther off, may bend).
    const QPointF& at = end.at;
    QPointF side = end.way;
    if (at.y() >= box.top() && at.y() <= box.bottom() && (at.x() < box.left() || at.x() > box.right()))
        side = QPointF(at.x() < box.left() ? 1 : -1, 0);
    else if (at.x() >= box.left() && at.x() <= box.right() && (at.y() < box.top() || at.y() > box.bottom()))
        side = QPointF(0, at.y() < box.top() ? 1 : -1);
    return ringInFront(ink, box, at, end.way, scale) || (side != end.way && ringInFront(ink, box, at, side, scale));
}

const StrokeEnd* endTowards(const std::vector<StrokeEnd>& ends, const QPointF& towards)
{
    const StrokeEnd* best = nullptr;
    double bestHow = -2;
    for (const StrokeEnd& e : ends) {
        QPointF to;
        if (!unitWay(towards - e.at, to))
            continue;
        const double how = QPointF::dotProduct(-e.way, to);
        if (how > bestHow) {
            bestHow = how;
            best = &e;
        }
    }
    return best;
}

std::vector<QPair<int, int>> pairsStrokesLeadTo(const std::vector<QPair<int, int>>& guessed,
                                                const QHash<int, std::vector<StrokeEnd>>& endsOf,
                                                const QList<QRectF>& boxes)
{
    const double least = std::cos(JoinTurnDegrees * M_PI / 180);
    // How well a line leaving end e would reach box b: towards its middle,
    // or (byEnds) to one of its ends, coming in there the way that end
    // comes in.
    const auto lead = [&](const StrokeEnd& e, int b, bool byEnds) {
        const std::vector<StrokeEnd>& there = *endsOf.constFind(b);
        QPointF to;
        if (!byEnds || there.empty())
            return unitWay(boxes.at(b).center() - e.at, to) ? QPointF::dotProduct(-e.way, to) : -1.0;
        double best = -1;
        for (const StrokeEnd& f : there)
            if (unitWay(f.at - e.at, to))
                best = std::max(best, std::min(QPointF::dotProduct(-e.way, to), QPointF::dotProduct(f.way, to)));
        return best;
    };
    QSet<QPair<int, int>> chosen;
    std::vector<std::pair<double, int>> ranked;
    for (auto it = endsOf.constBegin(); it != endsOf.constEnd(); ++it) {
        const int a = it.key();
        for (const StrokeEnd& e : it.value())
            for (const bool byEnds : {false, true}) {
                ranked.clear();
                for (const QPair<int, int>& pair : guessed) {
                    if (pair.first != a && pair.second != a)
                        continue;
                    const int b = pair.first == a ? pair.second : pair.first;
                    const double how = lead(e, b, byEnds);
                    if (how > least)
                        ranked.push_back({how, b});
                }
                std::sort(ranked.begin(), ranked.end(), std::greater<>());
                for (size_t k = 0; k < ranked.size() && k < size_t(GuessedPartnersPerEnd); ++k)
                    chosen.insert(QPair<int, int>(std::min(a, ranked[k].second), std::max(a, ranked[k].second)));
            }
    }
    std::vector<QPair<int, int>> kept;
    for (const QPair<int, int>& pair : guessed)
        if (chosen.contains(pair))
            kept.push_back(pair);
    return kept;
}

// Lines drawn under a box come out of it again: the two pieces on either
// side, each of which seems to end at the box, are one connector between
// their far ends. Their links to the box are dropped where nothing else
// made them, and the far ends linked.
void joinLinesUnderBoxes(QList<RecognizedLink>& links, const std::vector<LoneLink>& lone, const MarkedEnds& ends,
                         const QHash<QPair<int, int>, int>& makers, const QList<QRectF>& boxes)
{
    // Markers drawn at the ends tell a line run on under a box (with none
    // where it goes in and comes out) from lines ending there.
    if (ends.counted < MarkedEndsAtLeast || ends.marked < MarkedEndsShare * ends.counted)
        return;
    std::vector<bool> used(lone.size(), false);
    QSet<QPair<int, int>> dropped, added;
    for (size_t i = 0; i < lone.size(); ++i)
        for (size_t j = i + 1; j < lone.size() && !used[i]; ++j) {
            if (used[j])
                continue;
            for (int a = 0; a < 2 && !used[j]; ++a)
                for (int b = 0; b < 2 && !used[j]; ++b) {
                    const int box = a == 0 ? lone[i].boxes.first : lone[i].boxes.second;
                    const int other = b == 0 ? lone[j].boxes.first : lone[j].boxes.second;
                    if (box != other)
                        continue;
                    const StrokeEnd& e1 = lone[i].ends[a];
                    const StrokeEnd& e2 = lone[j].ends[b];
                    if (!runsOnUnder(e1, e2, boxes.at(box)) && !runsOnUnder(e2, e1, boxes.at(box)))
                        continue;
                    used[i] = used[j] = true;
                    const int far1 = a == 0 ? lone[i].boxes.second : lone[i].boxes.first;
                    const int far2 = b == 0 ? lone[j].boxes.second : lone[j].boxes.first;
                    for (const QPair<int, int>& key : {lone[i].boxes, lone[j].boxes})
                        if (makers.value(key) == 1)
                            dropped.insert(key);
                    if (far1 != far2)
                        added.insert(QPair<int, int>(std::min(far1, far2), std::max(far1, far2)));
                }
        }
    // Where the connectors of a drawing carry markers at their ends, a
    // piece of ink that reaches a box without one ran on under it (or
    // crossed it): the box is no end of a connector.
    for (const QPair<int, int>& key : ends.plainLinks)
        if (makers.value(key) == 1)
            dropped.insert(key);
    if (dropped.isEmpty() && added.isEmpty())
        return;
    QList<RecognizedLink> kept;
    QSet<QPair<int, int>> present;
    for (const RecognizedLink& link : links) {
        const QPair<int, int> key(link.from, link.to);
        if (dropped.contains(key))
            continue;
        kept.append(link);
        present.insert(key);
    }
    for (const QPair<int, int>& key : added)
        if (!present.contains(key)) {
            RecognizedLink link;
            link.from = key.first;
            link.to = key.second;
            kept.append(link);
        }
    links = kept;
}

