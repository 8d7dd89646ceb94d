// The recognised diagram entering the live scene: entities from the
// diagram JSON, one edge per linked pair with One and Many ends, and the
// foreign-key rows the edges own.

#include "common/testmain.h"
#include "common/sceneitems.h"
#include "diagrampainter.h"

#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "edges/edgeitem.h"
#include "edges/edgepaths.h"
#include "recognition/diagramrecognition.h"
#include "recognition/recognizedimport.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

RecognizedEntity entity(const QString& title, QRectF box, const QStringList& names)
{
    RecognizedEntity e;
    e.title = title;
    e.box = box;
    for (const QString& name : names)
        e.attributes.append({name, name == QLatin1String("id") || name.endsWith(QLatin1String("_id")) ? "uuid" : "text"});
    return e;
}

RecognizedLink link(int from, int to)
{
    RecognizedLink l;
    l.from = from;
    l.to = to;
    return l;
}

EntityItem* byTitle(ERScene& scene, const QString& title)
{
    for (EntityItem* e : scene.entityItems()) {
        if (e->title() == title)
            return e;
    }
    return nullptr;
}

// A table drawn as an SVG exports it: a title over rows whose cells (type,
// name, keys, or as given) stand apart.
struct CellTable
{
    QString title;
    QList<QStringList> rows;
};

// A cell's text as an SVG text element, or as HTML in a foreignObject the
// way Mermaid lays out its labels.
QByteArray cellText(int x, int y, const QString& text, bool html)
{
    if (!html)
        return QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"14\">%3</text>").arg(x).arg(y).arg(text).toUtf8();
    return QStringLiteral("<g class=\"label\" transform=\"translate(%1, %2)\"><foreignObject width=\"%3\" height=\"21\">"
                          "<div xmlns=\"http://www.w3.org/1999/xhtml\" style=\"display: table-cell;\"><span class=\"nodeLabel\">"
                          "<p>%4</p></span></div></foreignObject></g>")
        .arg(x).arg(y - 15).arg(8 * text.size()).arg(text)
        .toUtf8();
}

// The tables side by side, the first joined to the second by a line; the
// drawing's path in dir. With html, the texts are HTML labels and the line
// carries a label that reaches into the second table.
QString writeCellTables(const QTemporaryDir& dir, const QList<CellTable>& tables, bool html = false)
{
    QByteArray body;
    for (int t = 0; t < tables.size(); ++t) {
        const int x = 20 + t * 400, height = 40 + 24 * int(tables.at(t).rows.size());
        body += QStringLiteral("<rect x=\"%1\" y=\"20\" width=\"260\" height=\"%2\" fill=\"none\" stroke=\"black\"/>")
                    .arg(x).arg(height).toUtf8()
            + cellText(x + 100, 44, tables.at(t).title, html);
        for (int r = 0; r < tables.at(t).rows.size(); ++r) {
            const QStringList& cells = tables.at(t).rows.at(r);
            for (int c = 0; c < cells.size(); ++c)
                if (!cells.at(c).isEmpty())
                    body += cellText(x + 8 + 100 * c, 74 + 24 * r, cells.at(c), html);
        }
    }
    body += "<line x1=\"280\" y1=\"60\" x2=\"420\" y2=\"60\" stroke=\"black\"/>";
    if (html)
        body += "<g class=\"edgeLabels\"><g class=\"edgeLabel\">" + cellText(396, 64, QStringLiteral("places"), true) + "</g></g>";
    const QString path = dir.filePath(QStringLiteral("tables.svg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"240\" viewBox=\"0 0 720 240\">"
                   + body + "</svg>");
    return path;
}

int rowOf(const EntityItem* e, const QString& name)
{
    for (int i = 0; i < e->attributeCount(); ++i) {
        if (e->attributeName(i) == name)
            return i;
    }
    return -1;
}

} // namespace

class TestRecognizedImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void edgesAndForeignKeys()
    {
        RecognizedDiagram diagram;
        diagram.entities = {
            entity("Customers", QRectF(0, 0, 120, 80), {"id", "email"}),
            entity("Orders", QRectF(300, 0, 120, 80), {"id", "customer_id", "note"}),
            entity("Tag", QRectF(0, 300, 120, 80), {}),
            entity("Audit", QRectF(300, 300, 120, 80), {"id", "cust_note"}),
        };
        completeRecognizedEntities(diagram.entities);
        diagram.links = {link(0, 1), link(1, 0), link(1, 1), link(0, 7), link(-1, 2), link(0, 2), link(0, 3)};

        ERScene scene;
        scene.addItem(new EntityItem(QStringLiteral("Old"), QSizeF(100, 60)));
        loadRecognizedDiagram(&scene, diagram);

        QCOMPARE(scene.entityItems().size(), 4);
        QVERIFY(!byTitle(scene, "Old"));
        const QList<EdgeItem*> edges = itemsOfType<EdgeItem>(scene);
        QCOMPARE(edges.size(), 3);  // the repeated, self, out-of-range and negative links are skipped
        for (EdgeItem* edge : edges) {
            QCOMPARE(edge->startCard(), int(CardinalityOne));
            QCOMPARE(edge->endCard(), int(CardinalityMany));
            QCOMPARE(edge->fromEntity()->title(), QString("Customers"));
            QVERIFY(edge->route().size() >= 2);
        }

        // customer_id names the One end: it becomes the edge's foreign key.
        EntityItem* orders = byTitle(scene, "Orders");
        QVERIFY(orders);
        const int customerRow = rowOf(orders, "customer_id");
        QVERIFY(!orders->attributeFkEdgeId(customerRow).isEmpty());
        QVERIFY(orders->attributeFkEdgeId(rowOf(orders, "note")).isEmpty());
        QCOMPARE(orders->attributeCount(), 3);

        // A synthesised entity receives the keys of the One end as rows.
        EntityItem* tag = byTitle(scene, "Tag");
        QVERIFY(tag);
        QVERIFY(tag->attributeCount() > 1);
        bool tagHasForeignKey = false;
        for (int i = 0; i < tag->attributeCount(); ++i)
            tagHasForeignKey |= !tag->attributeFkEdgeId(i).isEmpty();
        QVERIFY(tagHasForeignKey);

        // A weak resemblance (a prefix of 4, score below 8) marks nothing.
        EntityItem* audit = byTitle(scene, "Audit");
        QVERIFY(audit);
        for (int i = 0; i < audit->attributeCount(); ++i)
            QVERIFY(audit->attributeFkEdgeId(i).isEmpty());
    }

    // Tables that show a key column keep the keys as drawn: a foreign key
    // named like an id is no primary key, a unique key is read, a row marked
    // with both keys has both, a row marked with none has none; the line
    // between the tables ties its foreign key.
    void drawnKeysComeInAsDrawn()
    {
        const QList<CellTable> tables = {
            {QStringLiteral("customer"), {{"uuid", "id", "PK"}, {"varchar", "email", "UK"}, {"text", "note", ""}}},
            {QStringLiteral("orders"),
             {{"bigint", "order_id", "PK"}, {"uuid", "customer_id", "FK"}, {"uuid", "shop_id", "PK, FK"},
              {"text", "remark_id", ""}}},
        };
        QTemporaryDir dir;
        ERScene scene;
        QString error;
        QVERIFY2(importRecognizedDiagram(&scene, writeCellTables(dir, tables), &error), qPrintable(error));
        QCOMPARE(itemsOfType<EdgeItem>(scene).size(), 1);
        for (const CellTable& table : tables) {
            const EntityItem* e = byTitle(scene, table.title);
            QVERIFY2(e, qPrintable(table.title));
            for (const QStringList& row : table.rows) {
                const int at = rowOf(e, row.at(1));
                QVERIFY2(at >= 0, qPrintable(row.at(1)));
                QVERIFY2(e->attributeIsPrimaryKey(at) == row.at(2).contains(QLatin1String("PK")), qPrintable(row.at(1)));
                QVERIFY2(e->attributeIsForeignKey(at) == row.at(2).contains(QLatin1String("FK")), qPrintable(row.at(1)));
                QVERIFY2(e->attributeIsUniqueKey(at) == row.at(2).contains(QLatin1String("UK")), qPrintable(row.at(1)));
            }
        }
        const EntityItem* orders = byTitle(scene, QStringLiteral("orders"));
        QVERIFY(!orders->attributeFkEdgeId(rowOf(orders, QStringLiteral("customer_id"))).isEmpty());
    }

    // The values of an enum, each written beside the same type word (before
    // or after it), are one row each, named by the value and typed by that
    // word; beside tables that show keys, the enum has none.
    void enumValuesAreRowsOfTheirOwn_data()
    {
        QTest::addColumn<bool>("typeFirst");
        QTest::addColumn<QString>("kind");   // written under the title
        QTest::newRow("type first") << true << QString();
        QTest::newRow("type last") << false << QString();
        QTest::newRow("type last, kind under the title") << false << QStringLiteral("«enum»");
    }
    void enumValuesAreRowsOfTheirOwn()
    {
        QFETCH(bool, typeFirst);
        QFETCH(QString, kind);
        const QStringList values = {"pending", "paid", "in_progress", "closed"};
        CellTable status{QStringLiteral("order_status"), {}};
        if (!kind.isEmpty())
            status.rows.append({kind});
        for (const QString& value : values)
            status.rows.append(typeFirst ? QStringList{"enum", value} : QStringList{value, "enum"});
        const QList<CellTable> tables = {
            status, {QStringLiteral("orders"), {{"bigint", "id", "PK"}, {"order_status", "status", ""}}}};
        QTemporaryDir dir;
        ERScene scene;
        QString error;
        QVERIFY2(importRecognizedDiagram(&scene, writeCellTables(dir, tables), &error), qPrintable(error));
        const EntityItem* e = byTitle(scene, QStringLiteral("order_status"));
        QVERIFY(e);
        QCOMPARE(e->attributeCount(), values.size());
        for (int r = 0; r < values.size(); ++r) {
            QCOMPARE(e->attributeName(r), values.at(r));
            QCOMPARE(e->attributeType(r), QStringLiteral("enum"));
            QVERIFY(!e->attributeIsPrimaryKey(r));
        }
    }

    // Tables whose texts are HTML labels (as Mermaid draws them in an SVG)
    // are read from those labels, each a cell of its own however near the
    // next; the label of a line, even over a table's edge, is no row.
    void htmlLabelsAreRead()
    {
        const QList<CellTable> tables = {
            {QStringLiteral("Customer"), {{"uuid", "id", "PK"}, {"varchar", "email", "UK", "kept for audit"}}},
            {QStringLiteral("Order"), {{"bigint", "id", "PK"}, {"uuid", "customerId", "FK", "set by the import"},
                                       {"DateTime", "placedAt", "", "local time"}}},
        };
        QTemporaryDir dir;
        ERScene scene;
        QString error;
        QVERIFY2(importRecognizedDiagram(&scene, writeCellTables(dir, tables, true), &error), qPrintable(error));
        QCOMPARE(itemsOfType<EdgeItem>(scene).size(), 1);
        for (const CellTable& table : tables) {
            const EntityItem* e = byTitle(scene, table.title);
            QVERIFY2(e, qPrintable(table.title));
            QCOMPARE(e->attributeCount(), table.rows.size());
            for (int r = 0; r < table.rows.size(); ++r) {
                QCOMPARE(e->attributeName(r), table.rows.at(r).at(1));
                QCOMPARE(e->attributeType(r), table.rows.at(r).at(0));
            }
        }
    }

    void failuresLeaveTheirSentence()
    {
        QString error;
        QVERIFY(!importRecognizedDiagram(nullptr, QStringLiteral("x.png"), &error));
        QCOMPARE(error, QString("No scene available."));

        ERScene scene;
        scene.addItem(new EntityItem(QStringLiteral("Kept"), QSizeF(100, 60)));
        error.clear();
        QVERIFY(!importRecognizedDiagram(&scene, QStringLiteral("/nonexistent/picture.png"), &error));
        QCOMPARE(error, QString("Could not load the image."));
        QCOMPARE(scene.entityItems().size(), 1);  // a failed recognition leaves the scene alone
        QVERIFY(!importRecognizedDiagram(&scene, QStringLiteral("/nonexistent/picture.png"), nullptr));
    }

    // A hollow circle on the line before its end mark makes that end
    // optional on the edge imported: zero or one, zero or many.
    void circlesMakeEndsOptional_data()
    {
        QTest::addColumn<bool>("oneOptional");
        QTest::addColumn<bool>("manyOptional");
        QTest::newRow("at the many end") << false << true;
        QTest::newRow("at the one end") << true << false;
        QTest::newRow("at both") << true << true;
    }
    void circlesMakeEndsOptional()
    {
        QFETCH(bool, oneOptional);
        QFETCH(bool, manyOptional);
        const QRect one(40, 60, 200, 150), many(660, 60, 200, 150);
        QImage image(QSize(900, 300), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::black, 1.5));
            const int y = 135;
            p.drawLine(one.right(), y, many.left(), y);
            // Bars at the one end, a crow's foot at the many end.
            p.drawLine(one.right() + 9, y - 8, one.right() + 9, y + 8);
            p.drawLine(many.left() - 16, y, many.left(), y - 8);
            p.drawLine(many.left() - 16, y, many.left(), y + 8);
            p.setBrush(Qt::white);
            if (oneOptional)
                p.drawEllipse(QPointF(one.right() + 21, y), 6, 6);
            if (manyOptional)
                p.drawEllipse(QPointF(many.left() - 28, y), 6, 6);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 2));
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(18);
            p.setFont(font);
            for (const auto& [box, title] : {std::pair(one, QStringLiteral("person")), std::pair(many, QStringLiteral("visit"))}) {
                p.drawRect(box);
                p.drawLine(box.left(), box.top() + 36, box.right(), box.top() + 36);
                p.drawText(QRect(box.left(), box.top(), box.width(), 36), Qt::AlignCenter, title);
                p.drawText(box.left() + 12, box.top() + 66, QStringLiteral("id int"));
                p.drawText(box.left() + 12, box.top() + 96, QStringLiteral("name text"));
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("optional.png"));
        QVERIFY(image.save(path));
        ERScene scene;
        QString error;
        QVERIFY2(importRecognizedDiagram(&scene, path, &error, {QStringLiteral("Liberation Sans")}), qPrintable(error));
        const QList<EdgeItem*> edges = itemsOfType<EdgeItem>(scene);
        QCOMPARE(edges.size(), 1);
        QVERIFY2(edges.first()->toEntity()->pos().x() > edges.first()->fromEntity()->pos().x(),
                 "the box with the crow's foot is the many end");
        QCOMPARE(edges.first()->startCard(), int(oneOptional ? CardinalityZeroOrOne : CardinalityOne));
        QCOMPARE(edges.first()->endCard(), int(manyOptional ? CardinalityZeroOrMany : CardinalityMany));
    }

    void paintedPictureEndToEnd()
    {
        QTemporaryDir dir;
        PaintedDiagram painted = shopDiagram();
        PaintOptions options;
        options.pixelSize = 18;
        const QString path = dir.filePath(QStringLiteral("shop.png"));
        QVERIFY(paintDiagram(painted, options).save(path));

        ERScene scene;
        QString error;
        QVERIFY2(importRecognizedDiagram(&scene, path, &error, {options.family}), qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(scene.entityItems().size(), painted.entities.size());
        QCOMPARE(itemsOfType<EdgeItem>(scene).size(), painted.links.size());
        // Every entity has a title and at least one row.
        for (EntityItem* e : scene.entityItems()) {
            QVERIFY(!e->title().trimmed().isEmpty());
            QVERIFY(e->attributeCount() > 0);
        }
    }
};

QUILLMAP_TEST_MAIN(TestRecognizedImport)
#include "tst_recognizedimport.moc"
