// Recognition of diagrams in raster pictures: pictures painted here in
// several faces, sizes and looks, real renders made by other tools, tiny
// thumbnails, huge pictures and files that are no pictures.

#include "common/testmain.h"
#include "diagrampainter.h"
#include "recognitionscore.h"

#include "recognition/diagramrecognition.h"
#include "recognition/glyphrecognition.h"
#include "recognition/rasterrecognition.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <zlib.h>

namespace {

QList<ExpectedEntity> expectedEntities(const PaintedDiagram& painted, double scale = 1.0)
{
    QList<ExpectedEntity> expected;
    for (const PaintedEntity& e : painted.entities) {
        QStringList names;
        for (const QString& row : e.rows)
            names.append(row.section(QLatin1Char(' '), 0, 0));
        const QRectF box(e.box.x() * scale, e.box.y() * scale, e.box.width() * scale, e.box.height() * scale);
        expected.append({e.title, names, box});
    }
    return expected;
}

QString dataFile(const QString& name)
{
    return QStringLiteral(QUILLMAP_TEST_DATA_DIR "/recognition/") + name;
}

void readNames(const RecognizedDiagram& diagram, QStringList& titles, QStringList& attributes)
{
    for (const RecognizedEntity& entity : diagram.entities) {
        titles.append(entity.title);
        for (const RecognizedAttribute& attribute : entity.attributes)
            attributes.append(attribute.name);
    }
}

// How many of the titles and attribute names a reading holds; each name read
// counts once.
QPair<int, int> namesFound(const RecognizedDiagram& reading, const QStringList& titles, const QStringList& attributes)
{
    QStringList readTitles, readAttributes;
    readNames(reading, readTitles, readAttributes);
    int gotTitles = 0, gotAttributes = 0;
    for (const QString& title : titles)
        gotTitles += readTitles.contains(title);
    for (const QString& name : attributes)
        gotAttributes += readAttributes.removeOne(name);
    return {gotTitles, gotAttributes};
}

// Whether a link of the reading joins the boxes found over the two drawn.
bool boxesLinked(const RecognizedDiagram& reading, const QRect& first, const QRect& second)
{
    return std::any_of(reading.links.begin(), reading.links.end(), [&](const RecognizedLink& link) {
        const QRectF from = reading.entities.at(link.from).box, to = reading.entities.at(link.to).box;
        return (from.contains(first.center()) && to.contains(second.center()))
            || (from.contains(second.center()) && to.contains(first.center()));
    });
}

// Boxes outlined with a 2 px black pen on white, the connectors drawn
// before them by `draw` (with that pen set), then read.
RecognizedDiagram recognizeDrawing(QSize size, const QList<QRect>& boxes, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 2));
        draw(p);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        for (const QRect& r : boxes)
            p.drawRect(r);
    }
    RecognizedDiagram result;
    recognizeRasterDiagram(image, result, {QStringLiteral("Liberation Sans")});
    return result;
}

// Writes an 8-bit RGB PNG of size row by row, each row's bytes filled by
// row(y, bytes): pictures larger than the test could hold as a QImage.
bool writeRgbPngByRows(const QString& path, QSize size, const std::function<void(int, uchar*)>& row)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto chunk = [&file](const QByteArray& type, const QByteArray& data) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << quint32(data.size());
        const QByteArray body = type + data;
        out.writeRawData(body.constData(), int(body.size()));
        out << quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
        file.write(bytes);
    };
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    QDataStream dimensions(&header, QIODevice::WriteOnly);
    dimensions << quint32(size.width()) << quint32(size.height()) << quint8(8) << quint8(2) << quint8(0)
               << quint8(0) << quint8(0);
    chunk("IHDR", header);
    z_stream stream{};
    deflateInit(&stream, 1);
    std::vector<uchar> line(size_t(size.width()) * 3 + 1);
    QByteArray out(1 << 20, Qt::Uninitialized);
    for (int y = 0; y <= size.height(); ++y) {
        if (y < size.height()) {
            line[0] = 0;
            row(y, line.data() + 1);
        }
        stream.next_in = line.data();
        stream.avail_in = y < size.height() ? uInt(line.size()) : 0;
        int result = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            result = deflate(&stream, y < size.height() ? Z_NO_FLUSH : Z_FINISH);
            if (stream.avail_out < uInt(out.size()))
                chunk("IDAT", out.left(out.size() - stream.avail_out));
        } while (stream.avail_out == 0 || (y == size.height() && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    chunk("IEND", QByteArray());
    return file.error() == QFile::NoError;
}

} // namespace

