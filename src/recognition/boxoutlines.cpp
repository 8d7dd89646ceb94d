#include "recognition/boxoutlines.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A side runs on past a corner when a straight stretch of ink this long
// continues it, starting this far beyond the corner (clear of the other
// side's thickness).
constexpr int ContinuationLength = 11;
constexpr int ContinuationStart = 4;
// The stretch is a thin line: this far to either side of it the mask is
// paper over most (this share) of its length.
constexpr int ThinLineClearance = 5;
constexpr double ThinLineClearShare = 0.8;
// The outline of a box lies within these rows (or columns) of its edge.
constexpr int OutlineBandBefore = 1;
constexpr int OutlineBandAfter = 3;
// Patches whose sides run on past this many corners are no boxes; nor
// those past fewer, down to the second number, that are small beside the
// boxes of the picture (below this share of their median area): a box may
// have a line drawn along a side.
constexpr int ContinuedCornersLeast = 3;
constexpr int ContinuedCornersOfSmallLeast = 2;
constexpr double SmallAreaShare = 0.25;
// ... or that lean against another box, a side of theirs on its outline
// (within this many pixels) and no longer than it.
constexpr double SharedSideTolerance = 3.0;
// ... nor those past even one corner that hold no more ink than a few
// words (below this share: the labels of the lines closing them; rows of
// text fill more).
constexpr int ContinuedCornersOfSparseLeast = 1;
constexpr double SparseInkShare = 0.15;
// ... nor those past even one corner that cover this share of a box whose
// sides run on past none: tables do not overlap, lines closing paper
// round one do.
constexpr double CoveredBoxShare = 0.25;
// ... nor those past two corners that lines run through at two places.
constexpr int LinesThroughLeast = 2;
// Lines through a side are looked for this far from its corners.
constexpr int CornerClearance = 8;
// The inside of a patch starts this far within its edges.
constexpr int InsideInset = 5;

// 1 on the pixels of runs of ink along rows or columns at least
// OutlineRunLeast long.
std::vector<uchar> straightRuns(const QImage& ink)
{
    const int w = ink.width(), h = ink.height();
    std::vector<uchar> runs(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const uchar* line = ink.constScanLine(y);
        uchar* out = runs.data() + static_cast<size_t>(y) * w;
        int x = 0;
        while (x < w) {
            if (line[x] != 0) {
                ++x;
                continue;
            }
            int end = x;
            while (end < w && line[end] == 0)
                ++end;
            if (end - x >= OutlineRunLeast)
                std::fill(out + x, out + end, uchar(1));
            x = end;
        }
    }
    std::vector<int> length(static_cast<size_t>(w), 0);
    for (int y = 0; y <= h; ++y) {
        const uchar* line = y < h ? ink.constScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            int& run = length[static_cast<size_t>(x)];
            if (line && line[x] == 0) {
                ++run;
                continue;
            }
            if (run >= OutlineRunLeast) {
                for (int k = 1; k <= run; ++k)
                    runs[static_cast<size_t>(y - k) * w + x] = 1;
            }
            run = 0;
        }
    }
    return runs;
}

// Every pixel within reach (along rows and columns both) of a marked one
// marked.
std::vector<uchar> grown(const std::vector<uchar>& marks, int w, int h, int reach)
{
    std::vector<uchar> rows(marks.size(), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* from = marks.data() + static_cast<size_t>(y) * w;
        uchar* to = rows.data() + static_cast<size_t>(y) * w;
        int count = 0;
        for (int x = 0; x < w + reach; ++x) {
            if (x < w)
                count += from[x];
            if (x - 2 * reach - 1 >= 0)
                count -= from[x - 2 * reach - 1];
            if (x - reach >= 0)
                to[x - reach] = count > 0;
        }
    }
    std::vector<uchar> result(marks.size(), 0);
    std::vector<int> count(static_cast<size_t>(w), 0);
    for (int y = 0; y < h + reach; ++y) {
        if (y < h) {
            const uchar* add = rows.data() + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                count[static_cast<size_t>(x)] += add[x];
        }
        if (y - 2 * reach - 1 >= 0) {
            const uchar* drop = rows.data() + static_cast<size_t>(y - 2 * reach - 1) * w;
            for (int x = 0; x < w; ++x)
                count[static_cast<size_t>(x)] -= drop[x];
        }
        if (y - reach >= 0) {
            uchar* to = result.data() + static_cast<size_t>(y - reach) * w;
            for (int x = 0; x < w; ++x)
                to[x] = count[static_cast<size_t>(x)] > 0;
        }
    }
    return result;
}

bool isInk(const QImage& mask, int x, int y)
{
    return x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && mask.constScanLine(y)[x] == 0;
}

// The columns and rows of the box's outer pixels.
QRect outlinePixels(const QRectF& box)
{
    return QRect(QPoint(int(std::floor(box.left())), int(std::floor(box.top()))),
                 QPoint(int(std::ceil(box.right())) - 1, int(std::ceil(box.bottom())) - 1));
}

