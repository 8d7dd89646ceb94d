/*
 * Follows connector lines through a bitmap of ink from one box to the boxes they reach, with each
 * box widened into a zone. partners finds seeds where one labelled component crosses the ring just
 * outside a box's zone. It drops seeds whose leaving stretch, carried straight back, would not
 * come into the box, and follows the rest with follow. follow steps along the ink one Step at a
 * time, branching at forks, bridging short gaps and passing through zones that a line only runs
 * past. arrives decides, at each zone met, whether the stroke ends there; the constructor builds
 * the zones once and every other method only reads them and the bitmap.
 */
#include "recognition/strokefollower.h"

#include "recognition/connectorends.h"
#include "recognition/recognitiongeometry.h"

#include <algorithm>
#include <cmath>

// pastSides is kept for arrives, where it decides whether a line crossing a zone to the opposite
// side without entering the box body ends there.
StrokeFollower::StrokeFollower(const std::vector<uchar>& reach, int width, int height, const QList<QRectF>& boxes, bool pastSides)
    : m_reach(reach), m_width(width), m_height(height), m_pastSides(pastSides)
{
    // Zones keep the order of boxes, so a zone index from zoneAt or recorded by follow is a box
    // index.
    for (const QRectF& b : boxes)
        m_zones.push_back(b.adjusted(-ZoneMargin, -ZoneMargin, ZoneMargin, ZoneMargin));
}

// The result is the sorted list of distinct other boxes reached; follow never records the box it
// starts from.
std::vector<int> StrokeFollower::partners(int box, const std::vector<int>& label, int component) const
{
    std::vector<int> found;
    for (const auto& seed : seeds(box, label, component)) {
        // A line drawn under the box leaves it as well, but did not
        // start there: carried back straight it cuts the box's corner.
        QPointF beyond;
        const QPointF d = leaving(seed.first, seed.second);
        // A null direction (the stroke leaves less than one Step outside every zone) keeps the
        // seed; otherwise the seed is dropped when the reversed stretch does not end in the box.
        if (!d.isNull() && !arrives(seed.first, -d, box, beyond))
            continue;
        follow(seed.first, seed.second, box, found);
    }
    // Several seeds may reach the same box, so duplicates are removed after sorting.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

bool StrokeFollower::ink(double x, double y) const
{
    // Coordinates round to the nearest pixel, and anything off the bitmap counts as no ink, so a
    // stroke running off the picture stops.
    const int ix = int(std::lround(x)), iy = int(std::lround(y));
    return ix >= 0 && iy >= 0 && ix < m_width && iy < m_height
           && m_reach[static_cast<size_t>(iy) * m_width + ix] != 0;
}

int StrokeFollower::zoneAt(double x, double y) const
{
    // Where zones overlap, the one with the lowest index wins.
    for (size_t i = 0; i < m_zones.size(); ++i)
        if (m_zones[i].contains(QPointF(x, y)))
            return int(i);
    return -1;
}

// The ring lies one pixel outside the zone's rounded bounds and is walked top edge left to right,
// right edge down, bottom edge right to left, left edge up, each pixel once; a zone spanning x
// 10.0 to 20.0 gives ring columns 9 to 21.
std::vector<std::pair<QPointF, QPointF>> StrokeFollower::seeds(int box, const std::vector<int>& label, int component) const
{
    std::vector<std::pair<QPointF, QPointF>> out;
    const QRectF z = m_zones[static_cast<size_t>(box)];
    const int x0 = int(std::ceil(z.left())) - 1, x1 = int(std::floor(z.right())) + 1;
    const int y0 = int(std::ceil(z.top())) - 1, y1 = int(std::floor(z.bottom())) + 1;
    std::vector<QPoint> ring;
    for (int x = x0; x <= x1; ++x)
        ring.push_back(QPoint(x, y0));
    for (int y = y0 + 1; y <= y1; ++y)
        ring.push_back(QPoint(x1, y));
    for (int x = x1 - 1; x >= x0; --x)
        ring.push_back(QPoint(x, y1));
    for (int y = y1 - 1; y > y0; --y)
        ring.push_back(QPoint(x0, y));
    const auto mine = [&](const QPoint& p) {
        return p.x() >= 0 && p.y() >= 0 && p.x() < m_width && p.y() < m_height
               && label[static_cast<size_t>(p.y()) * m_width + p.x()] == component;
    };
    const size_t n = ring.size();
    // Starting just after a pixel that is not the component keeps a run that straddles the ring's
    // start from being split in two; a ring wholly of the component gives no seed.
    size_t begin = 0;
    while (begin < n && mine(ring[begin]))
        ++begin;
    if (begin == n)
        return out;
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = (begin + k) % n;
        if (!mine(ring[i]))
            continue;
        size_t length = 0;
        while (length < n && mine(ring[(i + length) % n]))
            ++length;
        // A run along the ring is a line passing by, not leaving.
        if (length <= 24) {
            // The seed is the run's middle pixel with a unit direction out of the zone: straight
            // out on a side, diagonal at a corner, e.g. a pixel above and left of the zone gives
            // (-1,-1)/√2.
            const QPoint p = ring[(i + length / 2) % n];
            const QPointF c = z.center();
            QPointF d(p.x() < z.left() ? -1 : p.x() > z.right() ? 1 : 0,
                      p.y() < z.top() ? -1 : p.y() > z.bottom() ? 1 : 0);
            if (d.isNull())
                d = QPointF(p) - c;
            const double l = std::hypot(d.x(), d.y());
            out.push_back({QPointF(p), d / l});
        }
        k += length;
    }
    return out;
}

