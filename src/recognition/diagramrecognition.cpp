/*
 * Turns a picture file into recognised boxes and links, then into the document's JSON and a short
 * report. An SVG drawing is read as shapes first; it is rendered only when shapes or text are
 * missing, and the rendering either fills in the missing text or, when no shapes were read, goes
 * through raster recognition. Other pictures are checked against the file and decode limits and
 * loaded as one grey image: a PNG is streamed, a large image whose reader can clip is read band by
 * band, and the rest are decoded whole under Qt's allocation limit. Both paths then give unnamed
 * boxes placeholder titles and an id attribute, and orient each link so that `from` is the one end
 * and `to` the many end. buildErJson, countRecognized, recognitionStatusLine and notADiagramReason
 * work on the finished diagram.
 */
#include "recognition/diagramrecognition.h"

#include "interchange/importsummary.h"
#include "model/diagramjson.h"
#include "model/filelimits.h"
#include "model/jsonfields.h"
#include "recognition/attributelines.h"
#include "recognition/greypicture.h"
#include "recognition/rasterrecognition.h"
#include "recognition/recognizedkeys.h"
#include "recognition/recognitiongeometry.h"
#include "recognition/svgshapereader.h"
#include "recognition/textentities.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString couldNotLoad = QStringLiteral("Could not load the image.");

// Keeps the first message: a later call never overwrites an error already set, and a null pointer
// is ignored.
void setError(QString* error, const QString& message)
{
    if (error && error->isEmpty())
        *error = message;
}

// Straight-line distance between two points, used to match markers with line ends.
double centreDistance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Fills the text that the drawing did not carry as text elements from the
// rendering, entity by entity.
void recognizeMissingSvgText(QList<RecognizedEntity>& entities, const QImage& rendering, const QRectF& viewBox,
                             const QStringList& families, const RecognitionProgress& progress)
{
    // thresholdImage may return an image of another size, so rx and ry carry rendering pixels over
    // to it; for example, a 2400-pixel-wide rendering thresholded to 1200 gives rx = 0.5.
    const QImage binarised = thresholdImage(rendering);
    const double rx = double(binarised.width()) / rendering.width();
    const double ry = double(binarised.height()) / rendering.height();
    // One cache serves every region read by readRegion for all entities.
    GlyphTemplateCache cache;
    cache.families = families;
    cache.progress = progress;
    // A region more ink than paper (shapes drawn over one another, filled
    // bands) holds no line of text, and matching letters in it is slow.
    const auto mostlyInk = [&](const QRectF& region) {
        // Maps the region from view box units to rendering pixels (margin 0), scales it by rx and
        // ry, and clips it to the binarised image.
        const QRect r = mapBoxToImageRect(region, rendering, viewBox, 0);
        const QRect b = QRect(int(r.left() * rx), int(r.top() * ry), int(r.width() * rx), int(r.height() * ry))
                            .intersected(binarised.rect());
        qint64 ink = 0;
        for (int y = b.top(); y <= b.bottom(); ++y) {
            const uchar* line = binarised.constScanLine(y);
            for (int x = b.left(); x <= b.right(); ++x)
                ink += line[x] == 0;
        }
        // True when ink pixels exceed half the area; for example, 51 inked pixels in a 10 x 10
        // region. A region clipped to nothing has no pixels and counts as not mostly ink, so it is
        // still read.
        return ink * 2 > qint64(b.width()) * b.height();
    };
    const auto readRegion = [&](const QRectF& region) {
        return mostlyInk(region) ? QString() : recognizeRegionText(rendering, region, viewBox, cache);
    };
    for (RecognizedEntity& entity : entities) {
        // The title comes from the header rectangle when it has a size, and otherwise from a band
        // at the top of the box.
        if (entity.title.isEmpty()) {
            if (entity.header.width() != 0 || entity.header.height() != 0)
                entity.title = readRegion(entity.header);
            if (entity.title.isEmpty()) {
                // Inside the outline: the box's own sides read as one
                // wide smear of strokes, which is slow to match and
                // spells nothing.
                const QRectF band(entity.box.x() + 2, entity.box.y() + 2, entity.box.width() - 4,
                                  std::min(0.3 * entity.box.height(), 22.0) - 2);
                entity.title = readRegion(band);
            }
        }
        // With neither attributes nor row rectangles, the whole box (margin 3) is read from the
        // binarised image. It is built on a one-entity copy whose box is in binarised pixels. The
        // title is taken from the copy only if it is still empty; the attributes are always taken.
        if (entity.attributes.isEmpty() && entity.rows.isEmpty() && !mostlyInk(entity.box)) {
            const QRect r = mapBoxToImageRect(entity.box, rendering, viewBox, 3);
            const QRectF rb(r.left() * rx, r.top() * ry, r.width() * rx, r.height() * ry);
            QList<RecognizedText> runs = recognizeBoxesText({rb}, binarised, families, QImage(), progress);
            QList<RecognizedEntity> single{entity};
            single[0].box = rb;
            buildEntitiesFromText(single, runs);
            if (entity.title.isEmpty())
                entity.title = single[0].title;
            entity.attributes = single[0].attributes;
            entity.attributesSynthesized = single[0].attributesSynthesized;
        } else if (entity.attributes.isEmpty()) {
            // Each row is read on its own. A row with no name after splitAttributeLine is skipped,
            // and a missing type becomes uuid for id-like names and undefined otherwise.
            for (const QRectF& row : qAsConst(entity.rows)) {
                const QString text = readRegion(row);
                if (text.isEmpty())
                    continue;
                const QPair<QString, QString> split = splitAttributeLine(text);
                if (split.first.isEmpty())
                    continue;
                QString type = split.second;
                if (type.isEmpty())
                    type = isIdColumnName(split.first) ? QStringLiteral("uuid") : QStringLiteral("undefined");
                entity.attributes.append({split.first, type});
            }
        }
        // Set from the final attributes, which overrides what was copied from the single-entity
        // read.
        entity.attributesSynthesized = entity.attributes.isEmpty();
        // Called once per entity, after all of its text has been read.
        if (progress)
            progress();
    }
}

} // namespace