// Whether a thin straight line of ink runs from (x, y) on in the
// direction (dx, dy), starting ContinuationStart on.
bool thinLineRuns(const QImage& mask, int x, int y, int dx, int dy)
{
    // Across the line: the other axis.
    const int ax = dy != 0 ? 1 : 0, ay = dx != 0 ? 1 : 0;
    int clear = 0;
    for (int k = ContinuationStart; k < ContinuationStart + ContinuationLength; ++k) {
        const int px = x + dx * k, py = y + dy * k;
        if (!isInk(mask, px, py))
            return false;
        clear += !isInk(mask, px - ax * ThinLineClearance, py - ay * ThinLineClearance)
            && !isInk(mask, px + ax * ThinLineClearance, py + ay * ThinLineClearance);
    }
    return clear >= ThinLineClearShare * ContinuationLength;
}

// Whether a thin straight line of ink continues from (x, y) on in the
// direction (dx, dy), at an offset across it of up to the outline band
// (inward: the sign of the offsets that lead into the box), in line with
// the side before the corner (a line leaving the box just inside its
// corner does not continue the side).
bool lineContinues(const QImage& mask, int x, int y, int dx, int dy, int inward)
{
    // Across the line: the other axis.
    const int ax = dy != 0 ? 1 : 0, ay = dx != 0 ? 1 : 0;
    for (int offset = -OutlineBandBefore; offset <= OutlineBandAfter; ++offset) {
        const int ox = x + ax * offset * inward, oy = y + ay * offset * inward;
        if (!thinLineRuns(mask, ox, oy, dx, dy))
            continue;
        int along = 0;
        for (int k = ContinuationStart; k < ContinuationStart + ContinuationLength; ++k)
            along += isInk(mask, ox - dx * k, oy - dy * k);
        if (along >= ThinLineClearShare * ContinuationLength)
            return true;
    }
    return false;
}

// At how many places a thin line runs through a side of the box, on
// both sides of its outline: connectors end at a table's side, lines
// closing paper run on through each other.
int linesThroughSides(const QImage& mask, const QRectF& box)
{
    const QRect edges = outlinePixels(box);
    const int left = edges.left(), top = edges.top(), right = edges.right(), bottom = edges.bottom();
    struct Side
    {
        int x, y, length;  // the start and length of the side, along it rightwards or downwards
        int outX, outY;  // the way out of the box
    };
    const Side sides[4] = {{left, top, right - left + 1, 0, -1}, {left, bottom, right - left + 1, 0, 1},
                           {left, top, bottom - top + 1, -1, 0}, {right, top, bottom - top + 1, 1, 0}};
    int through = 0;
    for (const Side& side : sides) {
        const int alongX = side.outY != 0 ? 1 : 0, alongY = 1 - alongX;
        bool before = false;
        // Clear of the corners, where the sides themselves run on.
        for (int k = CornerClearance; k < side.length - CornerClearance; ++k) {
            const int x = side.x + alongX * k, y = side.y + alongY * k;
            bool crossed = false;
            for (int offset = -OutlineBandBefore; offset <= OutlineBandAfter && !crossed; ++offset) {
                const int ox = x - side.outX * offset, oy = y - side.outY * offset;
                crossed = thinLineRuns(mask, ox, oy, side.outX, side.outY)
                    && thinLineRuns(mask, ox, oy, -side.outX, -side.outY);
            }
            through += crossed && !before;
            before = crossed;
        }
    }
    return through;
}

// How many corners of the box a side runs on past, along its own line.
int continuedCorners(const QImage& mask, const QRectF& box)
{
    const QRect edges = outlinePixels(box);
    const int left = edges.left(), top = edges.top(), right = edges.right(), bottom = edges.bottom();
    struct Corner
    {
        int x, y, sx, sy;  // the corner and the way into the box
    };
    const Corner corners[4] = {{left, top, 1, 1}, {right, top, -1, 1}, {left, bottom, 1, -1}, {right, bottom, -1, -1}};
    int continued = 0;
    for (const Corner& c : corners) {
        // Along the top or bottom side away from the box, or along the
        // left or right side.
        continued += lineContinues(mask, c.x, c.y, -c.sx, 0, c.sy) || lineContinues(mask, c.x, c.y, 0, -c.sy, c.sx);
    }
    return continued;
}

// The share of the inside of the box that is ink.
double insideInkShare(const QImage& mask, const QRectF& box)
{
    const QRect inside = QRect(int(std::ceil(box.left())) + InsideInset, int(std::ceil(box.top())) + InsideInset,
                               int(box.width()) - 2 * InsideInset, int(box.height()) - 2 * InsideInset)
        & mask.rect();
    if (inside.isEmpty())
        return 0;
    qint64 ink = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* row = mask.constScanLine(y);
        ink += std::count(row + inside.left(), row + inside.right() + 1, uchar(0));
    }
    return double(ink) / (qint64(inside.width()) * inside.height());
}

