#pragma once

// Geometry shared by the box, text and connector stages of recognition.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <deque>
#include <vector>

class QImage;

// Floods a w x h grid, 4-connected, from every cell of its border: enter(x,
// y) lets the flood into a cell, marking it, and says whether it did (false
// for a cell already reached or closed). Only the front of the flood is
// held.
template <typename Enter>
void floodFromBorder(int w, int h, Enter&& enter)
{
    std::deque<int> queue;
    const auto visit = [&](int x, int y) {
        if (enter(x, y))
            queue.push_back(y * w + x);
    };
    for (int x = 0; x < w; ++x) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        visit(0, y);
        visit(w - 1, y);
    }
    while (!queue.empty()) {
        const int x = queue.front() % w, y = queue.front() / w;
        queue.pop_front();
        if (x + 1 < w)
            visit(x + 1, y);
        if (x > 0)
            visit(x - 1, y);
        if (y + 1 < h)
            visit(x, y + 1);
        if (y > 0)
            visit(x, y - 1);
    }
}

// Calls run(x0, y0, sx, sy, length) for every run of at least minRun cells
// with bit set in a w x h grid (stored row after row), along each of four
// directions: across, down and both diagonals. (x0, y0) is the run's first
// cell and (sx, sy) the step to the next. The grid is read a row at a time,
// never down a column: the columns of a wide picture do not fit in the
// cache.
template <typename Run>
void forEachStraightRun(const std::vector<uchar>& grid, int w, int h, uchar bit, int minRun, Run&& run)
{
    for (int y = 0; y < h; ++y) {
        const uchar* row = grid.data() + static_cast<size_t>(y) * w;
        int length = 0;
        for (int x = 0; x <= w; ++x) {
            if (x < w && (row[x] & bit)) {
                ++length;
                continue;
            }
            if (length >= minRun)
                run(x - length, y, 1, 0, length);
            length = 0;
        }
    }
    // Down and along the diagonals: the length of the run ending at each
    // cell of the row above carries on to the cell below it.
    std::vector<int> above(static_cast<size_t>(w)), here(static_cast<size_t>(w));
    for (const int dx : {0, 1, -1}) {
        std::fill(above.begin(), above.end(), 0);
        for (int y = 0; y <= h; ++y) {
            if (y < h) {
                const uchar* row = grid.data() + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    const int from = x - dx;
                    here[x] = (row[x] & bit) ? (from >= 0 && from < w ? above[from] : 0) + 1 : 0;
                }
            }
            for (int x = 0; x < w; ++x) {
                const int length = above[x];
                const int next = x + dx;
                if (length < minRun || (y < h && next >= 0 && next < w && here[next] > 0))
                    continue;
                run(x - (length - 1) * dx, y - length, dx, 1, length);
            }
            std::swap(above, here);
        }
    }
}

// The number of pixels of each grey in an 8-bit grey image.
void greyHistogram(const QImage& grey, qint64 histogram[256]);

// Every pixel of an 8-bit grey image darker than threshold made black (0),
// every other white (255).
void thresholdInPlace(QImage& grey, int threshold);

// v to the nearest integer, halves away from zero.
int roundHalfAway(double v);

// Smallest rectangle holding all points; (0, 0, 0, 0) for none.
QRectF pointsBoundingRect(const QList<QPointF>& points);

// Whether most points (70 %) lie on the four edges of their bounding
// rectangle, which must be at least 28 wide and 18 high.
bool isRectangleOutline(const QList<QPointF>& points);

// Index of the box nearest to p, when closer than limit; the earlier box
// wins ties; -1 when none qualifies.
int nearestBoxIndex(const QList<QRectF>& boxes, QPointF p, double limit);

// How a candidate box stands to one already kept: nearly the same box (the
// two join), within it with room to spare (the candidate goes), or apart.
enum class CandidateBox { Apart, Joins, Inside };
CandidateBox compareCandidateBox(const QRectF& candidate, const QRectF& kept);

// Euclidean distance from p to the rectangle (0 inside or on its border).
double distanceToRect(const QRectF& rect, QPointF p);

// r in viewBox units as whole pixels of an image showing that viewBox,
// grown by margin and clipped to the image.
QRect mapBoxToImageRect(const QRectF& r, const QImage& image, const QRectF& viewBox, int margin);
QRect mapBoxToImageRect(const QRectF& r, QSize imageSize, const QRectF& viewBox, int margin);

// r taken to whole pixels the way mapBoxToImageRect does, unscaled and
// unclipped.
QRect toPixelRect(const QRectF& r);
