#pragma once

#include "edges/gridcells.h"

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

// Rectangles with a uniform grid over them, so that a question about a
// region looks only at the rectangles near it. The routes' obstacles and
// the layout's entity lookup both stand on it. Read-only once built: safe
// to ask from several threads at once.
class RectIndex
{
public:
    RectIndex() = default;
    // Larger sets get a grid unless indexed is false (which gives the same
    // answers, only slower).
    explicit RectIndex(const QList<QRectF>& rects, bool indexed = true);

    int count() const { return static_cast<int>(m_rects.size()); }
    bool isIndexed() const { return m_gridded; }
    const QList<QRectF>& rects() const { return m_rects; }

    // visit(i) once for every rectangle i whose closed extent meets the
    // closed region (a rectangle or region with an undefined side meets
    // every other: the caller's own test decides), in no particular order,
    // until visit returns true; whether it did.
    template <typename Visit>
    bool visitIn(const QRectF& region, Visit&& visit) const;

private:
    // Whether rectangle i and the region are not seen apart.
    bool meets(int i, double left, double top, double right, double bottom) const
    {
        return !(m_left[i] > right || m_right[i] < left || m_top[i] > bottom || m_bottom[i] < top);
    }

    QList<QRectF> m_rects;
    // The normalised extents of the rectangles.
    std::vector<double> m_left, m_top, m_right, m_bottom;
    bool m_gridded = false;
    GridCells m_grid;
    CellLists m_lists;
};

template <typename Visit>
bool RectIndex::visitIn(const QRectF& region, Visit&& visit) const
{
    const double left = std::min(region.left(), region.right());
    const double right = std::max(region.left(), region.right());
    const double top = std::min(region.top(), region.bottom());
    const double bottom = std::max(region.top(), region.bottom());
    if (!m_gridded || !std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) {
        for (int i = 0; i < count(); ++i) {
            if (meets(i, left, top, right, bottom) && visit(i))
                return true;
        }
        return false;
    }
    return m_lists.visit(m_grid, m_grid.rangeOf(left, top, right, bottom), [&](int i, int cx, int cy) {
        // A rectangle stands in every cell it covers; it is met in the one
        // cell that holds the top-left corner of its overlap with the
        // region.
        return meets(i, left, top, right, bottom) && m_grid.column(std::max(m_left[i], left)) == cx
            && m_grid.row(std::max(m_top[i], top)) == cy && bool(visit(i));
    });
}