// Whether a side of the box lies on the outline of another box, within
// the length of that outline.
bool leansOnBox(const QRectF& box, const QList<QRectF>& boxes)
{
    const double t = SharedSideTolerance;
    const auto near = [t](double a, double b) { return std::abs(a - b) <= t; };
    for (const QRectF& other : boxes) {
        if (other == box)
            continue;
        const bool alongRows = box.top() >= other.top() - t && box.bottom() <= other.bottom() + t
            && (near(box.left(), other.right()) || near(box.right(), other.left()));
        const bool alongColumns = box.left() >= other.left() - t && box.right() <= other.right() + t
            && (near(box.top(), other.bottom()) || near(box.bottom(), other.top()));
        if (alongRows || alongColumns)
            return true;
    }
    return false;
}

// The median area of the boxes; 0 for none.
double medianArea(const QList<QRectF>& boxes)
{
    std::vector<double> areas;
    for (const QRectF& box : boxes)
        areas.push_back(box.width() * box.height());
    if (areas.empty())
        return 0;
    const auto middle = areas.begin() + static_cast<std::ptrdiff_t>(areas.size() / 2);
    std::nth_element(areas.begin(), middle, areas.end());
    return *middle;
}

// Whether the box at index covers much of another box whose sides run
// on past no corner (corners: of each box).
bool coversCleanBox(int index, const QList<QRectF>& boxes, const std::vector<int>& corners)
{
    const QRectF& box = boxes.at(index);
    for (int i = 0; i < boxes.size(); ++i) {
        const QRectF& other = boxes.at(i);
        if (i == index || corners[size_t(i)] > 0)
            continue;
        const QRectF shared = box & other;
        if (shared.width() * shared.height() >= CoveredBoxShare * other.width() * other.height())
            return true;
    }
    return false;
}

bool isLineEnclosure(const QImage& mask, int index, const QList<QRectF>& boxes, const std::vector<int>& corners,
                     double median)
{
    const QRectF& box = boxes.at(index);
    const int continued = corners[size_t(index)];
    if (continued >= ContinuedCornersLeast)
        return true;
    if (continued < ContinuedCornersOfSparseLeast)
        return false;
    return insideInkShare(mask, box) < SparseInkShare || coversCleanBox(index, boxes, corners)
        || (continued >= ContinuedCornersOfSmallLeast
            && (box.width() * box.height() < SmallAreaShare * median || leansOnBox(box, boxes)
                || linesThroughSides(mask, box) >= LinesThroughLeast));
}

} // namespace

bool isUnwrittenPatch(const QImage& mask, const QRectF& box, const QList<QRectF>& boxes)
{
    if (mask.isNull())
        return false;
    if (box.width() * box.height() < SmallAreaShare * medianArea(boxes))
        return true;
    // Beyond the sides by this much; rows (columns) this close to the
    // edge are the outline's own.
    const int beyond = 6, edge = 4;
    const QRect edges = outlinePixels(box);
    const int left = edges.left(), top = edges.top(), right = edges.right(), bottom = edges.bottom();
    const auto inkAll = [&](int x0, int y0, int dx, int dy, int length) {
        for (int k = 0; k < length; ++k)
            if (!isInk(mask, x0 + dx * k, y0 + dy * k))
                return false;
        return true;
    };
    for (int y = top + edge; y <= bottom - edge; ++y)
        if (inkAll(left - beyond, y, 1, 0, right - left + 1 + 2 * beyond))
            return true;
    for (int x = left + edge; x <= right - edge; ++x)
        if (inkAll(x, top - beyond, 0, 1, bottom - top + 1 + 2 * beyond))
            return true;
    return false;
}

void keepStraightOutlines(QImage& ink, QImage& closed)
{
    if (ink.isNull())
        return;
    const int w = ink.width(), h = ink.height();
    const std::vector<uchar> near = grown(straightRuns(ink), w, h, OutlineReach);
    const bool alsoClosed = closed.size() == ink.size();
    for (int y = 0; y < h; ++y) {
        const uchar* keep = near.data() + static_cast<size_t>(y) * w;
        uchar* line = ink.scanLine(y);
        uchar* closedLine = alsoClosed ? closed.scanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (keep[x])
                continue;
            line[x] = 255;
            if (closedLine)
                closedLine[x] = 255;
        }
    }
}

QList<QRectF> withoutLineEnclosures(const QImage& mask, const QList<QRectF>& boxes, QList<QRectF>* enclosures)
{
    if (mask.isNull())
        return boxes;
    const double median = medianArea(boxes);
    std::vector<int> corners;
    corners.reserve(size_t(boxes.size()));
    for (const QRectF& box : boxes)
        corners.push_back(continuedCorners(mask, box));
    QList<QRectF> kept;
    for (int i = 0; i < boxes.size(); ++i) {
        if (!isLineEnclosure(mask, i, boxes, corners, median))
            kept.append(boxes.at(i));
        else if (enclosures)
            enclosures->append(boxes.at(i));
    }
    return kept;
}
