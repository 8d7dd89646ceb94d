/*
 * Helpers for recognition geometry and grey pixels: rounding to whole pixels, mapping drawing
 * rectangles onto image pixels, how points and candidate boxes stand to rectangles, and counting
 * and thresholding 8-bit grey images. toPixelRect goes through mapBoxToImageRect, and both round
 * through roundHalfAway; the other functions stand alone.
 */
#include "recognition/recognitiongeometry.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>

int roundHalfAway(double v)
{
    // NaN and infinities give 0; the clamp to a billion either way keeps the cast to int in range.
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
}

QRect toPixelRect(const QRectF& r)
{
    // An image and a viewBox of the same 2^30 side give a scale of one, so only the rounding and a
    // clip to that square from the origin act.
    return mapBoxToImageRect(r, QSize(1 << 30, 1 << 30), QRectF(0, 0, 1 << 30, 1 << 30), 0);
}

QRectF pointsBoundingRect(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return QRectF(0, 0, 0, 0);
    double left = points.first().x(), right = left;
    double top = points.first().y(), bottom = top;
    for (const QPointF& p : points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

bool isRectangleOutline(const QList<QPointF>& points)
{
    if (points.size() < 4)
        return false;
    const QRectF b = pointsBoundingRect(points);
    if (b.width() < 28 || b.height() < 18)
        return false;
    // The tolerance is a tenth of the shorter side, at least 3: a point of a 100 x 40 outline
    // counts when within 4 of an edge line. The 70 % share is truncated, so 3 of 5 points pass.
    const double t = std::max(0.1 * std::min(b.width(), b.height()), 3.0);
    int onEdge = 0;
    for (const QPointF& p : points) {
        if (std::abs(p.x() - b.left()) <= t || std::abs(p.x() - b.right()) <= t
            || std::abs(p.y() - b.top()) <= t || std::abs(p.y() - b.bottom()) <= t)
            ++onEdge;
    }
    return onEdge >= static_cast<int>(0.7 * points.size());
}

double distanceToRect(const QRectF& rect, QPointF p)
{
    const double dx = std::max({rect.left() - p.x(), 0.0, p.x() - rect.right()});
    const double dy = std::max({rect.top() - p.y(), 0.0, p.y() - rect.bottom()});
    return std::hypot(dx, dy);
}

int nearestBoxIndex(const QList<QRectF>& boxes, QPointF p, double limit)
{
    int best = -1;
    double bestDistance = limit;
    for (int i = 0; i < boxes.size(); ++i) {
        const double d = distanceToRect(boxes.at(i), p);
        // Strictly closer: a box exactly at limit misses, and of two boxes holding p (both at 0)
        // the earlier one stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

QRect mapBoxToImageRect(const QRectF& r, QSize imageSize, const QRectF& viewBox, int margin)
{
    // A viewBox side of 1 or less is not divided by; the image side itself becomes the scale.
    const double sx = viewBox.width() > 1 ? imageSize.width() / viewBox.width() : imageSize.width();
    const double sy = viewBox.height() > 1 ? imageSize.height() / viewBox.height() : imageSize.height();
    const double x = (r.x() - viewBox.x()) * sx;
    const double y = (r.y() - viewBox.y()) * sy;
    const double w = r.width() * sx;
    const double h = r.height() * sy;
    const int left = roundHalfAway(x) - margin;
    const int top = roundHalfAway(y) - margin;
    // The width is rounded after adding half of what rounding moved the start: x 10.6 and width
    // 20.4 at scale 1 give left 11 and round(20.2) = 20 pixels, so columns 11 to 30.
    const int right = roundHalfAway(x) + roundHalfAway(w + (x - roundHalfAway(x)) / 2) - 1 + margin;
    const int bottom = roundHalfAway(y) + roundHalfAway(h + (y - roundHalfAway(y)) / 2) - 1 + margin;
    return QRect(QPoint(left, top), QPoint(right, bottom)) & QRect(QPoint(0, 0), imageSize);
}

QRect mapBoxToImageRect(const QRectF& r, const QImage& image, const QRectF& viewBox, int margin)
{
    return mapBoxToImageRect(r, image.size(), viewBox, margin);
}

CandidateBox compareCandidateBox(const QRectF& candidate, const QRectF& kept)
{
    const auto area = [](const QRectF& r) { return r.width() * r.height(); };
    const QRectF inter = candidate.intersected(kept);
    if (!(inter.width() > 0 && inter.height() > 0))
        return CandidateBox::Apart;
    const double unionArea = area(candidate) + area(kept) - area(inter);
    // A 90 x 90 candidate inside a 100 x 100 kept box covers 81 % of the union and Joins; an 80 x
    // 80 one covers 64 % and, the kept box having over 1.15 times its area, is Inside.
    if (unionArea > 0 && area(inter) / unionArea > 0.78)
        return CandidateBox::Joins;
    if (kept.adjusted(-2, -2, 2, 2).contains(candidate) && area(kept) > 1.15 * area(candidate))
        return CandidateBox::Inside;
    return CandidateBox::Apart;
}

void greyHistogram(const QImage& grey, qint64 histogram[256])
{
    // Four counts side by side: a run of one grey (the paper) then does not
    // wait on each increment before the next.
    std::array<std::array<qint64, 256>, 4> counts{};
    // One byte per pixel is read; histogram is overwritten, not added to.
    const int w = grey.width(), h = grey.height();
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            ++counts[0][line[x]];
            ++counts[1][line[x + 1]];
            ++counts[2][line[x + 2]];
            ++counts[3][line[x + 3]];
        }
        for (; x < w; ++x)
            ++counts[0][line[x]];
    }
    for (int v = 0; v < 256; ++v)
        histogram[v] = counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v];
}

void thresholdInPlace(QImage& grey, int threshold)
{
    const int w = grey.width(), h = grey.height();
    for (int y = 0; y < h; ++y) {
        uchar* line = grey.scanLine(y);
        // Only strictly darker pixels become ink: threshold 0 leaves every pixel white, 256 makes
        // every pixel black.
        for (int x = 0; x < w; ++x)
            line[x] = line[x] < threshold ? 0 : 255;
    }
}
