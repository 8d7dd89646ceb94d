#pragma once

#include "edges/rectindex.h"

#include <QList>
#include <QRectF>

#include <memory>

// The rectangles a route must keep out of (the other entities, already
// inset with insetObstacleRect), indexed so that a route only looks at the
// rectangles near its segments.
//
// A set is cheap to copy: copies share the rectangles and the index. A
// large diagram builds one set over all of its entities once and hands each
// edge excluding(from, to), a view that leaves out the edge's own two
// entities. Every query gives the same answer as a scan of the plain list
// would.
class ObstacleSet
{
public:
    ObstacleSet();
    // Implicit on purpose: a plain list of rectangles is an obstacle set.
    // Larger sets get a grid unless indexed is false (which gives the same
    // answers, only slower; tests compare the two).
    ObstacleSet(const QList<QRectF>& rects, bool indexed = true);

    // The obstacles of entities given by their scene bounding rectangles:
    // each passed through insetObstacleRect.
    static ObstacleSet fromEntityRects(const QList<QRectF>& sceneRects, bool indexed = true);

    // The same rectangles without those at the two indices (-1: none).
    ObstacleSet excluding(int first, int second = -1) const;

    // Number of rectangles in the view (excluded ones not counted).
    int count() const;
    bool isEmpty() const { return count() == 0; }
    bool isIndexed() const { return m_index->isIndexed(); }

    // The rectangles of the view, in their original order.
    QList<QRectF> toList() const;

    // Calls visit(rect) once for every rectangle of the view whose closed
    // extent meets the closed region, in no particular order.
    template <typename Visit>
    void forEachIn(const QRectF& region, Visit&& visit) const
    {
        anyIn(region, [&visit](const QRectF& r) {
            visit(r);
            return false;
        });
    }

    // Whether test(rect) holds for some rectangle of the view whose closed
    // extent meets the closed region; stops at the first one.
    template <typename Test>
    bool anyIn(const QRectF& region, Test&& test) const
    {
        const QList<QRectF>& rects = m_index->rects();
        return m_index->visitIn(region, [&](int i) { return !isExcluded(i) && bool(test(rects[i])); });
    }

private:
    bool isExcluded(int index) const { return index == m_skipFirst || index == m_skipSecond; }

    std::shared_ptr<const RectIndex> m_index;
    int m_skipFirst = -1;
    int m_skipSecond = -1;
};
