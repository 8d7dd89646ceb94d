#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <utility>
#include <vector>

// A box's zone reaches this far beyond it: the margin its outline and end
// marks are kept in. The outline belongs to its box, not to the connectors:
// otherwise every box reached by a chain of lines would be linked to every
// other one.
constexpr double ZoneMargin = 6;

// Follows the strokes of one piece of ink from where they leave a box and
// tells at which boxes they end. A stroke keeps its own direction through
// a junction where ink goes on straight ahead (a crossing); it turns with
// the ink where it bends, and divides only where nothing goes on straight.
class StrokeFollower
{
    // The box proper lies inside the zone by the margin and the outline's
    // own width.
    static constexpr double BodyInset = ZoneMargin + 2;

public:
    // pastSides: a stroke that runs on straight through the margin round a
    // box along one of its sides, missing the box itself, passes by.
    StrokeFollower(const std::vector<uchar>& reach, int width, int height, const QList<QRectF>& boxes, bool pastSides);

    // The boxes other than box at which the strokes leaving it end, as far
    // as those strokes run through the given component's pixels.
    std::vector<int> partners(int box, const std::vector<int>& label, int component) const;

private:
    static constexpr double Step = 3.0;

    bool ink(double x, double y) const;
    int zoneAt(double x, double y) const;

    // Where strokes leave the box: short runs of the component's ink on the
    // ring just outside the box's zone, each with its outward direction.
    std::vector<std::pair<QPointF, QPointF>> seeds(int box, const std::vector<int>& label, int component) const;

    // The direction in which the stroke at p, going about d, runs over its
    // first few steps; null when it stops at once.
    QPointF leaving(QPointF p, QPointF d) const;

    void follow(QPointF start, QPointF direction, int from, std::vector<int>& found) const;

    // A stroke at p going d runs into the zone of box. It passes by when,
    // carried on straight, it cuts a corner of the box (leaves the zone by
    // a side next to the one it came in by, as a line drawn under the box
    // does) and comes out onto ink again; beyond is where it goes on.
    // Otherwise it ends at the box.
    bool arrives(QPointF p, QPointF d, int box, QPointF& beyond) const;

    const std::vector<uchar>& m_reach;
    int m_width, m_height;
    bool m_pastSides;
    std::vector<QRectF> m_zones;
};
