/*
 * Paints small ER diagrams into images for the recognition tests. shopDiagram gives a fixed
 * diagram, registerEmbeddedFonts makes the bundled fonts available, and paintDiagram lays the
 * entities out on a grid and draws them. paintDiagram writes each entity's box back into the
 * diagram, so a test reads the boxes as pixel truth only after painting. Connectors are drawn
 * first, then chips, then boxes filled with the paper colour, so the boxes hide any connector
 * parts that run under them.
 */
#pragma once

// Pictures of small ER diagrams painted for the recognition tests: boxes
// with a title band and attribute rows, and right-angled connectors between
// box sides.

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>

struct PaintedEntity
{
    QString title;
    QStringList rows;   // "name type"
    QRect box;          // filled in by paintDiagram
};

struct PaintedDiagram
{
    QList<PaintedEntity> entities;
    // Both indexes must be valid positions in entities; the first names the box the connector
    // starts from.
    QList<QPair<int, int>> links;  // entity indexes, connected box side to box side
};

struct PaintOptions
{
    QString family = QStringLiteral("Liberation Sans");
    int pixelSize = 14;
    bool antialias = true;
    bool dark = false;
    bool gapInOutlines = false;   // one-pixel breaks in every box outline
    // Entities fill the grid row by row, so entity i sits in column i % columns and row i /
    // columns; a value of zero would divide by zero.
    int columns = 3;
    // A word on a small filled chip at the middle of every connector.
    bool labelChips = false;
    QString chipWord = QStringLiteral("provides");
};

// The embedded fonts, registered from the source tree; their families.
inline QStringList registerEmbeddedFonts()
{
    QStringList families;
    for (const char* file : {"Manrope-Regular.ttf", "NotoSerif-Regular.ttf", "Hack-Regular.ttf"}) {
        // The path is built from the test data directory; a file that fails to load gives id -1,
        // whose family list is empty, so it adds no family.
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(QUILLMAP_TEST_DATA_DIR "/../../resources/fonts/")
                                                         + QLatin1String(file));
        families += QFontDatabase::applicationFontFamilies(id);
    }
    return families;
}

