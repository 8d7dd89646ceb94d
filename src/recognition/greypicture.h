#pragma once

// Pictures read for recognition at one byte per pixel: grey values, with
// whatever is transparent composed over white. PNG files are inflated row by row straight into the grey image, so
// that a render far larger than its 32-bit copy would allow still reads.

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

// Pictures are read up to this many pixels on a side and in all.
constexpr int MaxPictureSide = 20000;
constexpr qint64 MaxPicturePixels = 200000000;

// Whether a picture of this size is within the limits above.
bool pictureSizeReadable(const QSize& size);

// The sentence refusing a picture of this size.
QString pictureTooLargeText(const QSize& size);

enum class GreyReadStatus {
    Read,
    NotPng,     // not a PNG file at all: another reader may take it
    Corrupt,    // a PNG file that is damaged or cut short
    TooLarge,   // beyond the limits above, told by its header
    NoMemory,   // the grey image could not be allocated
};

// The PNG file at path as Grayscale8 at its own size, transparency
// composed over white. size (may be null)
// receives the size the header tells, also when the picture is refused.
QImage readPngGrey(const QString& path, GreyReadStatus* status = nullptr, QSize* size = nullptr);

// Composes grey values (not premultiplied) with their alpha (one byte per
// pixel, row by row) in place over white.
void composeOverWhite(QImage& grey, const std::vector<uchar>& alpha);

// The picture as Grayscale8 at its own size, transparent pixels composed
// over white.
QImage greyOverWhite(const QImage& image);
