#include "recognition/inkblobs.h"

#include <algorithm>

namespace textink {

// Connected ink (0) of the crop, eight neighbours, found column by column
// and sorted by left edge.
std::vector<Blob> findInkBlobs(const QImage& crop)
{
    const int w = crop.width(), h = crop.height();
    std::vector<uchar> visited(static_cast<size_t>(w) * h, 0);
    std::vector<Blob> blobs;
    std::vector<QPoint> queue;
    static const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    const auto isInk = [&](int x, int y) { return crop.constScanLine(y)[x] == 0; };
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            if (visited[static_cast<size_t>(y) * w + x] || !isInk(x, y))
                continue;
            visited[static_cast<size_t>(y) * w + x] = 1;
            queue.clear();
            queue.push_back(QPoint(x, y));
            Blob blob{x, y, x, y};
            for (size_t head = 0; head < queue.size(); ++head) {
                const QPoint p = queue[head];
                blob.left = std::min(blob.left, p.x());
                blob.right = std::max(blob.right, p.x());
                blob.top = std::min(blob.top, p.y());
                blob.bottom = std::max(blob.bottom, p.y());
                for (int k = 0; k < 8; ++k) {
                    const int nx = p.x() + dx[k], ny = p.y() + dy[k];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    uchar& seen = visited[static_cast<size_t>(ny) * w + nx];
                    if (seen || !isInk(nx, ny))
                        continue;
                    seen = 1;
                    queue.push_back(QPoint(nx, ny));
                }
            }
            blob.pixels = int(queue.size());
            blobs.push_back(blob);
        }
    }
    std::stable_sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.left < b.left; });
    return blobs;
}

// Dots and broken strokes back onto their letters.
void joinPiecesOfLetters(std::vector<Blob>& blobs)
{
    size_t i = 0;
    while (i + 1 < blobs.size()) {
        const Blob& a = blobs[i];
        const Blob& b = blobs[i + 1];
        const int cx = (b.left + b.right) / 2;
        const bool stacked = a.left - 1 <= cx && cx <= a.right + 1 && (b.bottom <= a.top + 1 || a.bottom <= b.top + 1);
        // Pieces of a broken stroke share columns; a narrow letter standing
        // a pixel beside the next one does not.
        const Blob grown{a.left - 1, a.top - 1, a.right + 1, a.bottom + 1};
        const bool touching = intersects(grown, b) && std::min(a.width(), b.width()) <= 3 && b.left <= a.right;
        if (stacked || touching) {
            const Blob& small = a.pixels <= b.pixels ? a : b;
            const Blob& large = a.pixels <= b.pixels ? b : a;
            const bool dot = stacked && small.bottom <= large.top + 1 && small.pixels * 4 <= large.pixels;
            const bool dotted = a.dotted || b.dotted || dot;
            blobs[i] = unite(a, b);
            blobs[i].dotted = dotted;
            blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        } else {
            ++i;
        }
    }
}

// Specks: a speck close over a stem is its dot and joins it; the others
// go before any other pieces are joined, so that none stands between the
// pieces of a letter.
void joinSpecksAsDots(std::vector<Blob>& blobs)
{
    for (size_t k = 0; k < blobs.size();) {
        const Blob speck = blobs[k];
        if (speck.pixels >= SpeckPixelsBelow) {
            ++k;
            continue;
        }
        const int cx = (speck.left + speck.right) / 2;
        const auto stem = std::find_if(blobs.begin(), blobs.end(), [&](const Blob& b) {
            return b.pixels >= SpeckPixelsBelow && b.width() <= DotStemWidthMost && b.left <= cx && cx <= b.right
                && speck.bottom < b.top && speck.bottom >= b.top - DotGapRowsMost;
        });
        if (stem != blobs.end()) {
            *stem = unite(*stem, speck);
            stem->dotted = true;
        }
        blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// A piece too small for a letter at most a column off a letter's side,
// within its rows, is a stroke broken off it where the grey was cut (the
// arm of a bold r): it goes back to the nearest such letter, the one whose
// top it is level with among equally near ones, instead of being dropped.
void rejoinBrokenStrokes(std::vector<Blob>& blobs)
{
    for (size_t k = 0; k < blobs.size();) {
        const Blob piece = blobs[k];
        if (piece.pixels < SpeckPixelsBelow || piece.pixels >= LetterPixelsLeast) {
            ++k;
            continue;
        }
        const Blob grown{piece.left - 2, piece.top, piece.right + 2, piece.bottom};
        int nearest = -1, nearestGap = 0;
        for (size_t j = 0; j < blobs.size(); ++j) {
            const Blob& letter = blobs[j];
            if (j == k || letter.pixels < LetterPixelsLeast || !intersects(grown, letter) || piece.top < letter.top
                || piece.bottom > letter.bottom)
                continue;
            const int gap = 2 * std::max(letter.left - piece.right, piece.left - letter.right)
                + (letter.top == piece.top ? 0 : 1);
            if (nearest < 0 || gap < nearestGap) {
                nearest = int(j);
                nearestGap = gap;
            }
        }
        if (nearest < 0) {
            ++k;
            continue;
        }
        Blob& letter = blobs[static_cast<size_t>(nearest)];
        const bool dotted = letter.dotted;
        letter = unite(letter, piece);
        letter.dotted = dotted;
        blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

} // namespace textink
