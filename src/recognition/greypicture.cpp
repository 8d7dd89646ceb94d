/*
 * Reads a PNG file straight into a one-byte-per-pixel grey image. The signature and header chunk
 * are checked first. Palette and transparency chunks are gathered into PngColours, and the data
 * chunks are inflated with zlib and fed to a RowSink, which unfilters each row and writes its grey
 * and, when anything may be transparent, its alpha. Transparent pictures are then composed over
 * white by composeOverWhite, which greyOverWhite also uses for images already decoded. A status
 * tells the caller whether the file was not a PNG, was damaged, was beyond the size limits or
 * could not be allocated.
 */
#include "recognition/greypicture.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

bool pictureSizeReadable(const QSize& size)
{
    // Both sides must be positive and within MaxPictureSide, and the product is taken in 64 bits,
    // so 20000 x 20000 (400 million) is compared without overflowing int and is refused against
    // MaxPicturePixels.
    return size.width() > 0 && size.height() > 0 && size.width() <= MaxPictureSide && size.height() <= MaxPictureSide
        && qint64(size.width()) * size.height() <= MaxPicturePixels;
}

QString pictureTooLargeText(const QSize& size)
{
    // The pixel limit is shown in whole millions, by integer division.
    return QStringLiteral("The image is too large to read: %1 x %2 pixels (at most %3 on a side and %4 million in "
                          "all).")
        .arg(size.width())
        .arg(size.height())
        .arg(MaxPictureSide)
        .arg(MaxPicturePixels / 1000000);
}