// Walks up to five Steps out from the seed, each to the inked point outside every zone that turns
// least from the current direction.
QPointF StrokeFollower::leaving(QPointF p, QPointF d) const
{
    const QPointF start = p;
    for (int step = 0; step < 5; ++step) {
        const double base = std::atan2(d.y(), d.x());
        // Samples are 6 degrees apart over ±90 degrees, but a turn of more than nine samples (54
        // degrees), or no ink, ends the walk.
        double best = 10;
        QPointF next;
        for (int k = -15; k <= 15; ++k) {
            const double a = base + k * (M_PI / 30);
            const QPointF q = p + QPointF(std::cos(a), std::sin(a)) * Step;
            if (ink(q.x(), q.y()) && zoneAt(q.x(), q.y()) < 0 && std::abs(k) < best) {
                best = std::abs(k);
                next = q;
            }
        }
        if (best > 9)
            break;
        d = (next - p) / Step;
        p = next;
    }
    const QPointF chord = p - start;
    const double l = std::hypot(chord.x(), chord.y());
    // The unit chord from seed to the walk's end smooths out small wiggles; a walk shorter than
    // one Step gives the null point that partners treats as no evidence.
    return l < Step ? QPointF() : chord / l;
}

// Branches are kept on a stack and followed depth first; budget caps at 24 the extra branches
// pushed over the whole call.
void StrokeFollower::follow(QPointF start, QPointF direction, int from, std::vector<int>& found) const
{
    struct Branch
    {
        QPointF p, d;
        int travelled = 0;  // steps from the box
    };
    std::vector<Branch> pending{{start, direction, 0}};
    int budget = 24;
    // Each branch stops after the picture's perimeter measured in Steps, bounding a walk that
    // neither arrives nor loops.
    const int maxSteps = int(2 * (m_width + m_height) / Step);
    while (!pending.empty()) {
        Branch b = pending.back();
        pending.pop_back();
        // The other ways out of the junctions crossed straight: a
        // stroke that then ends nowhere, or comes round to where it
        // has been, turned or divided there after all.
        std::vector<Branch> crossed;
        // Positions are keyed by 2x2-pixel cells with the step first seen; returning to a cell
        // more than eight steps later means the walk has looped, and the branch ends.
        std::unordered_map<quint64, int> been;
        bool arrived = false;
        std::deque<QPointF> recent;
        for (int step = 0; step < maxSteps; ++step) {
            // Unsigned, so that the key of a point left of or above
            // the picture (a negative cell) is well-defined too.
            const quint64 cell = (static_cast<quint64>(std::lround(b.p.y()) / 2) << 32)
                                 + static_cast<quint64>(std::lround(b.p.x()) / 2);
            const auto seen = been.find(cell);
            if (seen != been.end() && step - seen->second > 8)
                break;
            if (seen == been.end())
                been.emplace(cell, step);
            // The ink on an arc ahead, from a quarter turn left to a
            // quarter turn right.
            constexpr int Samples = 31;
            std::array<bool, Samples> on{};
            std::array<QPointF, Samples> at{};
            // The 31 samples lie one Step ahead, 6 degrees apart from -90 to +90 degrees; sample
            // 15 is straight ahead.
            const double base = std::atan2(b.d.y(), b.d.x());
            for (int k = 0; k < Samples; ++k) {
                const double a = base + (k - Samples / 2) * (M_PI / (Samples - 1));
                at[k] = b.p + QPointF(std::cos(a), std::sin(a)) * Step;
                on[k] = ink(at[k].x(), at[k].y());
            }
            std::vector<std::pair<int, int>> runs;
            for (int k = 0; k < Samples; ++k) {
                if (!on[k])
                    continue;
                int e = k;
                while (e + 1 < Samples && on[e + 1])
                    ++e;
                runs.push_back({k, e});
                k = e;
            }
            // Of the inked runs, the one whose middle lies nearest sample 15 is the way on; on a
            // tie the earlier run is kept.
            int chosen = -1, bestOff = Samples;
            for (size_t r = 0; r < runs.size(); ++r) {
                const int mid = (runs[r].first + runs[r].second) / 2;
                const int off = std::abs(mid - Samples / 2);
                if (off < bestOff) {
                    bestOff = off;
                    chosen = int(r);
                }
            }
            // Straight ahead (within about 25 degrees) wins alone;
            // otherwise every way the ink goes is followed.
            const bool straight = chosen >= 0 && runs[static_cast<size_t>(chosen)].first <= Samples / 2 + 4
                                  && runs[static_cast<size_t>(chosen)].second >= Samples / 2 - 4;
            // The chosen run counts as straight when it overlaps samples 11 to 19, e.g. a run over
            // 17 to 22 does, one over 20 to 25 does not.
            if (!straight) {
                // Nothing drawn ahead: the stroke runs into a box's zone
                // or stops.
                const int ahead = zoneAt(b.p.x() + b.d.x() * Step, b.p.y() + b.d.y() * Step);
                if (ahead >= 0) {
                    // Carried on along its last stretch, not its last
                    // step.
                    QPointF d = b.d;
                    // recent holds up to eight earlier positions, so with at least four the
                    // direction is the chord over the last four to eight steps.
                    if (recent.size() >= 4) {
                        const QPointF chord = b.p - recent.front();
                        const double l = std::hypot(chord.x(), chord.y());
                        if (l > 0)
                            d = chord / l;
                    }
                    QPointF beyond;
                    if (arrives(b.p, d, ahead, beyond)) {
                        if (ahead != from)
                            found.push_back(ahead);
                        // Strokes may share their first stretch (the
                        // foot at a box); farther on a stroke has one
                        // far end, and the ways it might have divided
                        // into there are not taken.
                        arrived = true;
                        // Once a far end is found, pending branches that split off more than eight
                        // steps out are dropped, while those from the shared first stretch stay.
                        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                                     [](const Branch& o) { return o.travelled > 8; }),
                                      pending.end());
                        break;
                    }
                    // arrives found ink past the zone, so the walk jumps there and goes on in the
                    // same direction with its stretch history restarted.
                    b.p = beyond;
                    b.d = d;
                    recent.clear();
                    continue;
                }
                if (chosen < 0) {
                    // A gap in a thin or dashed stroke: the stroke goes
                    // on where ink lies farther on in its own direction.
                    bool bridged = false;
                    for (double radius = 2 * Step; radius <= 4 * Step && !bridged; radius += 1.0)
                        for (int k = 0; k <= 8 && !bridged; ++k) {
                            // Angles are tried as 0, +6, -6, +12, -12 up to ±24 degrees, nearest
                            // radius first; no ink out to four Steps ends the branch.
                            const double a = base + (k % 2 ? 1 : -1) * ((k + 1) / 2) * (M_PI / 30);
                            const QPointF q = b.p + QPointF(std::cos(a), std::sin(a)) * radius;
                            if (ink(q.x(), q.y()) && zoneAt(q.x(), q.y()) < 0) {
                                b.d = (q - b.p) / radius;
                                b.p = q;
                                bridged = true;
                            }
                        }
                    if (!bridged)
                        break;
                    continue;
                }
                // At a turn or fork each run besides the chosen one becomes a branch at once,
                // costing one unit of budget, while the chosen one is followed on.
                for (size_t r = 0; r < runs.size() && budget > 0; ++r) {
                    if (int(r) == chosen)
                        continue;
                    const int mid = (runs[r].first + runs[r].second) / 2;
                    const QPointF d = (at[mid] - b.p) / Step;
                    pending.push_back({at[mid], d, b.travelled + step});
                    --budget;
                }
            } else {
                // Side runs met while going straight are only kept, and become branches once this
                // walk ends without arriving.
                for (size_t r = 0; r < runs.size(); ++r)
                    if (int(r) != chosen) {
                        const int mid = (runs[r].first + runs[r].second) / 2;
                        crossed.push_back({at[mid], (at[mid] - b.p) / Step, b.travelled + step});
                    }
            }
            const int mid = (runs[static_cast<size_t>(chosen)].first + runs[static_cast<size_t>(chosen)].second) / 2;
            const QPointF next = at[mid];
            recent.push_back(b.p);
            if (recent.size() > 8)
                recent.pop_front();
            b.d = (next - b.p) / Step;
            b.p = next;
        }
        for (size_t i = 0; !arrived && i < crossed.size() && budget > 0; ++i, --budget)
            pending.push_back(crossed[i]);
    }
}