namespace {

bool isSvgPath(const QString& path)
{
    // Compared in lower case, so .SVG and .svgz also count as drawings.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz");
}

// Whether the reader decodes pieces of the picture (a band of rows)
// without decoding it whole.
bool readsInBands(const QImageReader& reader)
{
    // PNG is never read in bands here, even when its reader offers clipping.
    return reader.supportsOption(QImageIOHandler::ClipRect) && reader.format() != "png";
}

// The bytes of the picture decoded whole: four a pixel at least, as it is
// made grey from; more for formats whose decoded pixels are larger (16 bits
// a channel), which Qt's own reader would refuse under the same limit.
qint64 decodedBytes(const QImageReader& reader)
{
    const QSize size = reader.size();
    const int bits = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    // Assumes at least 4 bytes a pixel; for example, a 1000 x 1000 picture at 64 bits a pixel
    // counts 8 bytes each, so 8,000,000 bytes.
    return qint64(size.width()) * size.height() * std::max(4, (bits + 7) / 8);
}

// Whether the picture is decoded whole (then made grey) rather than in
// bands or streamed.
bool decodedWhole(const QImageReader& reader)
{
    return decodedBytes(reader) <= qint64(MaxDecodedImageMiB) * 1024 * 1024;
}

// The sentence for an image whose header tells a size beyond what is read;
// empty when the size is within it or not known up front. PNG files and
// pictures read in bands are read up to MaxPictureSide and
// MaxPicturePixels, other pictures while they decode whole within
// MaxDecodedImageMiB.
QString decodedSizeRefusal(const QImageReader& reader)
{
    // An unknown size gives no refusal here; the allocation limit in loadRecognitionImage guards
    // that case instead. The side and pixel limits are checked before the format.
    const QSize size = reader.size();
    if (!size.isValid())
        return QString();
    if (!pictureSizeReadable(size))
        return pictureTooLargeText(size);
    if (reader.format() == "png" || readsInBands(reader) || decodedWhole(reader))
        return QString();
    const qint64 bytes = decodedBytes(reader);
    // Rounds the megabytes up, so 300 MiB plus one byte reports 301 MB.
    return QStringLiteral("The image is too large to read: %1 x %2 pixels, %3 MB when decoded (at most %4 MB).")
        .arg(size.width())
        .arg(size.height())
        .arg((bytes + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(MaxDecodedImageMiB);
}

// The picture read band by band into one grey image, transparency
// composed once all of it is known; null on failure.
QImage readGreyInBands(const QString& path, const QSize& size)
{
    // The whole grey image is allocated up front; if that fails, the null image is returned.
    QImage grey(size, QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    std::vector<uchar> alpha;
    constexpr int BandBytes = 64 * 1024 * 1024;
    // Each band holds about 64 MiB of 4-byte pixels, and at least one row; for example, a width of
    // 8000 gives 67108864 / 32000 = 2097 rows.
    const int bandRows = std::max(1, BandBytes / (4 * size.width()));
    for (int top = 0; top < size.height(); top += bandRows) {
        // Each band opens the file again with its own clip rectangle.
        QImageReader reader(path);
        const QRect band(0, top, size.width(), std::min(bandRows, size.height() - top));
        reader.setClipRect(band);
        const QImage piece = reader.read();
        // A band that does not come back at its full size makes the whole read fail with a null
        // image.
        if (piece.size() != band.size())
            return QImage();
        // The alpha plane is allocated at the first band that has transparency. It is filled with
        // 255 so that rows of earlier bands count as opaque.
        if (piece.hasAlphaChannel() && alpha.empty())
            alpha.assign(size_t(size.width()) * size_t(size.height()), 255);
        const QImage argb = piece.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < band.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uchar* to = grey.scanLine(top + y);
            uchar* toAlpha = alpha.empty() ? nullptr : alpha.data() + size_t(top + y) * size_t(size.width());
            for (int x = 0; x < band.width(); ++x) {
                to[x] = uchar(qGray(from[x]));
                if (toAlpha)
                    toAlpha[x] = uchar(qAlpha(from[x]));
            }
        }
    }
    // Alpha is kept apart while reading, so the composing over white happens once, on the whole
    // image.
    if (!alpha.empty())
        composeOverWhite(grey, alpha);
    return grey;
}

} // namespace

// Refuses without decoding: an SVG is checked only against its file size limit, and other files
// against the file size and then the size their header tells.
QString recognitionRefusal(const QString& path)
{
    if (isSvgPath(path))
        return filelimits::fileRefusal(path, MaxSvgDocumentBytes);
    const QString refusal = filelimits::fileRefusal(path, MaxImageFileBytes);
    if (!refusal.isEmpty())
        return refusal;
    const QImageReader reader(path);
    return decodedSizeRefusal(reader);
}

QImage loadRecognitionImage(const QString& path, QString* error)
{
    // Never opened when it is a pipe or a device.
    const QString refusal = filelimits::fileRefusal(path, MaxImageFileBytes);
    if (!refusal.isEmpty()) {
        setError(error, refusal);
        return QImage();
    }
    // A PNG file is streamed into its grey image; one it cannot take (it
    // may be damaged in ways the image plugins forgive) is left to them.
    GreyReadStatus status = GreyReadStatus::NotPng;
    QSize pngSize;
    // Read ends the load, and TooLarge refuses with the size the PNG reported. Any other status
    // falls through to QImageReader.
    QImage grey = readPngGrey(path, &status, &pngSize);
    if (status == GreyReadStatus::Read)
        return grey;
    if (status == GreyReadStatus::TooLarge) {
        setError(error, pictureTooLargeText(pngSize));
        return QImage();
    }
    QImageReader reader(path);
    const QString tooLarge = decodedSizeRefusal(reader);
    if (!tooLarge.isEmpty()) {
        setError(error, tooLarge);
        return QImage();
    }
    const QSize size = reader.size();
    // Bands are used only when the size is known, too large to decode whole, and the reader can
    // clip. Everything else is decoded whole.
    if (size.isValid() && !decodedWhole(reader) && readsInBands(reader)) {
        grey = readGreyInBands(path, size);
    } else {
        // Read whole: scaling while reading blurs thin box outlines away.
        // The reader's limit guards images whose size is not known up front.
        const int previousLimit = QImageReader::allocationLimit();
        // The limit is global to QImageReader, so the previous value is put back right after the
        // read.
        QImageReader::setAllocationLimit(MaxDecodedImageMiB);
        grey = greyOverWhite(reader.read());
        QImageReader::setAllocationLimit(previousLimit);
    }
    if (grey.isNull())
        setError(error, couldNotLoad);
    return grey;
}

QImage renderSvgForRecognition(const QByteArray& svg, QRectF* viewBoxOut)
{
    // Too many elements in the drawing, counted while external references are stripped, gives a
    // null image before anything is rendered.
    int elements = 0;
    const QByteArray kept = svgWithoutExternalReferences(svg, &elements);
    if (elements > MaxSvgRenderElements)
        return QImage();
    QSvgRenderer renderer(kept);
    if (!renderer.isValid())
        return QImage();
    QRectF viewBox = renderer.viewBoxF();
    QSizeF base = renderer.defaultSize();
    double scale;
    // A default size under 8 pixels either way is replaced by the rounded view box, or by 1000 x
    // 800 at scale 2.4 when there is no view box. Otherwise the long side aims at 2400 pixels.
    if (base.width() < 8 || base.height() < 8) {
        if (viewBox.width() > 0 && viewBox.height() > 0) {
            base = QSizeF(roundHalfAway(viewBox.width()), roundHalfAway(viewBox.height()));
            scale = 2400.0 / std::max(base.width(), base.height());
        } else {
            base = QSizeF(1000, 800);
            scale = 2.4;
        }
    } else {
        scale = 2400.0 / std::max(base.width(), base.height());
    }
    // For example, 800 x 600 gives 3.0, so 2400 x 1800; 200 x 100 would give 12, which is clamped
    // to 6, so 1200 x 600.
    scale = std::clamp(scale, 2.0, 6.0);
    // Bounded: the long side at most MaxSvgRenderSide pixels and the area at
    // most MaxSvgRenderPixels, below the scale of 2 when the drawing is huge.
    const double bounded = std::min({scale, MaxSvgRenderSide / std::max({base.width(), base.height(), 1.0}),
                                     std::sqrt(MaxSvgRenderPixels / std::max(base.width() * base.height(), 1.0))});
    // When the side or area bound wins, lengths are truncated rather than rounded, so the image
    // stays within the bounds.
    const auto pixels = [&](double length) {
        return std::max(1, bounded < scale ? static_cast<int>(length * bounded) : roundHalfAway(length * scale));
    };
    const int width = pixels(base.width());
    const int height = pixels(base.height());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();  // the allocation failed
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter);
    }
    // A view box narrower than 1 or without height is replaced by the base size, in which the
    // output view box is reported.
    if (viewBox.width() < 1 || viewBox.height() <= 0)
        viewBox = QRectF(0, 0, base.width(), base.height());
    if (viewBoxOut)
        *viewBoxOut = viewBox;
    return image;
}