namespace {

// The grey of a colour as QImage's own conversion takes it.
inline int greyOf(int r, int g, int b)
{
    return (r * 11 + g * 16 + b * 5) / 32;
}

quint32 bigEndian32(const uchar* p)
{
    // PNG stores lengths and sizes most significant byte first; the caller must supply four
    // readable bytes.
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

struct PngHeader
{
    int width = 0;
    int height = 0;
    int depth = 0;
    int colourType = 0;
    bool interlaced = false;
};

// Samples per pixel for each PNG colour type: grey, RGB, palette index, grey with alpha, RGBA;
// zero for any other type, which readHeader refuses through validDepth.
int channelsOf(int colourType)
{
    switch (colourType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// The depths each colour type allows; readHeader refuses other pairings, which keeps sample() and
// eightBit() to depths 1, 2, 4, 8 and 16.
bool validDepth(int colourType, int depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// One reduced picture of an interlaced file, or the whole picture.
struct Pass
{
    // First column and row of the pass and its step between columns and rows; the whole picture is
    // the pass {0, 0, 1, 1}.
    int x0, y0, dx, dy;
};
// The seven Adam7 passes in file order; for a small picture some have no columns or rows, and
// RowSink skips those.
constexpr std::array<Pass, 7> Adam7{
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

// Picks whichever of left, above and upper-left is nearest to left + above - upper-left,
// preferring left, then above, on ties: with a=10, b=20, c=15, p is 15 and c is returned.
inline uchar paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uchar(a);
    return uchar(pb <= pc ? b : c);
}

// Undoes the row filter in place; false for an unknown filter.
bool unfilterRow(int filter, uchar* row, const uchar* previous, size_t length, size_t bpp)
{
    // row and previous exclude the filter byte; bpp is the distance to the same byte of the pixel
    // on the left, and bytes before the first pixel count as zero. previous must be as long as row
    // and all zeros for a pass's first row.
    switch (filter) {
    case 0: return true;
    // Sub: the first bpp bytes have no left neighbour and stay as they are.
    case 1:
        for (size_t i = bpp; i < length; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < length; ++i)
            row[i] = uchar(row[i] + previous[i]);
        return true;
    // Average: the sum is taken in int before halving, so it cannot wrap at 256.
    case 3:
        for (size_t i = 0; i < length; ++i)
            row[i] = uchar(row[i] + ((i >= bpp ? row[i - bpp] : 0) + previous[i]) / 2);
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i)
            row[i] = uchar(row[i] + paeth(i >= bpp ? row[i - bpp] : 0, previous[i], i >= bpp ? previous[i - bpp] : 0));
        return true;
    default: return false;
    }
}

// The palette's grey values and what the file makes transparent.
struct PngColours
{
    // Entries start as grey 0 and opaque, so indices past the palette or past the tRNS entries
    // read that way.
    PngColours()
    {
        paletteGrey.fill(0);
        paletteAlpha.fill(255);
    }
    std::array<QRgb, 256> palette{};
    int paletteSize = 0;
    std::array<uchar, 256> paletteGrey;
    std::array<uchar, 256> paletteAlpha;
    // -1 never equals a sample, so nothing is keyed out until tRNS sets these; for grey files
    // keyRed alone holds the grey key.
    int keyRed = -1, keyGreen = -1, keyBlue = -1;  // the one colour tRNS makes transparent
};

// Takes the inflated rows of every pass, undoes their filters and writes
// their pixels as grey and alpha into the picture.
class RowSink
{
public:
    // The sink keeps references to header, colours and grey, so all must outlive it; alpha, when
    // given, must hold width*height bytes row by row.
    RowSink(const PngHeader& header, const PngColours& colours, QImage& grey, std::vector<uchar>* alpha)
        : header(header), colours(colours), grey(grey), alpha(alpha)
    {
        channels = channelsOf(header.colourType);
        // Whole bytes per pixel for the filters, at least one: RGB at depth 16 gives 3*16/8 = 6,
        // grey at depth 1 gives 0, raised to 1.
        bpp = std::max<size_t>(1, size_t(channels * header.depth) / 8);
        passCount = header.interlaced ? int(Adam7.size()) : 1;
        startPass(0);
    }

    // True once the last pass is written; startPass leaves pass at passCount when no later pass
    // has pixels.
    bool done() const { return pass >= passCount; }

    // false when a row carries an unknown filter
    bool take(const uchar* data, size_t size)
    {
        // Input may split a row anywhere: bytes fill current up to the filter byte plus one row,
        // and the rest waits for the next call.
        while (size > 0 && !done()) {
            const size_t room = current.size() - filled;
            const size_t n = std::min(room, size);
            std::memcpy(current.data() + filled, data, n);
            filled += n;
            data += n;
            size -= n;
            if (filled < current.size())
                break;
            // The first byte names the row's filter; unfiltering needs the row above already
            // unfiltered, which the swap below keeps in previous.
            if (!unfilterRow(current[0], current.data() + 1, previous.data() + 1, current.size() - 1, bpp))
                return false;
            writeRow();
            std::swap(current, previous);
            filled = 0;
            // After a pass's last row the next pass starts with fresh zeroed buffers, since its
            // first row has none above.
            if (++row >= passRows)
                startPass(pass + 1);
        }
        return true;
    }

private:
    void startPass(int next)
    {
        for (pass = next; pass < passCount; ++pass) {
            const Pass p = header.interlaced ? Adam7[size_t(pass)] : Pass{0, 0, 1, 1};
            // Pass pixels per row, rounded up: for width 10 the first pass gives (10 + 7) / 8 = 2
            // and the second, starting at column 4, (10 - 4 + 7) / 8 = 1.
            passColumns = header.width > p.x0 ? (header.width - p.x0 + p.dx - 1) / p.dx : 0;
            passRows = header.height > p.y0 ? (header.height - p.y0 + p.dy - 1) / p.dy : 0;
            if (passColumns > 0 && passRows > 0)
                break;
        }
        row = 0;
        filled = 0;
        // Opaque RGB rows are gathered as colour and turned grey a whole row at a time in
        // writeRow.
        if (header.colourType == 2)
            colourRow.assign(size_t(passColumns), 0);
        // Packed bytes per row, rounded up: ten grey pixels of depth 1 take (10 + 7) / 8 = 2; one
        // more byte holds the filter.
        const size_t rowBytes = (size_t(passColumns) * size_t(channels * header.depth) + 7) / 8;
        current.assign(rowBytes + 1, 0);
        previous.assign(rowBytes + 1, 0);
    }

    // The sample of channel c of pixel i, at its own depth.
    int sample(const uchar* data, int i, int c) const
    {
        const int index = i * channels + c;
        switch (header.depth) {
        // Sixteen-bit samples are stored high byte first.
        case 16: return (data[2 * index] << 8) | data[2 * index + 1];
        case 8: return data[index];
        default: {
            // Below eight bits samples are packed from the high bits down: at depth 2, index 5
            // starts at bit 10, so it is byte 1 shifted right by 8 - 2 - 2 = 4 and masked with 3.
            const int bit = index * header.depth;
            return (data[bit / 8] >> (8 - header.depth - bit % 8)) & ((1 << header.depth) - 1);
        }
        }
    }

    // A sample taken to eight bits.
    int eightBit(int value) const
    {
        // Rounds to nearest: 65535 gives 255 and 32768 gives 128.
        if (header.depth == 16)
            return (value * 255 + 32767) / 65535;
        // Scales the top value to 255: at depth 4, 15 gives 255 and 7 gives 119.
        if (header.depth < 8)
            return value * 255 / ((1 << header.depth) - 1);
        return value;
    }

    void writeRow()
    {
        const Pass p = header.interlaced ? Adam7[size_t(pass)] : Pass{0, 0, 1, 1};
        // Row r of the pass lands on picture row y0 + r*dy, and its pixel i on column x0 + i*dx.
        const int y = p.y0 + row * p.dy;
        uchar* out = grey.scanLine(y);
        uchar* outAlpha = alpha ? alpha->data() + size_t(y) * size_t(header.width) : nullptr;
        const uchar* data = current.data() + 1;
        for (int i = 0, x = p.x0; i < passColumns; ++i, x += p.dx) {
            int value = 0, a = 255;
            switch (header.colourType) {
            case 0: {
                const int s = sample(data, i, 0);
                value = eightBit(s);
                // The grey key is compared with the raw sample, before scaling to eight bits.
                a = s == colours.keyRed ? 0 : 255;
                break;
            }
            case 2: {
                const int r = sample(data, i, 0), g = sample(data, i, 1), b = sample(data, i, 2);
                // With an alpha buffer the grey is taken per pixel; without one the colour waits
                // in colourRow for the row conversion below.
                if (outAlpha) {
                    value = greyOf(eightBit(r), eightBit(g), eightBit(b));
                    a = r == colours.keyRed && g == colours.keyGreen && b == colours.keyBlue ? 0 : 255;
                } else {
                    colourRow[size_t(i)] = qRgb(eightBit(r), eightBit(g), eightBit(b));
                }
                break;
            }
            case 3: {
                const int index = sample(data, i, 0);
                value = colours.paletteGrey[size_t(index)];
                a = colours.paletteAlpha[size_t(index)];
                break;
            }
            case 4:
                value = eightBit(sample(data, i, 0));
                a = eightBit(sample(data, i, 1));
                break;
            // Colour type 6, the only one left after readHeader's checks.
            default:
                value = greyOf(eightBit(sample(data, i, 0)), eightBit(sample(data, i, 1)), eightBit(sample(data, i, 2)));
                a = eightBit(sample(data, i, 3));
                break;
            }
            out[x] = uchar(value);
            if (outAlpha)
                outAlpha[x] = uchar(a);
        }
        if (header.colourType == 2 && !outAlpha) {
            // Opaque colour takes the grey of the toolkit's own conversion.
            const QImage colour(reinterpret_cast<const uchar*>(colourRow.data()), passColumns, 1,
                                QImage::Format_RGB32);
            const QImage greyRow = colour.convertToFormat(QImage::Format_Grayscale8);
            const uchar* g = greyRow.constScanLine(0);
            // Only this pass's columns are written, leaving other passes' pixels as they are.
            for (int i = 0, x = p.x0; i < passColumns; ++i, x += p.dx)
                out[x] = g[i];
        }
    }

    const PngHeader& header;
    const PngColours& colours;
    QImage& grey;
    // Null when the picture has no transparency.
    std::vector<uchar>* alpha;
    int channels = 1;
    size_t bpp = 1;
    int passCount = 1;
    int pass = 0;
    int passColumns = 0, passRows = 0, row = 0;
    std::vector<uchar> current, previous;
    std::vector<QRgb> colourRow;
    // Bytes of current received so far, the filter byte included.
    size_t filled = 0;
};

// Reads the chunks of a PNG file one after the other.
class ChunkReader
{
public:
    explicit ChunkReader(QFile& file) : file(file) {}

    // The next chunk's type and length; false at the end of the file.
    bool next(QByteArray* type, quint32* length)
    {
        // A chunk starts with four bytes of length and four of type; its data and four check bytes
        // follow, and the caller must consume them with data, skip or skipCheck before the next
        // call.
        uchar head[8];
        if (file.read(reinterpret_cast<char*>(head), 8) != 8)
            return false;
        *length = bigEndian32(head);
        *type = QByteArray(reinterpret_cast<const char*>(head + 4), 4);
        // Lengths above 2^31 - 1 are invalid in PNG and end the reading as if the file ended.
        return *length <= 0x7fffffffu;
    }

    // The chunk's data and its check (read whole: only small chunks).
    bool data(quint32 length, QByteArray* bytes)
    {
        *bytes = file.read(length);
        // A short read means the file ends inside the chunk.
        return bytes->size() == qsizetype(length) && skipCheck();
    }

    // Seeks past the data, then reads the check bytes, so the file stands at the next chunk.
    bool skip(quint32 length) { return file.seek(file.pos() + length) && skipCheck(); }

    bool skipCheck()
    {
        char check[4];
        return file.read(check, 4) == 4;
    }

    QFile& file;
};

// The palette and transparency chunks before the data.
void readPalette(const QByteArray& bytes, PngColours& sink)
{
    // Three bytes per entry, at most 256; a trailing partial entry is ignored.
    sink.paletteSize = std::min<int>(256, int(bytes.size() / 3));
    for (int i = 0; i < sink.paletteSize; ++i) {
        const uchar* rgb = reinterpret_cast<const uchar*>(bytes.constData()) + 3 * i;
        sink.palette[size_t(i)] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
}

// The grey of every palette entry: as the toolkit converts opaque colour,
// or as transparent colour is composed.
void paletteGreys(PngColours& colours, bool transparent)
{
    if (colours.paletteSize == 0)
        return;
    // With transparency each entry takes qGray, the same grey greyOverWhite uses before composing.
    if (transparent) {
        for (int i = 0; i < colours.paletteSize; ++i)
            colours.paletteGrey[size_t(i)] = uchar(qGray(colours.palette[size_t(i)]));
        return;
    }
    // Opaque entries are converted together as one RGB32 row, so each gets the toolkit's grey for
    // its colour.
    const QImage grey = QImage(reinterpret_cast<const uchar*>(colours.palette.data()), colours.paletteSize, 1,
                               QImage::Format_RGB32)
                            .convertToFormat(QImage::Format_Grayscale8);
    for (int i = 0; i < colours.paletteSize; ++i)
        colours.paletteGrey[size_t(i)] = grey.constScanLine(0)[i];
}

void readTransparency(const QByteArray& bytes, int colourType, PngColours& sink)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    // For palette files the bytes are the alphas of the first entries in order; the rest stay
    // opaque.
    if (colourType == 3) {
        for (int i = 0; i < std::min<int>(256, int(bytes.size())); ++i)
            sink.paletteAlpha[size_t(i)] = b[i];
    } else if (colourType == 0 && bytes.size() >= 2) {
        // Keys are two bytes, high first, at the file's own depth, matching the raw samples they
        // are compared with.
        sink.keyRed = (b[0] << 8) | b[1];
    } else if (colourType == 2 && bytes.size() >= 6) {
        sink.keyRed = (b[0] << 8) | b[1];
        sink.keyGreen = (b[2] << 8) | b[3];
        sink.keyBlue = (b[4] << 8) | b[5];
    }
}

bool readHeader(ChunkReader& chunks, PngHeader* header)
{
    QByteArray type, bytes;
    quint32 length = 0;
    // The header must be the first chunk and exactly 13 bytes long.
    if (!chunks.next(&type, &length) || type != "IHDR" || length != 13 || !chunks.data(length, &bytes))
        return false;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 w = bigEndian32(b), h = bigEndian32(b + 4);
    // Sizes are clamped into int; pictureSizeReadable later refuses anything that large.
    header->width = int(std::min<quint32>(w, 0x7fffffff));
    header->height = int(std::min<quint32>(h, 0x7fffffff));
    header->depth = b[8];
    header->colourType = b[9];
    header->interlaced = b[12] == 1;
    // The compression and filter method bytes must be 0 and the interlace byte 0 or 1.
    return w > 0 && h > 0 && validDepth(header->colourType, header->depth) && b[10] == 0 && b[11] == 0 && b[12] <= 1;
}

// Inflates the data chunks into the sink; false when the data is damaged
// or ends before the last row.
bool inflateRows(ChunkReader& chunks, quint32 firstLength, RowSink& sink)
{
    // zlib needs its allocator fields zeroed before inflateInit, which the value-initialisation
    // gives.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // Input and output move in 64 KiB pieces, so memory stays small whatever the picture's size.
    std::vector<uchar> in(size_t(1) << 16), out(size_t(1) << 16);
    // Unread bytes of the current data chunk; the caller has already read the first chunk's
    // header.
    quint32 left = firstLength;
    bool ok = true, ended = false;
    while (ok && !ended && !sink.done()) {
        // When a chunk is used up, its check is skipped and the next chunk must also be IDAT; a
        // loop, since data chunks may be empty.
        while (left == 0) {
            QByteArray type;
            if (!chunks.skipCheck() || !chunks.next(&type, &left) || type != "IDAT") {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        const qint64 got = chunks.file.read(reinterpret_cast<char*>(in.data()), std::min<qint64>(left, qint64(in.size())));
        if (got <= 0) {
            ok = false;
            break;
        }
        left -= quint32(got);
        stream.next_in = in.data();
        stream.avail_in = uInt(got);
        // A full output buffer may leave more output waiting in the
        // stream, with or without input left.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            ended = result == Z_STREAM_END;
            // Z_BUF_ERROR only means no progress was possible and is not damage by itself; rows go
            // to the sink as they come out.
            ok = (result == Z_OK || ended || result == Z_BUF_ERROR)
                && sink.take(out.data(), out.size() - stream.avail_out);
            // No output at all: more input is needed, so the outer loop reads on.
            if (result == Z_BUF_ERROR && stream.avail_out == out.size())
                break;
        } while (ok && !ended && !sink.done() && (stream.avail_in > 0 || stream.avail_out == 0));
    }
    inflateEnd(&stream);
    // Success needs every row of every pass; a stream that ends early leaves the sink not done.
    return ok && sink.done();
}

} // namespace

QImage readPngGrey(const QString& path, GreyReadStatus* status, QSize* size)
{
    GreyReadStatus ignored;
    // status may be null; the result then goes to a local.
    GreyReadStatus& state = status ? *status : ignored;
    // The status is set before each step, so any early return reports how far the file got.
    state = GreyReadStatus::NotPng;
    QFile file(path);
    char signature[8];
    if (!file.open(QIODevice::ReadOnly) || file.read(signature, 8) != 8
        || std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) != 0)
        return QImage();
    state = GreyReadStatus::Corrupt;
    ChunkReader chunks(file);
    PngHeader header;
    if (!readHeader(chunks, &header))
        return QImage();
    if (size)
        *size = QSize(header.width, header.height);
    // size is set before the limits are checked, so a refused picture still tells its size.
    if (!pictureSizeReadable(QSize(header.width, header.height))) {
        state = GreyReadStatus::TooLarge;
        return QImage();
    }
    QImage grey;
    std::vector<uchar> alpha;
    // Grey with alpha and RGBA always carry alpha; a tRNS chunk before the data adds it for the
    // other types.
    bool transparent = header.colourType == 4 || header.colourType == 6;
    PngColours colours;
    QByteArray type, bytes;
    quint32 length = 0;
    while (chunks.next(&type, &length)) {
        if (type == "PLTE" || type == "tRNS") {
            // At most 256 entries of three bytes: a longer one is damage,
            // and is not read into memory.
            constexpr quint32 LongestTable = 3 * 256;
            if (length > LongestTable || !chunks.data(length, &bytes))
                return QImage();
            if (type == "PLTE")
                readPalette(bytes, colours);
            else
                readTransparency(bytes, header.colourType, colours);
            transparent = transparent || type == "tRNS";
        } else if (type == "IDAT") {
            // Grey and alpha are made at the first data chunk, after any PLTE and tRNS, and the
            // whole stream is read from there.
            grey = QImage(header.width, header.height, QImage::Format_Grayscale8);
            if (grey.isNull()) {
                state = GreyReadStatus::NoMemory;
                return QImage();
            }
            if (transparent)
                alpha.assign(size_t(header.width) * size_t(header.height), 255);
            paletteGreys(colours, transparent);
            RowSink rows(header, colours, grey, transparent ? &alpha : nullptr);
            if (!inflateRows(chunks, length, rows))
                return QImage();
            if (transparent)
                composeOverWhite(grey, alpha);
            state = GreyReadStatus::Read;
            return grey;
        } else if (type == "IEND" || !chunks.skip(length)) {
            break;
        }
    }
    return QImage();
}

void composeOverWhite(QImage& grey, const std::vector<uchar>& alpha)
{
    const int w = grey.width(), h = grey.height();
    // Alpha that does not match the picture size leaves grey unchanged.
    if (alpha.size() != size_t(w) * size_t(h))
        return;
    constexpr int ground = 255;
    for (int y = 0; y < h; ++y) {
        uchar* g = grey.scanLine(y);
        const uchar* a = alpha.data() + size_t(y) * size_t(w);
        // Rounded blend with white: grey 0 at alpha 128 gives (0 + 255*127 + 127) / 255 = 127.
        for (int x = 0; x < w; ++x)
            g[x] = uchar((g[x] * a[x] + ground * (255 - a[x]) + 127) / 255);
    }
}

QImage greyOverWhite(const QImage& image)
{
    if (image.isNull())
        return QImage();
    // Opaque images go through the toolkit's own conversion.
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_Grayscale8);
    // ARGB32 is not premultiplied, so qGray takes the colour as composeOverWhite expects.
    const QImage argb = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    QImage grey(argb.size(), QImage::Format_Grayscale8);
    std::vector<uchar> alpha(size_t(argb.width()) * size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* to = grey.scanLine(y);
        uchar* toAlpha = alpha.data() + size_t(y) * size_t(argb.width());
        for (int x = 0; x < argb.width(); ++x) {
            to[x] = uchar(qGray(from[x]));
            toAlpha[x] = uchar(qAlpha(from[x]));
        }
    }
    composeOverWhite(grey, alpha);
    return grey;
}
