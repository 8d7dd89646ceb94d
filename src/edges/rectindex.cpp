/*
 * Builds a RectIndex in two stages. It first stores the normalised extents of every rectangle.
 * When the set is large, finite and not too spread out, it then adds a uniform grid with per-cell
 * item lists; otherwise visitIn scans every rectangle.
 */
#include "edges/rectindex.h"

namespace {

// Below this many rectangles a plain scan is as fast as the grid.
constexpr int minimumGridded = 24;

bool isFiniteRect(double l, double t, double r, double b)
{
    return std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b);
}

} // namespace

RectIndex::RectIndex(const QList<QRectF>& rects, bool indexed)
    : m_rects(rects)
{
    const int n = static_cast<int>(rects.size());
    m_left.resize(n);
    m_top.resize(n);
    m_right.resize(n);
    m_bottom.resize(n);
    bool finite = true;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (int i = 0; i < n; ++i) {
        const QRectF& r = rects[i];
        m_left[i] = std::min(r.left(), r.right());
        m_right[i] = std::max(r.left(), r.right());
        m_top[i] = std::min(r.top(), r.bottom());
        m_bottom[i] = std::max(r.top(), r.bottom());
        // One non-finite rectangle leaves the whole set unbucketed, since it cannot be placed in
        // cells.
        if (!isFiniteRect(m_left[i], m_top[i], m_right[i], m_bottom[i])) {
            finite = false;
            continue;
        }
        if (i == 0) {
            minX = m_left[i];
            minY = m_top[i];
            maxX = m_right[i];
            maxY = m_bottom[i];
        } else {
            minX = std::min(minX, m_left[i]);
            minY = std::min(minY, m_top[i]);
            maxX = std::max(maxX, m_right[i]);
            maxY = std::max(maxY, m_bottom[i]);
        }
    }
    if (!indexed || !finite || n < minimumGridded)
        return;

    // About one rectangle per cell on average, cells no smaller than 8.
    const double width = std::max(maxX - minX, 1.0);
    const double height = std::max(maxY - minY, 1.0);
    double cell = std::sqrt(width * height / n);
    double meanSize = 0.0;
    for (int i = 0; i < n; ++i)
        meanSize += (m_right[i] - m_left[i]) + (m_bottom[i] - m_top[i]);
    meanSize /= 2.0 * n;
    // For example, 100 rectangles over 1000 by 500 give sqrt(5000), about 70.7; with a smaller
    // mean side, the grid is 15 by 8.
    cell = std::max({cell, meanSize, 8.0});
    const double columns = std::ceil(width / cell);
    const double rows = std::ceil(height / cell);
    // Too many cells for the count means a thin spread. For example, 30 rectangles about 5 wide in
    // a strip 3000 long and at most 1 high get cells of 10. That gives 300 columns, over the limit
    // of 136, so they are scanned.
    if (columns * rows > 4.0 * n + 16.0)
        return;
    m_gridded = true;
    m_grid.originX = minX;
    m_grid.originY = minY;
    m_grid.cell = cell;
    m_grid.columns = std::max(1, static_cast<int>(columns));
    m_grid.rows = std::max(1, static_cast<int>(rows));
    m_lists.build(m_grid, n, [this](int i) { return m_grid.rangeOf(m_left[i], m_top[i], m_right[i], m_bottom[i]); });
}