// Marches from p along d for the zone's width plus height and decides at the first point outside
// the zone; sides are numbered 0 left, 1 right, 2 top, 3 bottom, left and right taking precedence
// at corners.
bool StrokeFollower::arrives(QPointF p, QPointF d, int box, QPointF& beyond) const
{
    const QRectF& zone = m_zones[static_cast<size_t>(box)];
    const auto side = [&zone](const QPointF& q) {
        return q.x() < zone.left() ? 0 : q.x() > zone.right() ? 1 : q.y() < zone.top() ? 2 : q.y() > zone.bottom() ? 3 : -1;
    };
    const int in = side(p);
    const int length = int(zone.width() + zone.height());
    const QRectF body = zone.adjusted(BodyInset, BodyInset, -BodyInset, -BodyInset);
    bool throughBody = false;
    for (int k = 1; k <= length; ++k) {
        const QPointF q = p + d * k;
        throughBody = throughBody || body.contains(q);
        // The stroke ends here when p lies inside the zone, when the first outside point is on p's
        // own side, or when it leaves by the opposite side having crossed the inset body or with
        // pastSides off.
        const int out = side(q);
        if (out < 0)
            continue;
        // Straight through the margin along a side, not through the
        // box: a line running past it, where that is told apart.
        if (in < 0 || out == in || (out / 2 == in / 2 && (throughBody || !m_pastSides)))
            return true;
        // Otherwise, ink outside every zone within four pixels ahead and four to either side of
        // the exit means the line carries on past the box, and beyond is set there.
        const QPointF n(-d.y(), d.x());
        for (int j = 0; j <= 4; ++j)
            for (int t = 0; t <= 8; ++t) {
                const QPointF r = q + d * j + n * ((t % 2 ? 1 : -1) * ((t + 1) / 2));
                if (ink(r.x(), r.y()) && zoneAt(r.x(), r.y()) < 0) {
                    beyond = r;
                    return false;
                }
            }
        return true;
    }
    // A march that never leaves the zone also counts as arriving.
    return true;
}
