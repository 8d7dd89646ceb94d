#pragma once

// The pieces of ink of one line of text, put together into letters: dots
// onto their stems, broken strokes back onto the letters they broke off.

#include <QImage>

#include <algorithm>
#include <vector>

namespace textink {

// Pieces of ink this small serve only as the dot of an i or j right over
// a stem (small letters cut from grey keep a pixel of it); a few more
// pixels may also be a broken stroke. Either is dropped unless it joins a
// letter.
constexpr int SpeckPixelsBelow = 2;
constexpr int DotStemWidthMost = 3;
constexpr int DotGapRowsMost = 3;
constexpr int LetterPixelsLeast = 4;

struct Blob
{
    int left, top, right, bottom;
    int pixels = 0;
    bool dotted = false;  // a small piece joined from above
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

inline Blob unite(const Blob& a, const Blob& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom), a.pixels + b.pixels};
}

inline bool intersects(const Blob& a, const Blob& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}


// Connected ink (0) of the crop, eight neighbours, found column by column
// and sorted by left edge.
std::vector<Blob> findInkBlobs(const QImage& crop);

// Dots and broken strokes back onto their letters.
void joinPiecesOfLetters(std::vector<Blob>& blobs);

// Specks: a speck close over a stem is its dot and joins it; the others
// go before any other pieces are joined, so that none stands between the
// pieces of a letter.
void joinSpecksAsDots(std::vector<Blob>& blobs);

// A piece too small for a letter next to a letter's side, within its rows,
// is a stroke broken off it: it goes back to that letter.
void rejoinBrokenStrokes(std::vector<Blob>& blobs);

} // namespace textink