inline QImage paintDiagram(PaintedDiagram& diagram, const PaintOptions& options)
{
    QFont font(options.family);
    font.setPixelSize(options.pixelSize);
    font.setStyleStrategy(options.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    QFont titleFont = font;
    titleFont.setBold(true);
    const QFontMetrics metrics(font);
    // Adds half the pixel size as spacing to the font height, so pixelSize 14 adds 7.
    const int lineHeight = metrics.height() + options.pixelSize / 2;
    const int pad = 10;

    // Boxes on a grid, each wide enough for its longest line.
    int widest = 0, tallest = 0;
    for (PaintedEntity& e : diagram.entities) {
        int w = QFontMetrics(titleFont).horizontalAdvance(e.title);
        for (const QString& row : e.rows)
            w = std::max(w, metrics.horizontalAdvance(row));
        // The title band takes one line height and the box is sized at the origin for now. For
        // example, with a longest line of 100 px, 3 rows and a line height of 24, the box is 140
        // by 106.
        e.box = QRect(0, 0, w + 2 * pad + 20, lineHeight * (int(e.rows.size()) + 1) + pad);
        widest = std::max(widest, e.box.width());
        tallest = std::max(tallest, e.box.height());
    }
    // Every cell is sized from the widest and tallest boxes, so boxes line up whatever their own
    // size; the grid starts 60 px in from the edge.
    const int cellW = widest + 120, cellH = tallest + 100;
    for (int i = 0; i < diagram.entities.size(); ++i)
        diagram.entities[i].box.moveTo(60 + (i % options.columns) * cellW, 60 + (i / options.columns) * cellH);
    // Rounds the row count up, so 6 entities in 3 columns give 2 rows and 7 give 3; the image
    // keeps a 60 px margin on every side.
    const int rows = (int(diagram.entities.size()) + options.columns - 1) / options.columns;
    QImage image(120 + options.columns * cellW, 120 + rows * cellH, QImage::Format_RGB32);
    const QColor paper = options.dark ? QColor(30, 30, 34) : Qt::white;
    const QColor ink = options.dark ? QColor(225, 225, 225) : QColor(20, 20, 20);
    image.fill(paper);
    QList<QPoint> chips;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, options.antialias);
    p.setRenderHint(QPainter::TextAntialiasing, options.antialias);
    p.setPen(QPen(ink, 2));
    for (const auto& link : diagram.links) {
        const QRect a = diagram.entities.at(link.first).box;
        const QRect b = diagram.entities.at(link.second).box;
        // Leaves from a's side that faces b: its right or left side when a's centre lies beyond b
        // horizontally, otherwise its bottom or top.
        const QPoint from = a.center().x() < b.left() ? QPoint(a.right(), a.center().y())
            : a.center().x() > b.right()             ? QPoint(a.left(), a.center().y())
            : a.center().y() < b.top()               ? QPoint(a.center().x(), a.bottom())
                                                     : QPoint(a.center().x(), a.top());
        // Mirrors the choice for b, entering on the side that faces a.
        const QPoint to = b.center().x() > a.right() ? QPoint(b.left(), b.center().y())
            : b.center().x() < a.left()             ? QPoint(b.right(), b.center().y())
            : b.center().y() > a.bottom()           ? QPoint(b.center().x(), b.top())
                                                    : QPoint(b.center().x(), b.bottom());
        const int midX = (from.x() + to.x()) / 2;
        const int midY = (from.y() + to.y()) / 2;
        // An end on a left or right side gets a horizontal, vertical, horizontal path through
        // midX; any other end gets a vertical, horizontal, vertical path through midY.
        if (from.y() == to.y() || from.x() == a.right() || from.x() == a.left())
            p.drawPolyline(QPolygon{from, QPoint(midX, from.y()), QPoint(midX, to.y()), to});
        else
            p.drawPolyline(QPolygon{from, QPoint(from.x(), midY), QPoint(to.x(), midY), to});
        // The midpoint of the two ends always lies on the connector's middle segment, so a chip
        // placed there covers the line.
        chips.append(QPoint(midX, midY));
    }
    if (options.labelChips) {
        QFont chipFont(options.family);
        chipFont.setPixelSize(std::max(9, options.pixelSize - 2));
        p.setFont(chipFont);
        // The chip is the word plus 8 px wide and its line height plus 4 px tall; the chip font
        // never goes below 9 px.
        const QSize chip(QFontMetrics(chipFont).horizontalAdvance(options.chipWord) + 8,
                         QFontMetrics(chipFont).height() + 4);
        const QColor fill = options.dark ? QColor(88, 88, 88) : QColor(232, 232, 232);
        for (const QPoint& at : qAsConst(chips)) {
            const QRect r(at - QPoint(chip.width() / 2, chip.height() / 2), chip);
            p.fillRect(r, fill);
            p.setPen(ink);
            p.drawText(r, Qt::AlignCenter, options.chipWord);
        }
    }
    // Boxes come last and are filled with paper, which hides connector ends and chips inside them.
    for (const PaintedEntity& e : diagram.entities) {
        p.setPen(QPen(ink, 2));
        p.setBrush(paper);
        p.drawRect(e.box);
        p.drawLine(e.box.left(), e.box.top() + lineHeight, e.box.right(), e.box.top() + lineHeight);
        p.setFont(titleFont);
        p.drawText(QRect(e.box.left(), e.box.top(), e.box.width(), lineHeight), Qt::AlignCenter, e.title);
        p.setFont(font);
        // Row r's text starts one line height per earlier line plus half the padding below the
        // top, so row 0 starts at lineHeight + 5.
        for (int r = 0; r < e.rows.size(); ++r)
            p.drawText(QRect(e.box.left() + pad, e.box.top() + lineHeight * (r + 1) + pad / 2,
                             e.box.width() - 2 * pad, lineHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, e.rows.at(r));
        // Paper-coloured 2 px strokes cut the outline: one across the left edge 8 px above the
        // bottom and one across the top edge 12 px from the right.
        if (options.gapInOutlines) {
            p.setPen(QPen(paper, 1));
            p.drawLine(e.box.left() - 2, e.box.bottom() - 8, e.box.left() + 2, e.box.bottom() - 8);
            p.drawLine(e.box.right() - 12, e.box.top() - 2, e.box.right() - 12, e.box.top() + 2);
        }
    }
    return image;
}

// The diagram the raster tests draw: six entities, five links.
inline PaintedDiagram shopDiagram()
{
    // Boxes start empty and are filled in by paintDiagram.
    PaintedDiagram d;
    d.entities = {
        {QStringLiteral("Customer"), {QStringLiteral("id uuid"), QStringLiteral("email varchar(80)"),
                                      QStringLiteral("full_name text")}, {}},
        {QStringLiteral("Orders"), {QStringLiteral("id uuid"), QStringLiteral("customer_id uuid"),
                                    QStringLiteral("placed timestamp")}, {}},
        {QStringLiteral("Product"), {QStringLiteral("id int"), QStringLiteral("title text"),
                                     QStringLiteral("price decimal")}, {}},
        {QStringLiteral("Invoice"), {QStringLiteral("id int"), QStringLiteral("order_id uuid")}, {}},
        {QStringLiteral("Shipment"), {QStringLiteral("id int"), QStringLiteral("order_id uuid"),
                                      QStringLiteral("carrier text")}, {}},
        {QStringLiteral("Category"), {QStringLiteral("id int"), QStringLiteral("label text")}, {}},
    };
    // With three columns, Customer, Orders and Product make the first row and Invoice, Shipment
    // and Category the second.
    d.links = {{0, 1}, {1, 2}, {1, 4}, {2, 5}, {3, 4}};
    return d;
}