// A blank title, or one that looksLikeLetterNoise accepts, becomes table_ with the 1-based index.
// A box with no attributes gets "<title>_id" of type uuid; for example, the third box becomes
// table_3 with table_3_id.
void completeRecognizedEntities(QList<RecognizedEntity>& entities)
{
    for (int i = 0; i < entities.size(); ++i) {
        RecognizedEntity& entity = entities[i];
        entity.titleGuessed = entity.title.trimmed().isEmpty() || looksLikeLetterNoise(entity.title);
        if (entity.titleGuessed)
            entity.title = QStringLiteral("table_%1").arg(i + 1);
        if (entity.attributes.isEmpty()) {
            entity.attributes.append({QStringLiteral("%1_id").arg(entity.title), QStringLiteral("uuid")});
            entity.attributesSynthesized = true;
        } else {
            entity.attributesSynthesized = false;
        }
    }
}

// Unread types are counted only in entities whose attributes were read, as attributes whose type
// is "undefined".
RecognitionCounts countRecognized(const RecognizedDiagram& diagram)
{
    RecognitionCounts counts;
    counts.tables = int(diagram.entities.size());
    counts.relationships = int(diagram.links.size());
    counts.guessedLinks = int(std::count_if(diagram.links.cbegin(), diagram.links.cend(),
                                            [](const RecognizedLink& link) { return link.guessed; }));
    for (const RecognizedEntity& entity : diagram.entities) {
        counts.unreadTitles += entity.titleGuessed;
        if (entity.attributesSynthesized)
            continue;
        for (const RecognizedAttribute& attribute : entity.attributes)
            counts.unreadTypes += attribute.type == QLatin1String("undefined");
    }
    return counts;
}