class TestRasterRecognition : public QObject
{
    Q_OBJECT
    QStringList embedded;
    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        embedded = registerEmbeddedFonts();
        QCOMPARE(embedded.size(), 3);
        QVERIFY(dir.isValid());
    }

    void paintedDiagrams_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("antialias");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("gaps");
        QTest::addColumn<QString>("format");
        // Names read exactly right (6 titles and 16 attribute names in all)
        // as reached so far; they must not go down.
        QTest::addColumn<int>("namesRight");
        const QString sans = QStringLiteral("Liberation Sans");
        QTest::newRow("sans 11") << sans << 11 << true << false << false << "png" << 5;
        QTest::newRow("sans 14") << sans << 14 << true << false << false << "png" << 14;
        QTest::newRow("sans 20") << sans << 20 << true << false << false << "png" << 21;
        QTest::newRow("sans 16 aliased") << sans << 16 << false << false << false << "bmp" << 17;
        QTest::newRow("sans 16 jpeg") << sans << 16 << true << false << false << "jpg" << 19;
        QTest::newRow("sans 16 dark") << sans << 16 << true << true << false << "png" << 20;
        QTest::newRow("sans 16 broken outlines") << sans << 16 << true << false << true << "png" << 20;
        QTest::newRow("manrope 15") << embedded.value(0) << 15 << true << false << false << "png" << 11;
        QTest::newRow("serif 18") << embedded.value(1) << 18 << true << false << false << "png" << 18;
        QTest::newRow("mono 13 dark jpeg") << embedded.value(2) << 13 << true << true << false << "jpg" << 21;
    }
    void paintedDiagrams()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(QString, format);
        QFETCH(bool, antialias);
        QFETCH(bool, dark);
        QFETCH(bool, gaps);
        PaintOptions options;
        options.family = family;
        options.pixelSize = pixelSize;
        options.antialias = antialias;
        options.dark = dark;
        options.gapInOutlines = gaps;
        PaintedDiagram painted = shopDiagram();
        const QImage image = paintDiagram(painted, options);
        const QString path = dir.filePath(QStringLiteral("painted.") + format);
        QImageWriter writer(path);
        writer.setQuality(85);
        QVERIFY2(writer.write(image), qPrintable(writer.errorString()));

        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error, {family});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const RecognitionScore score = scoreRecognition(result, expectedEntities(painted), painted.links);
        qInfo("%s", qPrintable(score.describe()));
        QCOMPARE(score.boxes, score.expectedBoxes);
        QCOMPARE(score.extraBoxes, 0);
        QCOMPARE(score.links, score.expectedLinks);
        QCOMPARE(result.links.size(), painted.links.size());
        QFETCH(int, namesRight);
        QVERIFY2(score.titles + score.attributes >= namesRight, qPrintable(score.describe()));
        // Links come out oriented: every one joins two distinct boxes.
        for (const RecognizedLink& link : result.links)
            QVERIFY(link.from != link.to && link.from >= 0 && link.to >= 0);
    }

    // Small bold titles bring the dot of an i onto its stem: ticket is not
    // tlcket, limit not llmlt (as reached so far: 3 of the 8 titles).
    void boldTitlesKeepTheDotsOfI()
    {
        PaintOptions options;
        options.family = embedded.value(0);
        options.pixelSize = 12;
        options.dark = true;
        PaintedDiagram painted;
        for (const char* title : {"claim", "ticket", "region", "tag_visit", "invoice", "shift", "limit", "profile"})
            painted.entities.append({QString::fromLatin1(title), {QStringLiteral("id int")}, {}});
        const QString path = dir.filePath(QStringLiteral("dotted.png"));
        QVERIFY(paintDiagram(painted, options).save(path));
        const RecognitionScore score = scoreRecognition(recognizeDiagram(path, nullptr), expectedEntities(painted), {});
        QVERIFY2(score.titles >= 3, qPrintable(score.describe()));
    }

    // Faces that draw fi and fl as one glyph: file is not 6le, float not
    // 8oat (as reached so far: 8 of the 10 names, where 6 were read before
    // ligatures were).
    void ligaturesReadAsTheirLetters()
    {
        PaintOptions options;
        options.family = QStringLiteral("DejaVu Sans");
        options.pixelSize = 12;
        PaintedDiagram painted;
        painted.entities.append({QStringLiteral("profile"),
                                 {QStringLiteral("file_id int"), QStringLiteral("flag bool"),
                                  QStringLiteral("fleet_id int"), QStringLiteral("ratio float")}, {}});
        painted.entities.append({QStringLiteral("field"),
                                 {QStringLiteral("filter text"), QStringLiteral("flow_id int"),
                                  QStringLiteral("offline bool"), QStringLiteral("weight float")}, {}});
        const QString path = dir.filePath(QStringLiteral("ligatures.png"));
        QVERIFY(paintDiagram(painted, options).save(path));
        const RecognitionScore score = scoreRecognition(recognizeDiagram(path, nullptr), expectedEntities(painted), {});
        QVERIFY2(score.titles + score.attributes >= 8, qPrintable(score.describe()));
    }

    // A capital I and a small l are one stem in sans faces: camelCase and
    // PascalCase names keep their I (userId, ListItem, Int) and plain words
    // their l (label, field_id, filter), by the heights of the letters
    // beside them and by where the stem stands in its word.
    void capitalIAndSmallLApart_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("right");  // of 13 titles and names; reached so far
        QTest::newRow("Liberation Sans, 14") << "Liberation Sans" << 14 << 13;
        // Where the face joins fi into one glyph, field and filter are lost.
        QTest::newRow("DejaVu Sans, 13") << "DejaVu Sans" << 13 << 11;
        QTest::newRow("Liberation Sans, 24") << "Liberation Sans" << 24 << 13;
    }
    void capitalIAndSmallLApart()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        PaintOptions options;
        options.family = family;
        options.pixelSize = pixelSize;
        PaintedDiagram painted;
        painted.entities.append({QStringLiteral("ListItem"),
                                 {QStringLiteral("userId Int"), QStringLiteral("label text"),
                                  QStringLiteral("isInternal bool"), QStringLiteral("field_id int")}, {}});
        painted.entities.append({QStringLiteral("TagItem"),
                                 {QStringLiteral("orderId Int"), QStringLiteral("filter text"),
                                  QStringLiteral("imageUrl text"), QStringLiteral("title text")}, {}});
        painted.entities.append({QStringLiteral("Invoice"),
                                 {QStringLiteral("totalValue Float"), QStringLiteral("Index Int")}, {}});
        const QString path = dir.filePath(QStringLiteral("stems-%1-%2.png").arg(family).arg(pixelSize));
        QVERIFY(paintDiagram(painted, options).save(path));
        const RecognitionScore score = scoreRecognition(recognizeDiagram(path, nullptr), expectedEntities(painted), {});
        QFETCH(int, right);
        QVERIFY2(score.titles + score.attributes >= right, qPrintable(score.describe()));
    }

    // Renders of Mermaid diagrams by mermaid-cli: ruled tables with a title
    // cell, curved connectors with crow's feet, labels on the lines.
    void realRenders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QStringList>("links");      // "A-B"
        QTest::addColumn<int>("boxesFound");         // accuracy reached so far
        QTest::addColumn<int>("titlesRight");
        QTest::addColumn<int>("attributesRight");
        QTest::addColumn<int>("linksFound");
        QTest::addColumn<int>("linksInvented");      // at most
        QTest::newRow("attributes and keys")
            << "03-attributes-and-keys.png"
            << QStringList{"CUSTOMER", "ORDER", "CUSTOMER-PROFILE", "ORDER-LINE", "PRODUCT", "CATEGORY", "INVOICE"}
            << QStringList{"id", "full_name", "email", "birth_date", "is_active", "created_at",
                           "customer_id", "country_code", "locale", "preferences",
                           "order_id", "customer_id", "order_no", "placed_at", "total_amount", "tags",
                           "order_id", "line_no", "sku", "quantity", "unit_price",
                           "sku", "barcode", "name", "description", "category_id", "colours",
                           "*category_id", "parent_id", "slug", "title",
                           "invoice_no", "order_id", "issued_on", "amount_due"}
            << QStringList{"CUSTOMER-ORDER", "CUSTOMER-CUSTOMER-PROFILE", "ORDER-ORDER-LINE", "PRODUCT-ORDER-LINE",
                           "PRODUCT-CATEGORY", "ORDER-INVOICE"}
            << 7 << 7 << 33 << 5 << 3;
        QTest::newRow("cardinality symbols")
            << "01-cardinality-symbols.png"
            << QStringList{"AUTHOR", "BOOK", "PUBLISHER", "EDITION", "COPY", "BRANCH", "MEMBER", "LIBRARY-CARD",
                           "LOAN", "RESERVATION", "ADDRESS", "FINE", "PAYMENT"}
            << QStringList{}
            << QStringList{"AUTHOR-BOOK", "PUBLISHER-BOOK", "BOOK-EDITION", "EDITION-COPY", "BRANCH-COPY",
                           "MEMBER-LIBRARY-CARD", "LIBRARY-CARD-LOAN", "COPY-LOAN", "MEMBER-RESERVATION",
                           "RESERVATION-EDITION", "MEMBER-ADDRESS", "BRANCH-ADDRESS", "LOAN-FINE", "FINE-PAYMENT"}
            << 13 << 13 << 0 << 11 << 5;
    }
    void realRenders()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, attributes);
        QFETCH(QStringList, links);
        QString error;
        // Mermaid asks for faces that fall back to the Arial-metric face here.
        const RecognizedDiagram result = recognizeDiagram(dataFile(file), &error, {QStringLiteral("Liberation Sans")});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const auto [gotTitles, gotAttributes] = namesFound(result, titles, attributes);
        int gotLinks = 0;
        for (const RecognizedLink& link : result.links) {
            const QString a = result.entities.at(link.from).title, b = result.entities.at(link.to).title;
            gotLinks += links.contains(a + '-' + b) || links.contains(b + '-' + a);
        }
        const int gotBoxes = std::min<int>(result.entities.size(), titles.size());
        qInfo("boxes %d/%d (%d in all), titles %d/%d, attribute names %d/%d, links %d/%d (%d in all)", gotBoxes,
              int(titles.size()), int(result.entities.size()), gotTitles, int(titles.size()), gotAttributes,
              int(attributes.size()), gotLinks, int(links.size()), int(result.links.size()));
        QFETCH(int, boxesFound);
        QFETCH(int, titlesRight);
        QFETCH(int, attributesRight);
        QFETCH(int, linksFound);
        QVERIFY(gotBoxes >= boxesFound);
        QVERIFY(gotTitles >= titlesRight);
        QVERIFY(gotAttributes >= attributesRight);
        QVERIFY(gotLinks >= linksFound);
        QFETCH(int, linksInvented);
        QVERIFY(int(result.links.size()) - gotLinks <= linksInvented);
    }

    // The same diagram as a picture and as a drawing with <text>, whose
    // reading is the truth: a picture wider than the working size is read
    // at its own size.
    void pictureAgreesWithDrawing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("titlesRight");      // reached so far
        QTest::addColumn<int>("attributesRight");
        QTest::newRow("42 tables, 12,777 px") << "07-marketplace-large" << 41 << 111;
    }
    void pictureAgreesWithDrawing()
    {
        QFETCH(QString, name);
        QString error;
        const RecognizedDiagram drawing = recognizeDiagram(dataFile(name + QStringLiteral(".svg")), &error);
        const RecognizedDiagram picture = recognizeDiagram(dataFile(name + QStringLiteral(".png")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList titles, attributes;
        readNames(drawing, titles, attributes);
        const auto [gotTitles, gotAttributes] = namesFound(picture, titles, attributes);
        qInfo("titles %d/%d, attribute names %d/%d", gotTitles, int(titles.size()), gotAttributes, int(attributes.size()));
        QFETCH(int, titlesRight);
        QFETCH(int, attributesRight);
        QVERIFY(gotTitles >= titlesRight);
        QVERIFY(gotAttributes >= attributesRight);
    }
    // A ruled table drawn as cells, a slender key column among wider ones
    // and a title band above them, as Mermaid draws its tables, is one box,
    // at row heights below and above what a single cell may be.
    void ruledTableWithKeyColumn_data()
    {
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("rows of 24") << 24;
        QTest::newRow("rows of 70") << 70;
    }
    void ruledTableWithKeyColumn()
    {
        QFETCH(int, rowHeight);
        const QList<int> columns{110, 120, 28, 160};
        const int left = 60, top = 40, rows = 5;
        const RecognizedDiagram result = recognizeDrawing({700, 600}, {}, [&](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            const int width = 110 + 120 + 28 + 160;
            p.drawRect(left, top, width, rowHeight);
            for (int r = 0; r < rows; ++r) {
                int x = left;
                for (const int w : columns) {
                    p.drawRect(x, top + rowHeight * (r + 1), w, rowHeight);
                    x += w;
                }
            }
        });
        QCOMPARE(result.entities.size(), 1);
        const QRectF box = result.entities.first().box;
        QVERIFY2(std::abs(box.top() - top) <= 4 && std::abs(box.bottom() - (top + rowHeight * (rows + 1))) <= 4
                     && std::abs(box.left() - left) <= 4 && std::abs(box.right() - (left + 418)) <= 4,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    }
    // Right-angled connectors that run together along shared lanes lose
    // their boxes to the tracer; a link guessed between two of them whose
    // stroke ends the ink joins only by a way round through other lines
    // was mostly invented (13 of 21 links in the 16-table picture). Two
    // connectors leaving one side of a table and running into a line going
    // up close a patch beside it, taken for a box; a third line crossing
    // the patch's side just past its corner made the side seem to end
    // there, and the patch was linked (8 tables). A word written across
    // two lines close together, or a line crossing the gap where another
    // line's word sits, joined two lines into one (16 and 20 tables).
    // Lines with their words on them close off paper that held a word or
    // wrapped round a table's top, read as a table that the lines passing
    // by were linked to (4 of the 5 and all 4 links invented). Paper that
    // lines close off across the top of a table was read as a table
    // overlapping it (5 links invented, 7 missed), and so was paper closed
    // off above the tables that other lines run through (4 invented). Two
    // tables with one line each, lost where it crosses others, were guessed
    // linked to every table the lanes of other lines lead to (4 invented).
    // Lines routed close along a table's side, within the margin its
    // outline is kept in, were followed into that table as if they ended
    // there (a Graphviz picture of 24 tables).
    void rightAngledLinesInventNoLinks_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("invented");
        QTest::newRow("18 tables") << "drawn-links-11.png" << 13 << 1;
        QTest::newRow("16 tables, key cells") << "drawn-links-13.png" << 9 << 0;
        QTest::newRow("20 tables") << "drawn-links-09.png" << 20 << 0;
        QTest::newRow("8 tables, patch beside a table") << "drawn-links-15.png" << 6 << 0;
        QTest::newRow("16 tables, patch holding a word") << "drawn-links-17.png" << 12 << 1;
        QTest::newRow("12 tables, dark, patch round a table") << "drawn-links-19.png" << 9 << 0;
        QTest::newRow("12 tables, patch across a table") << "drawn-links-21.png" << 14 << 0;
        QTest::newRow("12 tables, patch lines run through") << "drawn-links-23.png" << 10 << 0;
        QTest::newRow("12 tables, lost lines guessed to many") << "drawn-links-25.png" << 12 << 0;
        QTest::newRow("24 tables, lines along sides") << "links-17-ortho-png.png" << 31 << 2;
    }
    void rightAngledLinesInventNoLinks()
    {
        QFETCH(QString, picture);
        QFETCH(int, found);
        QFETCH(int, invented);
        QList<ExpectedEntity> expected;
        QList<QPair<int, int>> joined;
        QVERIFY(readTruth(dataFile(QString(picture).replace(QStringLiteral(".png"), QStringLiteral(".json"))), expected,
                          joined));
        const RecognitionScore score = scoreRecognition(recognizeDiagram(dataFile(picture), nullptr), expected, joined);
        QVERIFY2(score.links >= found && score.inventedLinks <= invented, qPrintable(score.describe()));
    }

    // A short row of small letters in a proportional face ("PK | id int")
    // may stand at what looks like an even pitch by chance, and as in a
    // fixed-pitch face its word space was taken for a gap between letters
    // ("idint", then read as a type). Every table of this picture keys
    // its rows on "id int", in a small sans face light on dark.
    void shortRowsKeepTheirWordSpaces()
    {
        QString error;
        const RecognizedDiagram result = recognizeDiagram(dataFile(QStringLiteral("drawn-links-13.png")), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(result.entities.size(), 16);
        for (const RecognizedEntity& entity : result.entities) {
            QVERIFY2(!entity.attributes.isEmpty(), qPrintable(entity.title));
            QCOMPARE(entity.attributes.first().name, QStringLiteral("id"));
            QCOMPARE(entity.attributes.first().type, QStringLiteral("int"));
        }
    }

    // Documentation tools write each row as a dark name and its type in
    // grey brackets one space after it; cut at the name's grey, the type's
    // letters broke apart ("review_id [l1i(iii1t").
    void greyTypesAfterDarkNames()
    {
        const QStringList names{"review_id", "level", "notes", "amount", "placed_on"};
        const QStringList types{"bigint", "smallint", "text", "numeric(12,2)", "date"};
        QImage image(320, 260, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(12);
            const QFontMetrics metrics(font);
            const QRect table(40, 30, 160, 25 * (names.size() + 1));
            p.fillRect(QRect(table.topLeft(), QSize(table.width(), 25)), QColor(239, 239, 239));
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRect(table.topLeft(), QSize(table.width(), 25)), Qt::AlignCenter, QStringLiteral("prices"));
            font.setBold(false);
            p.setFont(font);
            for (int row = 0; row < names.size(); ++row) {
                const QRect line(table.left(), table.top() + 25 * (row + 1), table.width(), 25);
                p.setPen(Qt::black);
                p.drawLine(line.topLeft(), line.topRight());
                p.drawText(line.adjusted(5, 0, 0, 0), Qt::AlignVCenter, names.at(row));
                p.setPen(QColor(0x66, 0x66, 0x66));
                p.drawText(line.adjusted(5 + metrics.horizontalAdvance(names.at(row) + ' '), 0, 0, 0), Qt::AlignVCenter,
                           '[' + types.at(row) + ']');
            }
            p.setPen(Qt::black);
            p.drawRect(table);
        }
        RecognizedDiagram result;
        QVERIFY(recognizeRasterDiagram(image, result, {QStringLiteral("Liberation Sans")}));
        QCOMPARE(result.entities.size(), 1);
        QStringList read;
        for (const RecognizedAttribute& attribute : result.entities.first().attributes)
            read << attribute.name + ' ' + attribute.type;
        QStringList expected;
        for (int row = 0; row < names.size(); ++row)
            expected << names.at(row) + ' ' + types.at(row);
        QCOMPARE(read.join(", "), expected.join(", "));
    }

    // Types set in grey italics beside upright names, and key marks set
    // smaller at the right edge of the row: the italics were read as
    // upright letters ("tirr1ostarr1p"), the marks at the names' height
    // ("rk"), and became the type. Where the type stood a few rows higher
    // than the name and had more letters, the name was read against the
    // type's baseline ("prirn").
    void italicTypesAndSmallKeyMarks_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("typeRaised");
        QTest::newRow("Liberation Sans, 16 px") << "Liberation Sans" << 16 << 0;
        QTest::newRow("DejaVu Sans, 15 px") << "DejaVu Sans" << 15 << 0;
        QTest::newRow("Liberation Sans, 16 px, types raised") << "Liberation Sans" << 16 << 3;
    }
    void italicTypesAndSmallKeyMarks()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(int, typeRaised);
        const QStringList names{"id", "region_id", "notes", "created_at", "price", "email"};
        const QStringList types{"bigint", "bigint", "text", "timestamp", "numeric", "varchar"};
        const QStringList marks{"PK", "FK", "", "", "", "UK"};
        const int rowHeight = pixelSize * 2;
        QImage image(360, rowHeight * (int(names.size()) + 1) + 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::TextAntialiasing);
            QFont font(family);
            font.setPixelSize(pixelSize);
            const QRect table(40, 40, 280, rowHeight * (int(names.size()) + 1));
            p.fillRect(QRect(table.topLeft(), QSize(table.width(), rowHeight)), QColor(232, 232, 232));
            font.setBold(true);
            p.setFont(font);
            p.drawText(QRect(table.topLeft(), QSize(table.width(), rowHeight)), Qt::AlignCenter, QStringLiteral("invoice"));
            font.setBold(false);
            for (int row = 0; row < names.size(); ++row) {
                const QRect line(table.left() + 6, table.top() + rowHeight * (row + 1), table.width() - 12, rowHeight);
                p.setFont(font);
                p.setPen(Qt::black);
                p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, names.at(row));
                QFont italic = font;
                italic.setItalic(true);
                p.setFont(italic);
                p.setPen(QColor(0x66, 0x66, 0x66));
                p.drawText(line.adjusted(110, -typeRaised, 0, -typeRaised), Qt::AlignVCenter | Qt::AlignLeft, types.at(row));
                QFont small = font;
                small.setPixelSize(pixelSize * 3 / 4);
                p.setFont(small);
                p.setPen(Qt::black);
                p.drawText(line, Qt::AlignVCenter | Qt::AlignRight, marks.at(row));
            }
            p.setPen(QColor(0x44, 0x44, 0x44));
            p.drawRect(table);
        }
        RecognizedDiagram result;
        QVERIFY(recognizeRasterDiagram(image, result, defaultGlyphFamilies()));
        QCOMPARE(result.entities.size(), 1);
        QStringList read, expected;
        for (const RecognizedAttribute& a : result.entities.first().attributes)
            read << a.name + ' ' + a.type + ' ' + keyMarks({a.primaryKey, a.foreignKey, a.uniqueKey});
        for (int row = 0; row < names.size(); ++row)
            expected << names.at(row) + ' ' + types.at(row) + ' ' + marks.at(row);
        QCOMPARE(read.join(", "), expected.join(", "));
    }

    // In a ruled table of few rows the title band is a large share of the
    // box: the column rules below it ran through too little of the box to
    // be told from letters and joined the rows into one line ("ii.i"). One
    // table of four rows cut from a Mermaid render.
    void fewRowsUnderATallBand()
    {
        const QImage render(dataFile(QStringLiteral("mermaid-tune-36-s075.png")));
        QVERIFY(!render.isNull());
        RecognizedDiagram result;
        QVERIFY(recognizeRasterDiagram(render.copy(1930, 390, 300, 220), result, defaultGlyphFamilies()));
        QCOMPARE(result.entities.size(), 1);
        QStringList types;
        for (const RecognizedAttribute& attribute : result.entities.first().attributes)
            types << attribute.type;
        QCOMPARE(types.join(", "), QStringLiteral("uuid, smallint, string, datetime"));
    }

    // A short title is the title, not a line lost before the first row:
    // light on a wide table filled dark, where its word fills few of each
    // row's pixels, and small letters without ascenders ("rooms") on a
    // narrow table's band, as schema documentation draws them at 9 px,
    // where bold letters also stand a pixel or two apart here and there.
    void shortTitleIsTheTitle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("title");
        QTest::newRow("light on a wide dark table") << true << "Liberation Sans" << 560 << 16 << "tag";
        QTest::newRow("small letters on a narrow band") << false << "DejaVu Sans" << 100 << 9 << "rooms";
        QTest::newRow("small bold letters standing apart") << false << "DejaVu Sans" << 120 << 9 << "reviews";
    }
    void shortTitleIsTheTitle()
    {
        QFETCH(bool, dark);
        QFETCH(QString, family);
        QFETCH(int, width);
        QFETCH(int, pixelSize);
        QFETCH(QString, title);
        const int rowHeight = 2 * pixelSize + 2, nameLeft = width / 4;
        QImage image(width + 200, rowHeight * 4 + 160, QImage::Format_RGB32);
        image.fill(Qt::white);
        const QStringList names{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("total")};
        {
            QPainter p(&image);
            QFont font(family);
            font.setPixelSize(pixelSize);
            const QColor rule = dark ? QColor(200, 200, 200) : QColor(60, 60, 60);
            const QRect table(40, 30, width, rowHeight * 4);
            p.fillRect(table, dark ? QColor(31, 32, 32) : Qt::white);
            if (!dark)
                p.fillRect(QRect(table.left(), table.top(), width, rowHeight), QColor(238, 238, 238));
            p.setPen(QPen(rule, 1));
            p.drawRect(table);
            p.setPen(dark ? QColor(180, 180, 180) : Qt::black);
            font.setBold(!dark);
            p.setFont(font);
            p.drawText(QRect(table.left(), table.top(), width, rowHeight), Qt::AlignCenter, title);
            font.setBold(false);
            p.setFont(font);
            for (int row = 0; row < names.size(); ++row) {
                const QRect line(table.left(), table.top() + rowHeight * (row + 1), width, rowHeight);
                p.setPen(QPen(rule, 1));
                p.drawLine(line.topLeft(), line.topRight());
                p.setPen(dark ? QColor(230, 230, 230) : Qt::black);
                if (dark) {
                    p.drawLine(line.left() + nameLeft, line.top(), line.left() + nameLeft, line.bottom());
                    p.drawText(line.adjusted(12, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("bigint"));
                }
                p.drawText(line.adjusted(dark ? nameLeft + 12 : 4, 0, 0, 0), Qt::AlignVCenter, names.at(row));
            }
        }
        RecognizedDiagram result;
        QVERIFY(recognizeRasterDiagram(image, result, {family}));
        QCOMPARE(result.entities.size(), 1);
        QStringList titles, attributes;
        readNames(result, titles, attributes);
        QCOMPARE(titles, QStringList{title});
        QCOMPARE(attributes, names);
    }

    // A curved connector running through the rows of a ruled table, on its
    // way to a box below, leaves the table one box.
    void curveThroughRowsLeavesTableWhole()
    {
        const int left = 60, top = 40, width = 300, rowHeight = 28, rows = 6;
        const QRect below(420, 420, 200, 100);
        const RecognizedDiagram result = recognizeDrawing({700, 560}, {below}, [&](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            for (int r = 0; r <= rows; ++r)
                p.drawRect(left, top + r * rowHeight, width, rowHeight);
            QPainterPath curve(QPointF(left + 90, top + rowHeight + 6));
            curve.cubicTo(left + 120, top + 150, left + 200, top + 260, below.left() + 60, below.top());
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve);
        });
        QCOMPARE(result.entities.size(), 2);
        const QRectF table(left, top, width, rowHeight * (rows + 1));
        QVERIFY(std::any_of(result.entities.cbegin(), result.entities.cend(), [&](const RecognizedEntity& e) {
            return std::abs(e.box.left() - table.left()) <= 4 && std::abs(e.box.right() - table.right()) <= 4
                && std::abs(e.box.top() - table.top()) <= 4 && std::abs(e.box.bottom() - table.bottom()) <= 4;
        }));
    }

    // Right-angled connectors close off patches of paper between boxes,
    // a third one crossing them: the patches, whose sides run on past
    // their corners, are no boxes.
    void patchesClosedByConnectorsAreNoBoxes()
    {
        const QList<QRect> boxes{{40, 150, 160, 120}, {500, 150, 160, 120}, {270, 20, 160, 60}, {270, 400, 160, 60}};
        const RecognizedDiagram result = recognizeDrawing({700, 500}, boxes, [&](QPainter& p) {
            p.drawLine(boxes[0].right(), 180, boxes[1].left(), 180);
            p.drawLine(boxes[0].right(), 240, boxes[1].left(), 240);
            p.drawLine(350, boxes[2].bottom(), 350, boxes[3].top());
        });
        QCOMPARE(result.entities.size(), boxes.size());
        for (const RecognizedEntity& e : result.entities) {
            QVERIFY(std::any_of(boxes.cbegin(), boxes.cend(), [&](const QRect& drawn) {
                return std::abs(e.box.center().x() - drawn.center().x()) <= 4
                    && std::abs(e.box.center().y() - drawn.center().y()) <= 4;
            }));
        }
    }

    // Connectors as diagram tools draw them: dashed, broken by a label, or
    // ending in a ring; rings and crossings enclose no entity.
    void connectorShapes_data()
    {
        QTest::addColumn<int>("dash");        // 0: solid
        QTest::addColumn<QString>("label");   // written on the line, which stops around it
        QTest::addColumn<bool>("ring");       // a circle of 30 pixels on the line near the right box
        QTest::newRow("solid") << 0 << QString() << false;
        QTest::newRow("dashed 6 on 6") << 6 << QString() << false;
        QTest::newRow("dashed 10 on 10") << 10 << QString() << false;
        QTest::newRow("labelled") << 0 << "places" << false;
        QTest::newRow("dashed, labelled, ring") << 6 << "is held as" << true;
    }
    void connectorShapes()
    {
        QFETCH(int, dash);
        QFETCH(QString, label);
        QFETCH(bool, ring);
        const QRect left(40, 60, 200, 150), right(660, 60, 200, 150);
        const RecognizedDiagram result = recognizeDrawing({900, 300}, {left, right}, [&](QPainter& p) {
            QPen pen(Qt::black, 2);
            if (dash > 0)
                pen.setDashPattern({dash / 2.0, dash / 2.0});
            p.setPen(pen);
            const int y = 135;
            if (label.isEmpty()) {
                p.drawLine(left.right(), y, right.left(), y);
            } else {
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPixelSize(22);
                p.setFont(font);
                const int width = QFontMetrics(font).horizontalAdvance(label);
                const int from = 450 - width / 2 - 8, to = 450 + width / 2 + 8;
                p.drawLine(left.right(), y, from, y);
                p.drawLine(to, y, right.left(), y);
                p.setPen(Qt::black);
                p.drawText(QRect(from, y - 14, to - from, 28), Qt::AlignCenter, label);
                p.setPen(pen);
            }
            if (ring) {
                p.setBrush(Qt::white);
                p.setPen(QPen(Qt::black, 2));
                p.drawEllipse(QPoint(right.left() - 40, y), 15, 15);
            }
        });
        QCOMPARE(result.entities.size(), 2);
        QCOMPARE(result.links.size(), 1);
    }

    // Two connectors running 14 pixels apart between neighbouring boxes
    // (6 pixels apart) stay two links, each between its own two boxes.
    void closeConnectorsStayApart()
    {
        const QRect a(40, 40, 160, 60), c(206, 40, 160, 60), b(40, 220, 160, 60), d(206, 220, 160, 60);
        const RecognizedDiagram result = recognizeDrawing({500, 320}, {a, b, c, d}, [&](QPainter& p) {
            p.drawLine(196, a.bottom(), 196, b.top());
            p.drawLine(210, c.bottom(), 210, d.top());
        });
        QCOMPARE(result.entities.size(), 4);
        QCOMPARE(result.links.size(), 2);
        for (const RecognizedLink& link : result.links) {
            const QRectF from = result.entities.at(link.from).box, to = result.entities.at(link.to).box;
            QVERIFY2(std::abs(from.center().x() - to.center().x()) < 5, "a link joins the boxes of one column");
        }
    }

    // A connector that turns 18 pixels beside a third box, the way an
    // elbow routed round it does, links only the two boxes at its ends.
    void elbowBesideABoxLinksOnlyItsEnds()
    {
        const QRect beside(40, 40, 200, 120), from(400, 40, 200, 120), to(40, 280, 200, 120);
        const RecognizedDiagram result = recognizeDrawing({700, 420}, {beside, from, to}, [&](QPainter& p) {
            const int x = beside.right() + 18, y = 110;
            p.drawPolyline(QPolygon{QPoint(from.left(), y), QPoint(x, y), QPoint(x, 340), QPoint(to.right(), 340)});
        });
        QCOMPARE(result.entities.size(), 3);
        QCOMPARE(result.links.size(), 1);
        const QRectF a = result.entities.at(result.links.first().from).box;
        const QRectF b = result.entities.at(result.links.first().to).box;
        QVERIFY2(!a.contains(beside.center()) && !b.contains(beside.center()), "the box passed by is not linked");
    }

    // In a drawing whose connectors end in markers, a slanted line drawn
    // under a box comes out of it without one: it links the boxes at its
    // far ends, not the box it runs under.
    void lineUnderABoxLinksItsFarEnds()
    {
        const QRect a(40, 40, 160, 80), under(260, 240, 180, 130), d(480, 560, 160, 80);
        const QRect b(480, 40, 160, 80), e(480, 260, 160, 80), f(40, 300, 160, 80), c(40, 560, 160, 80);
        const RecognizedDiagram result = recognizeDrawing({700, 700}, {a, under, d, b, e, f, c}, [&](QPainter& p) {
            // A circle on the line 12 pixels off each box it ends at.
            const auto connect = [&](QPointF from, QPointF to, bool markFrom, bool markTo) {
                p.drawLine(from, to);
                const QPointF way = (to - from) / QLineF(from, to).length();
                if (markFrom)
                    p.drawEllipse(from + way * 12, 5, 5);
                if (markTo)
                    p.drawEllipse(to - way * 12, 5, 5);
            };
            connect(QPointF(560, b.bottom()), QPointF(560, e.top()), true, true);
            connect(QPointF(120, f.bottom()), QPointF(120, c.top()), true, true);
            connect(QPointF(170, a.bottom()), QPointF(265.5, under.top()), true, false);
            connect(QPointF(369, under.bottom()), QPointF(520, d.top()), false, true);
        });
        QCOMPARE(result.entities.size(), 7);
        const auto linked = [&](const QRect& first, const QRect& second) { return boxesLinked(result, first, second); };
        for (const QRect& box : {a, d})
            QVERIFY2(!linked(box, under), "the box a line runs under is not linked");
        QVERIFY2(linked(a, d), "the line under the box links its far ends");
    }

    // Where the names tell nothing, the crow's foot drawn at one end of a
    // line makes that box the Many end of the link, whichever box it is
    // and however the line comes in.
    void crowsFootMarksTheManyEnd_data()
    {
        QTest::addColumn<QPoint>("start");  // on the box with the bars
        QTest::addColumn<QPoint>("end");    // on the box with the foot
        QTest::addColumn<double>("size");   // of the marks and the lines
        QTest::newRow("foot on the right") << QPoint(240, 135) << QPoint(660, 135) << 1.0;
        QTest::newRow("foot on the left") << QPoint(660, 135) << QPoint(240, 135) << 1.0;
        QTest::newRow("foot below, slanted") << QPoint(200, 210) << QPoint(300, 460) << 1.0;
        QTest::newRow("foot above, slanted, thicker") << QPoint(300, 460) << QPoint(140, 210) << 1.4;
    }
    void crowsFootMarksTheManyEnd()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(double, size);
        QImage image(QSize(900, 700), QImage::Format_RGB32);
        image.fill(Qt::white);
        const QList<QRect> boxes{QRect(40, 60, 200, 150), QRect(660, 60, 200, 150), QRect(200, 460, 220, 150)};
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 1.5 * size));
            p.drawLine(start, end);
            const QPointF way = QPointF(end - start) / QLineF(start, end).length();
            const QPointF across(-way.y(), way.x());
            for (const double at : {9.0, 15.0})
                p.drawLine(QPointF(start) + way * at * size + across * 8 * size,
                           QPointF(start) + way * at * size - across * 8 * size);
            for (const double side : {-1.0, 1.0})
                p.drawLine(QPointF(end) - way * 16 * size, QPointF(end) + across * side * 8 * size);
            p.setPen(QPen(Qt::black, 2));
            for (const QRect& r : boxes)
                p.drawRect(r);
        }
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("marks.png"));
        QVERIFY(image.save(path));
        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error);
        QCOMPARE(result.links.size(), 1);
        const RecognizedLink& link = result.links.first();
        QVERIFY2(result.entities.at(link.to).box.contains(QPointF(end) + QPointF(end - start) / 20.0),
                 "the box with the crow's foot is the Many end");
        QVERIFY(result.entities.at(link.from).box.contains(QPointF(start) - QPointF(end - start) / 20.0));
    }

    // Two connectors that cross, straight or curved, stay two links: each
    // stroke goes on in its own direction through the crossing.
    void crossingConnectorsStayApart_data()
    {
        QTest::addColumn<bool>("curved");
        QTest::newRow("straight") << false;
        QTest::newRow("curved") << true;
    }
    void crossingConnectorsStayApart()
    {
        QFETCH(bool, curved);
        const QRect a(40, 40, 180, 100), b(340, 480, 180, 100), c(340, 40, 180, 100), d(40, 480, 180, 100);
        const RecognizedDiagram result = recognizeDrawing({560, 620}, {a, b, c, d}, [&](QPainter& p) {
            const auto connect = [&](QPoint from, QPoint to, int bend) {
                QPainterPath path(from);
                if (curved)
                    path.cubicTo(QPoint(from.x() + bend, from.y() + 160), QPoint(to.x() - bend, to.y() - 160), to);
                else
                    path.lineTo(to);
                p.drawPath(path);
            };
            connect(QPoint(a.center().x(), a.bottom()), QPoint(b.center().x(), b.top()), 60);
            connect(QPoint(c.center().x(), c.bottom()), QPoint(d.center().x(), d.top()), -60);
        });
        QCOMPARE(result.entities.size(), 4);
        QCOMPARE(result.links.size(), 2);
        for (const RecognizedLink& link : result.links) {
            const QPointF from = result.entities.at(link.from).box.center(), to = result.entities.at(link.to).box.center();
            QVERIFY2(std::abs(from.x() - to.x()) > 200 && std::abs(from.y() - to.y()) > 300,
                     "a link joins opposite corners");
        }
    }

    // Connectors routed at right angles, the way diagram editors draw them,
    // each link its own two boxes: where a word is written across two lines
    // running side by side, where the gap around a word ends at a line it
    // crosses, where two of them close a patch of paper beside a box, and
    // where the ends of two of them face each other in line across a third.
    void rightAngledConnectorsKeepTheirEnds_data()
    {
        QTest::addColumn<int>("picture");
        QTest::newRow("word across two lines") << 0;
        QTest::newRow("word ending at a crossing") << 1;
        QTest::newRow("patch closed by two lines") << 2;
        QTest::newRow("ends in line across a line") << 3;
    }
    void rightAngledConnectorsKeepTheirEnds()
    {
        QFETCH(int, picture);
        const QRect l1(40, 40, 160, 100), l2(40, 320, 160, 100), r1(600, 40, 160, 100), r2(600, 320, 160, 100);
        // The last one light on a dark ground, boxes and all.
        const QColor ground = picture == 2 ? QColor(30, 31, 36) : QColor(Qt::white);
        const QColor ink = picture == 2 ? QColor(170, 170, 170) : QColor(Qt::black);
        const RecognizedDiagram result = recognizeDrawing({800, 460}, {}, [&](QPainter& p) {
            p.fillRect(QRect(0, 0, 800, 460), ground);
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::NoBrush);
            for (const QRect& box : {l1, l2, r1, r2})
                p.drawRect(box);
            const auto word = [&](QPoint centre) {
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPixelSize(12);
                p.setFont(font);
                const QRect patch(centre.x() - 28, centre.y() - 8, 56, 16);
                p.fillRect(patch, ground);
                p.drawText(patch, Qt::AlignCenter, QStringLiteral("refers to"));
            };
            if (picture == 0) {
                // Side by side 14 pixels apart, a word on each.
                p.drawPolyline(QPolygon{QPoint(200, 70), QPoint(500, 70), QPoint(500, 360), QPoint(600, 360)});
                p.drawPolyline(QPolygon{QPoint(200, 380), QPoint(300, 380), QPoint(300, 84), QPoint(600, 84)});
                word(QPoint(400, 70));
                word(QPoint(400, 84));
            } else if (picture == 1) {
                p.drawPolyline(QPolygon{QPoint(200, 70), QPoint(320, 70), QPoint(320, 360), QPoint(600, 360)});
                p.drawPolyline(QPolygon{QPoint(200, 380), QPoint(412, 380), QPoint(412, 82), QPoint(600, 82)});
                word(QPoint(382, 360));
            } else if (picture == 3) {
                // The turns of two lines 70 pixels apart on one row, a
                // third line running down between them.
                p.drawPolyline(QPolygon{QPoint(200, 70), QPoint(320, 70), QPoint(320, 360), QPoint(600, 360)});
                p.drawPolyline(QPolygon{QPoint(200, 380), QPoint(240, 380), QPoint(240, 20), QPoint(390, 20), QPoint(390, 72),
                                        QPoint(600, 72)});
                p.drawPolyline(QPolygon{QPoint(150, 40), QPoint(150, 10), QPoint(355, 10), QPoint(355, 400), QPoint(600, 400)});
            } else {
                p.drawPolyline(QPolygon{QPoint(200, 70), QPoint(240, 70), QPoint(240, 112), QPoint(560, 112), QPoint(560, 360),
                                        QPoint(600, 360)});
                p.drawPolyline(QPolygon{QPoint(200, 100), QPoint(252, 100), QPoint(252, 20), QPoint(680, 20), QPoint(680, 40)});
                // Rows written up to the box's side.
                QFont font(QStringLiteral("Liberation Sans"));
                font.setPixelSize(14);
                p.setFont(font);
                for (int row = 0; row < 5; ++row)
                    p.drawText(QRect(44, 44 + 18 * row, 154, 18), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("owner_id bigint"));
            }
        });
        QCOMPARE(result.entities.size(), 4);
        const auto linked = [&](const QRect& first, const QRect& second) { return boxesLinked(result, first, second); };
        QCOMPARE(result.links.size(), 2);
        QVERIFY(linked(l1, r2));
        QVERIFY(picture == 2 ? linked(l1, r1) : linked(l2, r1));
    }

    // Words of the alphabet written in the template face at the sizes of
    // diagram text read back letter for letter, both weights.
    void generatedWords_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("wordsRight");   // of 40; reached so far
        QTest::newRow("12") << 12 << false << 30;
        QTest::newRow("14") << 14 << false << 37;
        QTest::newRow("14 bold") << 14 << true << 33;
        QTest::newRow("18") << 18 << false << 39;
        QTest::newRow("18 bold") << 18 << true << 37;
    }
    void generatedWords()
    {
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        const QString family = QStringLiteral("Liberation Sans");
        QFont font(family);
        font.setPixelSize(pixelSize);
        font.setBold(bold);
        const QString letters = QStringLiteral("abcdeghkmnopqrsuvwxyzABDEGHKMNPQRSTUVWXYZ");
        GlyphTemplateCache cache;
        cache.families = {family};
        int right = 0;
        quint32 seed = 7;
        for (int n = 0; n < 40; ++n) {
            QString word;
            const int length = 3 + n % 6;
            for (int k = 0; k < length; ++k) {
                seed = seed * 1103515245u + 12345u;
                word.append(letters.at(int((seed >> 16) % quint32(letters.size()))));
            }
            QImage image(400, 3 * pixelSize, QImage::Format_Grayscale8);
            image.fill(255);
            {
                QPainter p(&image);
                p.setFont(font);
                p.setPen(QColor(20, 20, 20));
                p.drawText(QPointF(10 + 0.37 * (n % 3), 2 * pixelSize), word);
            }
            const QImage mask = binarizeImage(image);
            const QString text = recognizeTextLine(thresholdImage(image), mask.rect().adjusted(2, 2, -2, -2), cache);
            right += text == word;
        }
        qInfo("%d of 40 words right", right);
        QFETCH(int, wordsRight);
        QVERIFY2(right >= wordsRight, qPrintable(QString::number(right)));
    }

    // draw.io's template thumbnails: too small to read; the answer is a
    // clean failure or boxes without crashing.
    void tinyThumbnails_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* name : {"drawio-erd.png", "drawio-entity_relationship.png", "drawio-database_1.png",
                                 "drawio-database_2.png", "drawio-database_3.png"})
            QTest::newRow(name) << name;
    }
    void tinyThumbnails()
    {
        QFETCH(QString, file);
        QString error;
        const RecognizedDiagram result = recognizeDiagram(dataFile(file), &error, {QStringLiteral("Liberation Sans")});
        if (result.entities.isEmpty())
            QCOMPARE(error, QString("No rectangular entities were found in the image."));
        else
            QVERIFY(error.isEmpty());
        for (const RecognizedLink& link : result.links)
            QVERIFY(link.from >= 0 && link.from < result.entities.size() && link.to >= 0 && link.to < result.entities.size());
    }

    // Larger than Qt's default allocation limit when decoded whole (150 MB):
    // read at its own size, thin outlines intact.
    void hugePicturesRead()
    {
        PaintedDiagram painted = shopDiagram();
        PaintOptions options;
        options.pixelSize = 20;
        const QImage small = paintDiagram(painted, options);
        QImage huge(12777, 2972, QImage::Format_RGB32);
        huge.fill(Qt::white);
        {
            QPainter p(&huge);
            p.drawImage(QRect(0, 0, small.width() * 4, small.height() * 4), small);
        }
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(huge.save(path));
        huge = QImage();

        QString error;
        const QImage loaded = loadRecognitionImage(path, &error);
        QVERIFY2(!loaded.isNull(), qPrintable(error));
        QCOMPARE(loaded.size(), QSize(12777, 2972));
        const RecognizedDiagram result = recognizeDiagram(path, &error, {options.family});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const double scale = 4.0 * rasterProcessingSize(loaded.size()).width() / 12777;
        const RecognitionScore score = scoreRecognition(result, expectedEntities(painted, scale), painted.links);
        QCOMPARE(score.boxes, score.expectedBoxes);
        QCOMPARE(score.links, score.expectedLinks);
    }

    // Beyond what a 32-bit copy of the picture may take (256 MiB): read
    // all the same, one byte per pixel.
    void picturesBeyondAWholeDecodeRead()
    {
        PaintedDiagram painted = shopDiagram();
        PaintOptions options;
        options.pixelSize = 20;
        const QImage small = paintDiagram(painted, options).convertToFormat(QImage::Format_RGB888);
        const QSize size(8200, 8200);
        const int zoom = 4;
        const QString path = dir.filePath(QStringLiteral("beyond.png"));
        QVERIFY(writeRgbPngByRows(path, size, [&](int y, uchar* rgb) {
            std::fill(rgb, rgb + size.width() * 3, uchar(255));
            if (y / zoom >= small.height())
                return;
            const uchar* from = small.constScanLine(y / zoom);
            for (int x = 0; x < std::min(size.width(), small.width() * zoom); ++x)
                std::copy(from + (x / zoom) * 3, from + (x / zoom) * 3 + 3, rgb + x * 3);
        }));
        QVERIFY(qint64(size.width()) * size.height() * 4 > qint64(MaxDecodedImageMiB) * 1024 * 1024);
        QCOMPARE(recognitionRefusal(path), QString());
        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error, {options.family});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const double scale = double(zoom) * rasterProcessingSize(size).width() / size.width();
        const RecognitionScore score = scoreRecognition(result, expectedEntities(painted, scale), painted.links);
        QCOMPARE(score.boxes, score.expectedBoxes);
        QCOMPARE(score.links, score.expectedLinks);
    }

    // The words of connectors written on small filled chips are no
    // tables, and the lines run on through them, however low the letters
    // of the word.
    void labelChipsAreNoTables_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("word");
        QTest::newRow("light, 14 px") << false << 14 << "provides";
        QTest::newRow("light, 20 px") << false << 20 << "provides";
        QTest::newRow("dark, 22 px") << true << 22 << "provides";
        QTest::newRow("light, 20 px, short word") << false << 20 << "owns";
        QTest::newRow("dark, 22 px, short word") << true << 22 << "runs";
    }
    void labelChipsAreNoTables()
    {
        QFETCH(bool, dark);
        QFETCH(int, pixelSize);
        PaintOptions options;
        options.pixelSize = pixelSize;
        options.dark = dark;
        options.labelChips = true;
        QFETCH(QString, word);
        options.chipWord = word;
        PaintedDiagram painted = shopDiagram();
        const QString path = dir.filePath(QStringLiteral("chips.png"));
        QVERIFY(paintDiagram(painted, options).save(path));
        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error, {options.family});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const RecognitionScore score = scoreRecognition(result, expectedEntities(painted), painted.links);
        QVERIFY2(score.boxes == score.expectedBoxes && score.extraBoxes == 0, qPrintable(score.describe()));
        QVERIFY2(score.links == score.expectedLinks && score.inventedLinks == 0, qPrintable(score.describe()));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("message");
        QTest::newRow("text named png") << QByteArray("not a picture at all") << "png" << "Could not load the image.";
        QTest::newRow("empty file") << QByteArray() << "jpg" << "Could not load the image.";
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage white(300, 200, QImage::Format_RGB32);
        white.fill(Qt::white);
        white.save(&buffer, "PNG");
        QTest::newRow("header only") << png.left(40) << "png" << "Could not load the image.";
        QTest::newRow("no boxes") << png << "png" << "No rectangular entities were found in the image.";
        // Only the header of a picture of 20,000 x 20,000 pixels: refused
        // by its size before anything is decoded.
        // (signature, IHDR of 20000 x 20000 RGBA, empty IDAT)
        const QByteArray header = QByteArray::fromHex("89504e470d0a1a0a0000000d4948445200004e2000004e200806000000e3704639"
                                                      "000000004944415435af061e");
        QTest::newRow("too large")
            << header << "png"
            << "The image is too large to read: 20000 x 20000 pixels (at most 20000 on a side and 200 million in all).";
    }
    void unreadableFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, suffix);
        const QString path = dir.filePath(QStringLiteral("bad.") + suffix);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        QString error;
        const RecognizedDiagram result = recognizeDiagram(path, &error);
        QVERIFY(result.entities.isEmpty());
        QTEST(error, "message");
        QString untouched = QStringLiteral("earlier");
        recognizeDiagram(path, &untouched);
        QCOMPARE(untouched, QString("earlier"));
        recognizeDiagram(dir.filePath(QStringLiteral("missing.png")), nullptr);
    }
};

QUILLMAP_TEST_MAIN(TestRasterRecognition)
#include "tst_rasterrecognition.moc"
