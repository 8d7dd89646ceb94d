/*
 * Builds and filters obstacle sets. Every set shares one immutable RectIndex, and views made by
 * excluding differ only in their two skipped indices.
 */
#include "edges/obstacleset.h"

#include "edges/routegeometry.h"

ObstacleSet::ObstacleSet()
    : ObstacleSet(QList<QRectF>())
{
}

ObstacleSet::ObstacleSet(const QList<QRectF>& rects, bool indexed)
    : m_index(std::make_shared<const RectIndex>(rects, indexed))
{
}

ObstacleSet ObstacleSet::fromEntityRects(const QList<QRectF>& sceneRects, bool indexed)
{
    QList<QRectF> inset;
    inset.reserve(sceneRects.size());
    for (const QRectF& r : sceneRects)
        inset.append(insetObstacleRect(r));
    return ObstacleSet(inset, indexed);
}

// Replaces any earlier exclusions rather than adding to them.
ObstacleSet ObstacleSet::excluding(int first, int second) const
{
    ObstacleSet view(*this);
    view.m_skipFirst = first;
    view.m_skipSecond = second;
    return view;
}

int ObstacleSet::count() const
{
    const int n = m_index->count();
    int result = n;
    // Out-of-range indices remove nothing, and the same index given twice counts once:
    // excluding(3, 3) of 10 rectangles counts 9.
    if (m_skipFirst >= 0 && m_skipFirst < n)
        --result;
    if (m_skipSecond >= 0 && m_skipSecond < n && m_skipSecond != m_skipFirst)
        --result;
    return result;
}

QList<QRectF> ObstacleSet::toList() const
{
    const QList<QRectF>& rects = m_index->rects();
    QList<QRectF> list;
    list.reserve(count());
    for (int i = 0; i < rects.size(); ++i) {
        if (!isExcluded(i))
            list.append(rects[i]);
    }
    return list;
}