// Builds the line in clauses: the counts of tables and relationships, then the unread titles and
// types joined by " and ", then the guessed links, each added after "; ", and a closing full stop.
QString recognitionStatusLine(const RecognitionCounts& counts)
{
    QString line = QStringLiteral("Recognised %1 and %2")
                       .arg(countedNoun(counts.tables, "table", "tables"),
                            countedNoun(counts.relationships, "relationship", "relationships"));
    QStringList unread;
    if (counts.unreadTitles > 0)
        unread.append(countedNoun(counts.unreadTitles, "title", "titles"));
    if (counts.unreadTypes > 0)
        unread.append(countedNoun(counts.unreadTypes, "type", "types"));
    if (!unread.isEmpty())
        line += QStringLiteral("; %1 could not be read").arg(unread.join(QLatin1String(" and ")));
    // Of the links made, at most all were guessed.
    const int guessed = std::min(counts.guessedLinks, counts.relationships);
    if (guessed > 0)
        line += QStringLiteral("; %1 %2 guessed")
                    .arg(countedNoun(guessed, "link", "links"), guessed == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    return line + QLatin1Char('.');
}

// Empty when the diagram is accepted. With no entities the readable-text test does not apply. A
// single box counts as a frame when it spans at least 90% of the extent both ways and has no typed
// row.
QString notADiagramReason(const RecognizedDiagram& diagram)
{
    const QList<RecognizedEntity>& entities = diagram.entities;
    const bool anyText = std::any_of(entities.cbegin(), entities.cend(), [](const RecognizedEntity& e) {
        return !e.titleGuessed || !e.attributesSynthesized;
    });
    if (!entities.isEmpty() && !anyText)
        return QStringLiteral("No box with readable text was found, so the picture does not look like a diagram.");
    // A frame round the whole picture, unless it holds rows with types:
    // a picture of one table cut close.
    const QSizeF extent = diagram.extent;
    if (entities.size() == 1 && !extent.isEmpty()) {
        const RecognizedEntity& only = entities.first();
        const bool typedRows = !only.attributesSynthesized
            && std::any_of(only.attributes.cbegin(), only.attributes.cend(), [](const RecognizedAttribute& a) {
                   return a.type != QLatin1String("undefined");
               });
        if (!typedRows && only.box.width() >= 0.9 * extent.width() && only.box.height() >= 0.9 * extent.height())
            return QStringLiteral("The only box found covers the whole picture, so it does not look like a diagram.");
    }
    return QString();
}

// Finds for each link the line end that is its many side, and swaps the link so that this end is
// `to` and the other end is `from`, which buildErJson writes as many and one. Arrow markers claim
// that end directly. Bar markers claim the opposite end of links not yet claimed. The remaining
// links are decided by foreign-key scores, then by markedMany, then by whether the picture has any
// arrows.
void orientRecognizedLinks(RecognizedDiagram& diagram)
{
    QList<RecognizedLink>& links = diagram.links;
    if (links.isEmpty() || diagram.entities.isEmpty())
        return;
    QList<int> manyEnd(links.size(), -1);
    QList<double> markerDistance(links.size(), std::numeric_limits<double>::max());

    // The line end nearest to c closer than best (which it lowers to that
    // distance) among the links that skip does not pass over: the link in
    // link, 0 or 1 in end; link stays -1 when there is none.
    const auto nearestLineEnd = [&links](const QPointF& c, double& best, int& link, int& end, auto skip) {
        // Only link and end are reset; best comes in as the caller's distance threshold and is
        // lowered as closer ends are found.
        link = -1;
        end = -1;
        for (int i = 0; i < links.size(); ++i) {
            if (!links.at(i).hasLine || skip(i))
                continue;
            const double d0 = centreDistance(c, links.at(i).line.p1());
            const double d1 = centreDistance(c, links.at(i).line.p2());
            if (d0 < best) {
                best = d0;
                link = i;
                end = 0;
            }
            if (d1 < best) {
                best = d1;
                link = i;
                end = 1;
            }
        }
    };

    for (const QRectF& marker : qAsConst(diagram.arrowMarkers)) {
        // An arrow marker counts only within 28 pixels of a line end.
        double best = 28.0;
        int link = -1, end = -1;
        nearestLineEnd(marker.center(), best, link, end, [](int) { return false; });
        if (link < 0)
            continue;
        // A later marker takes the link over only when it is closer by more than half a pixel, so
        // near ties keep the first marker.
        if (markerDistance.at(link) > best + 0.5) {
            markerDistance[link] = best;
            manyEnd[link] = end;
        }
    }

    // Bar markers are used only if some link has no end from an arrow. A bar within 14 pixels of
    // an arrow is taken to be part of it and skipped.
    if (manyEnd.contains(-1)) {
        for (const QRectF& bar : qAsConst(diagram.barMarkers)) {
            const QPointF c = bar.center();
            const bool nearArrow = std::any_of(diagram.arrowMarkers.cbegin(), diagram.arrowMarkers.cend(),
                                               [&](const QRectF& arrow) { return centreDistance(arrow.center(), c) <= 14; });
            if (nearArrow)
                continue;
            // A bar within 22 pixels of an unclaimed line end marks the one side, so the many end
            // is the other end.
            double best = 22.0;
            int link = -1, end = -1;
            nearestLineEnd(c, best, link, end, [&manyEnd](int i) { return manyEnd.at(i) != -1; });
            if (link >= 0)
                manyEnd[link] = 1 - end;
        }
    }

    const int count = diagram.entities.size();
    for (int i = 0; i < links.size(); ++i) {
        RecognizedLink& link = links[i];
        bool reverse = false;
        if (manyEnd.at(i) == 0) {
            reverse = true;
        } else if (manyEnd.at(i) == -1) {
            // Out-of-range indices score 0 both ways, so the decision falls to markedMany or to
            // the arrows.
            const bool valid = link.from >= 0 && link.from < count && link.to >= 0 && link.to < count;
            const double s1 = valid ? bestForeignKeyScore(diagram.entities.at(link.from), diagram.entities.at(link.to)) : 0;
            const double s2 = valid ? bestForeignKeyScore(diagram.entities.at(link.to), diagram.entities.at(link.from)) : 0;
            // A difference above 0.5 decides the order; closer scores count as a tie.
            if (s1 > s2 + 0.5)
                reverse = true;
            else if (s2 > s1 + 0.5)
                reverse = false;
            else if (link.markedMany >= 0)
                reverse = link.markedMany == 0;  // the marks drawn at the line's ends
            else
                reverse = !diagram.arrowMarkers.isEmpty();
        }
        // Reversing swaps the endpoints, the optional flags and the line's ends, and flips
        // markedMany, so every field keeps describing the same end.
        if (reverse) {
            std::swap(link.from, link.to);
            if (link.markedMany >= 0)
                link.markedMany = 1 - link.markedMany;
            std::swap(link.fromOptional, link.toOptional);
            link.line = QLineF(link.line.p2(), link.line.p1());
        }
    }
}

QJsonObject buildErJson(const RecognizedDiagram& diagram)
{
    const QList<RecognizedEntity>& entities = diagram.entities;
    // Scales the median box width toward 180 units, clamped between 0.35 and 2.8, and uses 2.8
    // when the median is at most 40. For example, a median of 90 gives 2.0, and 600 gives 0.3,
    // raised to 0.35. With an even count the upper of the two middle widths is used.
    double scale = 1.0;
    if (!entities.isEmpty()) {
        QList<double> widths;
        for (const RecognizedEntity& entity : entities)
            widths.append(entity.box.width());
        std::sort(widths.begin(), widths.end());
        const double median = widths.at(widths.size() / 2);
        scale = median > 40 ? std::clamp(180.0 / median, 0.35, 2.8) : 2.8;
    }
    // Takes the smallest box x and y so that the layout is shifted to start at 40, 40.
    double minX = 0, minY = 0;
    for (int i = 0; i < entities.size(); ++i) {
        minX = i == 0 ? entities.at(i).box.x() : std::min(minX, entities.at(i).box.x());
        minY = i == 0 ? entities.at(i).box.y() : std::min(minY, entities.at(i).box.y());
    }

    // The settled keys are looked up by entity index and then by attribute index.
    const RecognizedKeySettlement settled = settleRecognizedKeys(diagram);
    QJsonArray entityArray;
    for (int e = 0; e < entities.size(); ++e) {
        const RecognizedEntity& entity = entities.at(e);
        QJsonArray attributes;
        for (int a = 0; a < entity.attributes.size(); ++a) {
            const RecognizedAttribute& attribute = entity.attributes.at(a);
            const RecognizedKeys& keys = settled.keys.at(e).at(a);
            attributes.append(QJsonObject{
                {QStringLiteral("name"), attribute.name},
                {QStringLiteral("type"), attribute.type},
                {DiagramKeys::primaryKeyKey, keys.primary},
                {DiagramKeys::uniqueKeyKey, keys.unique},
                {DiagramKeys::foreignKeyKey, keys.foreign},
            });
        }
        // Each call gives every entity a freshly generated id.
        entityArray.append(QJsonObject{
            {DiagramKeys::idKey, generateItemId()},
            {DiagramKeys::titleKey, entity.title},
            {QStringLiteral("x"), (entity.box.x() - minX) * scale + 40},
            {QStringLiteral("y"), (entity.box.y() - minY) * scale + 40},
            {DiagramKeys::attributesKey, attributes},
        });
    }

    QJsonArray links;
    for (const RecognizedLink& link : diagram.links) {
        // Links with an endpoint out of range are left out of _links, but _linkCount still counts
        // every link in the diagram.
        if (link.from < 0 || link.from >= entities.size() || link.to < 0 || link.to >= entities.size())
            continue;
        links.append(QJsonObject{
            {QStringLiteral("one"), entities.at(link.from).title},
            {QStringLiteral("many"), entities.at(link.to).title},
        });
    }

    // The relationships array is left empty, and links travel under the underscore keys instead.
    QJsonObject document = jsonfields::diagramDocument(entityArray, QJsonArray());
    document.insert(QStringLiteral("_linkCount"), diagram.links.size());
    document.insert(QStringLiteral("_links"), links);
    return document;
}

RecognizedDiagram recognizeDiagram(const QString& path, QString* error, const QStringList& families,
                                   const RecognitionProgress& progress)
{
    RecognizedDiagram result;
    if (isSvgPath(path)) {
        const QString refusal = filelimits::fileRefusal(path, MaxSvgDocumentBytes);
        if (!refusal.isEmpty()) {
            setError(error, refusal);
            return result;
        }
        QByteArray svg;
        RecognizedDiagram drawn;
        QString beyond;
        // readSvgShapes fills in the shapes, the document bytes, and a refusal when the document
        // is too deep or too large.
        const bool read = readSvgShapes(path, drawn, &svg, &beyond);
        // Too deep or too large to read is too large to render as well.
        if (!beyond.isEmpty()) {
            setError(error, beyond);
            return result;
        }
        QRectF viewBox;
        // The rendering is made only when text has to be read from it.
        const bool textMissing = std::any_of(drawn.entities.cbegin(), drawn.entities.cend(), [](const RecognizedEntity& e) {
            return e.title.isEmpty() || e.attributes.isEmpty();
        });
        // Renders only when there are bytes to render and the shapes failed, found no box, or left
        // a title or attributes empty.
        const bool needRendering = !svg.isEmpty() && (!read || drawn.entities.isEmpty() || textMissing);
        const QImage rendering = needRendering ? renderSvgForRecognition(svg, &viewBox) : QImage();
        if (read && !drawn.entities.isEmpty()) {
            result = drawn;
            if (!rendering.isNull())
                recognizeMissingSvgText(result.entities, rendering, viewBox, families, progress);
        } else if (QString refusal; rendering.isNull() || !recognizeRasterDiagram(rendering, result, families, &refusal, progress)) {
            setError(error, refusal.isEmpty() ? QStringLiteral("Could not read shapes from the SVG.") : refusal);
            return RecognizedDiagram();
        } else {
            // Raster results are given the extent at the size the image is processed at, which is
            // the space the boxes are measured in.
            result.extent = QSizeF(rasterProcessingSize(rendering.size()));
        }
        completeRecognizedEntities(result.entities);
        orientRecognizedLinks(result);
        return result;
    }
    // The loader has already set any error, so a null image just returns the empty result.
    const QImage image = loadRecognitionImage(path, error);
    if (image.isNull())
        return result;
    QString refusal;
    // On failure an empty diagram is returned, never a partial result.
    if (!recognizeRasterDiagram(image, result, families, &refusal, progress)) {
        setError(error, refusal.isEmpty() ? QStringLiteral("No rectangular entities were found in the image.") : refusal);
        return RecognizedDiagram();
    }
    // The boxes stand in the picture as it is worked on.
    result.extent = QSizeF(rasterProcessingSize(image.size()));
    completeRecognizedEntities(result.entities);
    orientRecognizedLinks(result);
    return result;
}
