// The string, geometry and decision rules of diagram recognition: attribute
// lines, name scores, text runs to entities, box merging, link orientation
// and the diagram JSON made of a result.

#include "common/testmain.h"
#include "recognition/attributelines.h"
#include "recognition/diagramrecognition.h"
#include "recognition/glyphrecognition.h"
#include "recognition/rasterrecognition.h"
#include "recognition/recognitiongeometry.h"
#include "recognition/textentities.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Builds a table with the given title and one row per name, each typed "int", and leaves its box
// at the default; the title, completion, orientation and JSON cases use it where only titles and
// rows matter. For example, entity("Order", {"id"}) gives one row, id:int.
RecognizedEntity entity(const QString& title, const QStringList& attributeNames = {})
{
    RecognizedEntity e;
    e.title = title;
    // Rows keep the order of the names given, so the first name becomes the first row;
    // erJsonLayoutAndLinks relies on "code" being row one.
    for (const QString& name : attributeNames)
        e.attributes.append({name, QStringLiteral("int")});
    return e;
}

// The rows of a table as "name:type".
QStringList rowsOf(const RecognizedEntity& entity)
{
    // Joins each row as name, ':' and type, e.g. "id:bigint", so a whole table compares as one
    // string list and a failing QCOMPARE prints every row.
    QStringList rows;
    for (const RecognizedAttribute& a : entity.attributes)
        rows << a.name + ':' + a.type;
    return rows;
}

// A link whose drawn line runs from p1 at entity from to p2 at entity to; hasLine is set so
// orientation can measure marker distances from the line's two ends.
RecognizedLink lineLink(int from, int to, QLineF line)
{
    RecognizedLink link;
    link.from = from;
    link.to = to;
    link.line = line;
    link.hasLine = true;
    return link;
}

// A square of side size centred on c, e.g. around({100, 27}) is QRectF(96, 23, 8, 8); the default
// 8 is used for arrowheads and 2 for bars in orientation_data.
QRectF around(QPointF c, double size = 8)
{
    return QRectF(c.x() - size / 2, c.y() - size / 2, size, size);
}

} // namespace

// Each private slot is a test function; a slot ending in _data fills the table of rows that the
// slot of the same name then runs once per row through QFETCH and QTEST.
class TestRecognitionRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a line as read and the name and type splitAttributeLine is expected to cut
    // from it; an empty type means no type was found.
    void splitsAttributeLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("colon") << "customer_id : uuid" << "customer_id" << "uuid";
        QTest::newRow("bar") << "email | varchar(255)" << "email" << "varchar(255)";
        QTest::newRow("wide gap") << "name    text" << "name" << "text";
        QTest::newRow("primary key marker") << "PK id uuid" << "id" << "uuid";
        QTest::newRow("two markers") << "pk fk order_id int" << "order_id" << "int";
        // Here only "UK" is expected to go, leaving "FK x" as the name with no type, unlike "two
        // markers" where both markers go and a type remains.
        QTest::newRow("markers in order") << "UK FK x" << "FK x" << "";
        QTest::newRow("no type word") << "first name" << "first name" << "";
        // A name that begins with a type word ("date") is not cut as a type once a type word comes
        // first.
        QTest::newRow("type first, name beginning with a type") << "datetime date_created" << "date_created" << "datetime";
        QTest::newRow("type last") << "created at timestamp" << "created at" << "timestamp";
        // A type word standing alone is expected as the name, not the type.
        QTest::newRow("type alone") << "text" << "text" << "";
        QTest::newRow("parenthesis") << "Status(active)" << "Status(active)" << "";
        QTest::newRow("no-break spaces") << QString::fromUtf8("a\u00a0\u00a0:\u00a0int") << "a" << "int";
        // With the type first the trailing "UK" cell is dropped, while with the name first (next
        // row) it stays joined to the type.
        QTest::newRow("ruled table, type first") << "varchar(254) | email | UK" << "email" << "varchar(254)";
        QTest::newRow("ruled table, name first") << "email | varchar(254) | UK" << "email" << "varchar(254) UK";
        QTest::newRow("type first, unruled") << "varchar(80) title" << "title" << "varchar(80)";
        QTest::newRow("type first with key") << "uuid customer_id FK" << "customer_id" << "uuid";
        // The brackets go and the spaces inside them stay part of the type.
        QTest::newRow("type in brackets") << "created_at [timestamp without time zone]" << "created_at"
                                          << "timestamp without time zone";
        QTest::newRow("brackets after a gap") << "status | [enum('a','b')]" << "status" << "enum('a','b')";
        QTest::newRow("array in brackets") << "tags [text[]]" << "tags" << "text[]";
        // Empty brackets carry no type, so the whole text stays the name.
        QTest::newRow("empty brackets") << "tags []" << "tags []" << "";
        // These three rows expect a key icon read as a letter, as strokes or as a cell of its own
        // to be dropped before the name.
        QTest::newRow("key icon read as a letter") << "m period_id bigint" << "period_id" << "bigint";
        QTest::newRow("key icon read as strokes") << "e- id uuid" << "id" << "uuid";
        QTest::newRow("key icon in a column of its own") << "v | invoice_id | bigint" << "invoice_id" << "bigint";
        QTest::newRow("one-letter name kept") << "x int" << "x" << "int";
        // A size in brackets after a type word stays with the type.
        QTest::newRow("type with its size") << "rating mpaa_rating[2147483647]" << "rating" << "mpaa_rating[2147483647]";
    }
    // split.first is the name and split.second the type; QTEST compares each with the column of
    // that name in the current row.
    void splitsAttributeLines()
    {
        QFETCH(QString, line);
        const auto split = splitAttributeLine(line);
        QTEST(split.first, "name");
        QTEST(split.second, "type");
    }

    // isIdColumnName accepts "id" alone (spaces and case ignored), an id_ prefix and an _id
    // suffix, but not "uuid" or "identity" where the letters sit inside a word; isColumnTypeWord
    // accepts sized and numbered spellings and rejects plain words and the empty string.
    void nameRules()
    {
        QVERIFY(isIdColumnName(" ID "));
        QVERIFY(isIdColumnName("id_customer"));
        QVERIFY(isIdColumnName("customer_id"));
        QVERIFY(!isIdColumnName("uuid"));
        QVERIFY(!isIdColumnName("identity"));
        for (const char* word : {"varchar(40)", "int4", "timestamp", "internal", "datetime2", "UUID"})
            QVERIFY2(isColumnTypeWord(word), word);
        for (const char* word : {"name", "in", "email", ""})
            QVERIFY2(!isColumnTypeWord(word), word);
        // nameStem lowercases, drops the underscore and a plural ending, so "Customer_IDs" gives
        // "customerid" and "Orders" gives "order", while "bus" and "id" are expected unchanged.
        QCOMPARE(nameStem("Customer_IDs"), QString("customerid"));
        QCOMPARE(nameStem("Orders"), QString("order"));
        QCOMPARE(nameStem("bus"), QString("bus"));
        QCOMPARE(nameStem("id"), QString("id"));
        // Non-ASCII letters are kept and lowercased; the underscore, space and punctuation are
        // dropped.
        QCOMPARE(sanitizeIdentifier(QString::fromUtf8("Größe_Klasse 2!")), QString::fromUtf8("größeklasse2"));
        // The scores are pinned as values: 8.0 for "user" inside "superuser", 0.0 for "usr" inside
        // "superusr" and 0.0 when one name is empty.
        QCOMPARE(nameOverlapScore("user", "superuser"), 8.0);
        QCOMPARE(nameOverlapScore("usr", "superusr"), 0.0);
        QCOMPARE(nameOverlapScore("", "anything"), 0.0);
        // A trailing bracketed kind goes, with or without a bar before it, but not when it is the
        // whole text, and other bracketed text such as "[2024]" stays.
        QCOMPARE(withoutTableKind("public.users [BASE TABLE]"), QString("public.users"));
        QCOMPARE(withoutTableKind("users | [VIEW]"), QString("users"));
        QCOMPARE(withoutTableKind("[VIEW]"), QString("[VIEW]"));
        QCOMPARE(withoutTableKind("totals [2024]"), QString("totals [2024]"));
        // A mark read beside the name in a cell of its own goes; a word stays.
        QCOMPARE(withoutTableKind("accounts | Y"), QString("accounts"));
        // A word cell such as "PK" stays on either side of the name, while a lone mark such as "Y"
        // or "'" and a bare leading bar go.
        QCOMPARE(withoutTableKind("orders | PK"), QString("orders | PK"));
        QCOMPARE(withoutTableKind("| grade_history"), QString("grade_history"));
        QCOMPARE(withoutTableKind("' | lesson"), QString("lesson"));
        QCOMPARE(withoutTableKind("PK | orders"), QString("PK | orders"));
        // Also as read from a picture, whose templates have no angle brackets.
        for (const char* footer : {"< 1 | 1,643 rows | 2 >", "< 0 16 rows 1 >", "< 1    2 >", "203112 rows", "1 row",
                                   "-c 0 | 16,044 rows | 1:-", "-:Z | 0 rbws", "-:3 | 16044mws | 1 -", "Z | U row9 | U:-"})
            QVERIFY2(isRowCountFooter(footer), footer);
        // Texts that only name rows with a type, a bare number or "< a" must not be taken for a
        // footer of counts.
        for (const char* row : {"rows int", "row_count | int4[10]", "12", "< a", "rows_read int4", "mws text"})
            QVERIFY2(!isRowCountFooter(row), row);
    }

    // Misread rows settle on the type words and key names they stand for;
    // words that are no near miss stay as read.
    void settlesRecognizedRows_data()
    {
        // Each row gives a text as read and what settleRecognizedRow should make of it: near
        // misses of type words and key names are mended, e.g. "biqint" to "bigint", while "inr4"
        // and words with no near type word are left as read.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("settled");
        QTest::newRow("type one letter off") << "order_id biqint" << "order_id bigint";
        QTest::newRow("long type two off, size kept") << "email vacchr(255)" << "email varchar(255)";
        QTest::newRow("three letters stay") << "account_id inr4" << "account_id inr4";
        QTest::newRow("width digits kept") << "total numerlc8" << "total numeric8";
        QTest::newRow("short word not stretched") << "due_on dale" << "due_on date";
        QTest::newRow("name alone untouched") << "title" << "title";
        QTest::newRow("no near type") << "first name" << "first name";
        QTest::newRow("key name") << "ld uuid" << "id uuid";
        QTest::newRow("key suffix") << "customer_ld uuid" << "customer_id uuid";
        // Bars at the two ends go, an empty key cell goes, and a key marker before a gap is kept
        // beside the mended name.
        QTest::newRow("column gaps at the ends") << "| id | uuid |" << "id | uuid";
        QTest::newRow("key marker before a gap") << "PK | ld | uuid" << "PK id | uuid";
        QTest::newRow("empty key cell") << "| | total_2 | decimal" << "total_2 | decimal";
        QTest::newRow("type first, misread") << "brgint audit_ld" << "bigint audit_id";
        QTest::newRow("name near a type, type last") << "data int" << "data int";
        QTest::newRow("name near a type, type in brackets") << "book_id [bigint]" << "book_id [bigint]";
        // A size read without its comma gets one back: "decimal(12 2)" becomes "decimal(12,2)".
        QTest::newRow("comma of a size not read") << "total_2 decimal(12 2)" << "total_2 decimal(12,2)";
        QTest::newRow("letter broken into a colon") << "created_at timestampi:z" << "created_at timestamptz";
        QTest::newRow("fl read as a figure") << "8oat balance" << "float balance";
        QTest::newRow("n as a stem and a one inside the word") << "shipment_id bigii1t" << "shipment_id bigint";
        QTest::newRow("fl read as a six") << "6oat phone" << "float phone";
        QTest::newRow("fl read as a figure, t as l") << "8oal status" << "float status";
        QTest::newRow("u read as ti") << "tiuid plan_id PK" << "uuid plan_id PK";
        QTest::newRow("r( read as d") << "name varchad64)" << "name varchar(64)";
        QTest::newRow("tl in a name stays") << "code title" << "code title";
        QTest::newRow("space inside brackets") << "payment_id | serial[ 10]" << "payment_id | serial[10]";
        QTest::newRow("bracket read as a letter") << "staff_id | int4i10]" << "staff_id | int4[10]";
        QTest::newRow("type ending in l") << "active | bool[1]" << "active | bool[1]";
        QTest::newRow("figures of a size read as letters") << "last_update | timestamp[Z9,6]"
                                                           << "last_update | timestamp[29,6]";
        QTest::newRow("width read as a letter") << "length | intZ[5]" << "length | int2[5]";
        QTest::newRow("n as a stem and a one, with width and size") << "staff_id | ii1t4[10]" << "staff_id | int4[10]";
        QTest::newRow("letters in a word stay") << "zone | char[SIZE]" << "zone | char[SIZE]";
        // The icon text in front is kept as read while both the key name and the type are mended.
        QTest::newRow("i of a key read as j, behind an icon") << "c-,- loan_jd | bigrr1t" << "c-,- loan_id | bigint";
        QTest::newRow("i of a key doubled") << "review_asset_iid | bigint" << "review_asset_id | bigint";
        QTest::newRow("name near a type and an underscore") << "datetime son_order" << "datetime son_order";
        QTest::newRow("capital drawn as its small letter") << "region_inVoice_id bigint" << "region_invoice_id bigint";
    }
    // QTEST compares the settled text with the "settled" column of the current row.
    void settlesRecognizedRows()
    {
        QFETCH(QString, row);
        QTEST(settleRecognizedRow(row), "settled");
    }

    // Each row pins the foreignKeyMatchScore of an attribute against a table title and that
    // table's key columns: 14 for the same stem with an id ending, 5 for a prefix, 2 with a short
    // "id" key, 12 when the attribute is itself a key name, 8 when the title is contained in it.
    void foreignKeyScores_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<double>("score");
        QTest::newRow("same stem and id ending") << "customer_id" << "Customers" << QStringList() << 14.0;
        QTest::newRow("prefix") << "order_ref" << "Orders" << QStringList() << 5.0;
        QTest::newRow("short key stem") << "owner_id" << "User" << QStringList{"id"} << 2.0;
        QTest::newRow("key name") << "buyer_ref" << "Person" << QStringList{"buyer_ref"} << 12.0;
        QTest::newRow("containment") << "main_address_line" << "Address" << QStringList() << 8.0;
    }
    // The key names of the row become the name and type pairs the function takes, each typed
    // "int".
    void foreignKeyScores()
    {
        QFETCH(QString, attribute);
        QFETCH(QString, title);
        QFETCH(QStringList, keys);
        QList<QPair<QString, QString>> keyAttributes;
        for (const QString& key : keys)
            keyAttributes.append({key, QStringLiteral("int")});
        QTEST(foreignKeyMatchScore(attribute, title, keyAttributes), "score");
    }

    // Four of one letter, case ignored, count as noise ("IIII", "llll", "IiIi"); two different
    // letters, three letters, digits or a word do not.
    void letterNoise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("noise");
        QTest::newRow("capitals") << "IIII" << true;
        QTest::newRow("small") << "llll" << true;
        QTest::newRow("mixed case counts once") << "IiIi" << true;
        QTest::newRow("two letters") << "IlIl" << false;
        QTest::newRow("three letters") << "III" << false;
        QTest::newRow("digits") << "1111" << false;
        QTest::newRow("a word") << "Order" << false;
    }
    // QTEST compares looksLikeLetterNoise with the "noise" column.
    void letterNoise()
    {
        QFETCH(QString, text);
        QTEST(looksLikeLetterNoise(text), "noise");
    }

    // The rows below pin isRectangleOutline: shapes 27 by 40 and 40 by 17 are rejected, as are an
    // open three-point path and a seven-point shape, while a closed 40 by 30 path is accepted.
    void geometryHelpers()
    {
        QVERIFY(!isRectangleOutline({{0, 0}, {27, 0}, {27, 40}, {0, 40}}));
        QVERIFY(!isRectangleOutline({{0, 0}, {40, 0}, {40, 17}, {0, 17}}));
        QVERIFY(!isRectangleOutline({{0, 0}, {40, 0}, {40, 30}}));
        QVERIFY(isRectangleOutline({{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}}));
        QVERIFY(!isRectangleOutline({{0, 0}, {20, 15}, {40, 0}, {21, 30}, {20, 14}, {20, 16}, {19, 15}}));

        // Two 10 by 10 boxes 20 apart; the point (20, 5) lies 10 from the right edge of the first
        // and 10 from the left edge of the second.
        const QList<QRectF> boxes{QRectF(0, 0, 10, 10), QRectF(30, 0, 10, 10)};
        // With the tie the earlier box is returned.
        QCOMPARE(nearestBoxIndex(boxes, QPointF(20, 5), 50), 0);  // equal distance: earlier box
        // A distance equal to the limit does not count, so with limit 10 no box is found and -1
        // comes back.
        QCOMPARE(nearestBoxIndex(boxes, QPointF(20, 5), 10), -1); // exactly at the limit
        // (35, 5) lies inside the second box, so even a limit of 1 finds it.
        QCOMPARE(nearestBoxIndex(boxes, QPointF(35, 5), 1), 1);
    }

    // Whatever the rectangle and view box, the pixels stay inside the image.
    void mappedRectanglesStayInTheImage()
    {
        // A fixed seed makes the 2000 random cases the same on every run; view boxes and
        // rectangles reach well outside the 640 by 480 image, and the last argument is drawn from
        // 0 to 4 since bounded excludes its upper end.
        QRandomGenerator random(7);
        const auto between = [&](double low, double high) { return low + random.generateDouble() * (high - low); };
        const QSize size(640, 480);
        for (int i = 0; i < 2000; ++i) {
            const QRectF viewBox(between(-50.0, 50.0), between(-50.0, 50.0),
                                 between(0.5, 900.0), between(0.5, 900.0));
            const QRectF r(between(-400.0, 1200.0), between(-400.0, 1200.0),
                           between(0.0, 900.0), between(0.0, 900.0));
            const QRect mapped = mapBoxToImageRect(r, size, viewBox, random.bounded(0, 5));
            // The rule held for every case: the mapped rectangle is empty or lies wholly within
            // the image.
            QVERIFY(mapped.isEmpty() || QRect(QPoint(0, 0), size).contains(mapped));
        }
        // The unscaled case rounds halves away from zero.
        QCOMPARE(mapBoxToImageRect(QRectF(10.5, 20, 30, 40), QSize(100, 100), QRectF(0, 0, 100, 100), 0),
                 QRect(11, 20, 30, 40));
    }

    // Two equal peaks at 20 and 230 over 1000 pixels must give a threshold from 20 up to but not
    // including 230; when all 10 pixels share one value no split qualifies and 128 comes back.
    void otsuAndClamping()
    {
        qint64 histogram[256] = {};
        histogram[20] = 500;
        histogram[230] = 500;
        const int t = otsuThreshold(histogram, 1000);
        QVERIFY(t >= 20 && t < 230);
        qint64 flat[256] = {};
        flat[100] = 10;
        QCOMPARE(otsuThreshold(flat, 10), 128); // one value: no split qualifies
    }

    // Boxes 35 wide or 21 high are dropped, as is a lone 400 by 30 strip; a 100 by 80 box inside a
    // 100 by 100 one (8000 of 10000 square units) joins it, and a box nested in a larger one is
    // dropped.
    void mergesCandidateBoxes_data()
    {
        QTest::addColumn<QList<QRectF>>("candidates");
        QTest::addColumn<QList<QRectF>>("boxes");
        QTest::newRow("too narrow") << QList<QRectF>{QRectF(0, 0, 35, 100)} << QList<QRectF>{};
        QTest::newRow("too low") << QList<QRectF>{QRectF(0, 0, 100, 21)} << QList<QRectF>{};
        QTest::newRow("too flat alone") << QList<QRectF>{QRectF(0, 0, 400, 30)} << QList<QRectF>{};
        QTest::newRow("overlap 0.8 joins")
            << QList<QRectF>{QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 80)} << QList<QRectF>{QRectF(0, 0, 100, 100)};
        QTest::newRow("nested dropped")
            << QList<QRectF>{QRectF(0, 0, 200, 200), QRectF(10, 10, 100, 30)} << QList<QRectF>{QRectF(0, 0, 200, 200)};
        // A 30-high header with a gap of 10 above its body (30 to 40) merges into one 120 by 140
        // box, while a gap of 15 (30 to 45) keeps both, listed body first.
        QTest::newRow("header above body")
            << QList<QRectF>{QRectF(0, 0, 120, 30), QRectF(0, 40, 120, 100)} << QList<QRectF>{QRectF(0, 0, 120, 140)};
        QTest::newRow("gap of 15 keeps two")
            << QList<QRectF>{QRectF(0, 0, 120, 30), QRectF(0, 45, 120, 100)}
            << QList<QRectF>{QRectF(0, 45, 120, 100), QRectF(0, 0, 120, 30)};
        // Grid columns share the rule between them (the candidates, two
        // pixels beyond each paper region, overlap or meet); separate
        // outlines leave paper between them and stay apart.
        QTest::newRow("columns of one grid")
            << QList<QRectF>{QRectF(0, 0, 80, 100), QRectF(81, 0, 60, 100), QRectF(140, 0, 70, 100)}
            << QList<QRectF>{QRectF(0, 0, 210, 100)};
        // A 400-wide title cell 2 above two columns that meet merges with them into one 400 by 132
        // box.
        QTest::newRow("wide title cell over its grid")
            << QList<QRectF>{QRectF(0, 0, 400, 30), QRectF(0, 32, 200, 100), QRectF(201, 32, 199, 100)}
            << QList<QRectF>{QRectF(0, 0, 400, 132)};
        // Outlines 3 apart (100 to 103) stay two boxes, unlike the grid columns above that overlap
        // or meet.
        QTest::newRow("neighbours 3 apart stay apart")
            << QList<QRectF>{QRectF(0, 0, 100, 100), QRectF(103, 0, 100, 100)}
            << QList<QRectF>{QRectF(0, 0, 100, 100), QRectF(103, 0, 100, 100)};
        QTest::newRow("separate boxes stay")
            << QList<QRectF>{QRectF(0, 0, 100, 60), QRectF(200, 0, 100, 60)}
            << QList<QRectF>{QRectF(0, 0, 100, 60), QRectF(200, 0, 100, 60)};
    }
    // QTEST compares the lists element by element, so the order of the merged boxes is part of
    // what is expected.
    void mergesCandidateBoxes()
    {
        QFETCH(QList<QRectF>, candidates);
        QTEST(mergeCandidateBoxes(candidates), "boxes");
    }

    // Rows read without the space before their type, or with a type no
    // type word is near, in a table whose other rows give one; a type in
    // brackets settled as a last word is.
    void gluedTypesSplitInTypedTables()
    {
        // The first box has typed rows, so names read glued to their type are split and mended;
        // the second has none, so its names stay whole and every row gets type "undefined".
        QList<RecognizedEntity> entities(2);
        entities[0].box = QRectF(0, 0, 200, 280);
        entities[1].box = QRectF(300, 0, 200, 120);
        QList<RecognizedText> texts{
            {QRectF(5, 5, 60, 10), "orders"},
            {QRectF(5, 25, 90, 10), "id bigint"},
            {QRectF(5, 125, 90, 10), "customer_id uuid"},
            {QRectF(5, 45, 90, 10), "placed_ondate"},
            {QRectF(5, 65, 90, 10), "amountdecimal(12 2)"},
            {QRectF(5, 85, 90, 10), "is_bit"},          // a type after "_" is part of the name
            {QRectF(5, 105, 90, 10), "total numeric"},
            {QRectF(5, 145, 90, 10), "session_code higirrt"}, // a type misread, no part of the name
            {QRectF(5, 165, 90, 10), "code char(8)"},
            {QRectF(5, 185, 90, 10), "status [varchad16)]"},      // misread in brackets
            {QRectF(5, 205, 90, 10), "last_u pdate timestamp"},   // letters wide apart
            {QRectF(5, 225, 90, 10), "created timesta mp[29,6]"},  // in the type too
            {QRectF(5, 245, 90, 10), "cost nu numeric[5,2]"},      // a piece of the type read twice
            {QRectF(5, 265, 90, 10), "title [character varying]"}, // a type of two words
            {QRectF(305, 5, 60, 10), "notes"},
            {QRectF(305, 25, 90, 10), "update"},        // no typed rows: names stay whole
            {QRectF(305, 45, 90, 10), "context"},
            {QRectF(305, 65, 90, 10), "first name"},
            {QRectF(305, 85, 90, 10), "amou nt"},      // read whole in another table
        };
        // Fills the two entities in place from the texts that fall inside their boxes.
        buildEntitiesFromText(entities, texts);
        // Rows come in the order of their y, not of the list: "customer_id uuid" is given second
        // but sits at y 125, so it comes sixth after "total" at 105; "amou nt" is joined because
        // the name is read whole in the first table.
        QCOMPARE(rowsOf(entities[0]) + rowsOf(entities[1]), (QStringList{"id:bigint", "placed_on:date", "amount:decimal(12,2)", "is_bit:undefined",
                                   "total:numeric", "customer_id:uuid", "session_code:undefined", "code:char(8)", "status:varchar(16)", "last_update:timestamp", "created:timestamp[29,6]",
                                   "cost:numeric[5,2]", "title:character varying", "update:undefined",
                                   "context:undefined", "first name:undefined", "amount:undefined"}));
    }

    // Rows of a table that writes the type first: a comment ending in a
    // type word, a type misread past mending, a key marker.
    void typeColumnFirstOnEveryRow()
    {
        // The first text is the title; every later row writes the type before the name, and the
        // expected rows drop comments after the name, keep a type misread past mending ("loytea")
        // and drop key markers.
        const QStringList rows{"order_history",
                               "bigint order_id PK",
                               "smallint weight local time",
                               "loytea notes status of the row",
                               "bigint | track_id | FK",
                               "PK | timesta mp | updated_at", // letters of the type apart
                               "PKuuid | ld",                  // the marker run into the type
                               "| bigint | payment_jd"};
        QList<RecognizedEntity> entities(1);
        // 20 units per row plus 10 gives 170, enough for the eight texts at y 5 + 20 i.
        entities[0].box = QRectF(0, 0, 300, 20.0 * rows.size() + 10);
        QList<RecognizedText> texts;
        for (int i = 0; i < rows.size(); ++i)
            texts.append({QRectF(5, 5 + 20 * i, 200, 10), rows.at(i)});
        buildEntitiesFromText(entities, texts);
        QCOMPARE(rowsOf(entities.first()), (QStringList{"order_id:bigint", "weight:smallint", "notes:loytea", "track_id:bigint", "updated_at:timestamp",
                                   "id:uuid", "payment_id:bigint"}));
    }

    void textRunsBecomeTitlesAndRows()
    {
        // Three boxes, the third nested in the first, with the texts given out of order, including
        // one 3 units outside the first box, one far from every box and one of spaces only.
        QList<RecognizedEntity> entities(3);
        entities[0].box = QRectF(0, 0, 200, 120);
        entities[1].box = QRectF(300, 0, 200, 120);
        entities[2].box = QRectF(20, 40, 100, 60); // nested in the first
        QList<RecognizedText> texts{
            {QRectF(310, 30, 60, 10), "id"},
            {QRectF(310, 5, 60, 10), "Orders"},
            {QRectF(310, 50, 60, 10), "customer_id"},
            {QRectF(380, 51, 60, 10), "uuid"},  // same row, within 7
            {QRectF(10, 5, 60, 10), "Customer"},
            {QRectF(30, 50, 40, 10), "inner"},   // nested box wins
            {QRectF(203, 70, 10, 10), "near"},   // 3 outside the first box
            {QRectF(600, 300, 10, 10), "far"},
            {QRectF(310, 90, 60, 10), "   "},
        };
        buildEntitiesFromText(entities, texts);
        QStringList got;
        for (const RecognizedEntity& e : entities)
            got << e.title + (e.attributesSynthesized ? "*: " : ": ") + rowsOf(e).join(", ");
        // "near" joins the first box although it starts at x 203, "far" and the blank text join
        // none, and "uuid", 1 lower than "customer_id", joins its row; the untyped "id" row is
        // expected with type uuid as well.
        QCOMPARE(got.mid(0, 2), (QStringList{"Customer: near:undefined", "Orders: id:uuid, customer_id:uuid"}));
        // "inner" goes to the nested box, which gets made-up rows.
        QVERIFY2(got.value(2).startsWith("inner*:"), qPrintable(got.value(2))); // the nested box wins, keys made up
    }

    // A title misread from pixels is spelled as the key columns of other
    // tables spell it, where two of them agree and nothing else explains
    // the difference.
    void titlesMendedByKeyColumns_data()
    {
        // The columns belong to another table named "line"; a column beginning with '=' instead
        // adds a further table of that title.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("columns");  // of another table; "=name" a further table
        QTest::addColumn<QString>("expected");
        // Two agreeing columns mend "rate_itern" to "rate_item", a lone near column leaves
        // "booking" alone, and a title already named by a column stays.
        QTest::newRow("two columns agree") << "rate_itern" << QStringList{"rate_item_id", "rate_item_id"} << "rate_item";
        QTest::newRow("a lone column") << "booking" << QStringList{"hooking_id"} << "booking";
        QTest::newRow("the title is named") << "booking" << QStringList{"booking_id", "hooking_id", "hooking_id"}
                                            << "booking";
        QTest::newRow("plural table") << "users" << QStringList{"user_id", "user_id"} << "users";
        QTest::newRow("plural table misread") << "patlents" << QStringList{"patient_id", "patient_id"} << "patients";
        QTest::newRow("name of four letters") << "fllm" << QStringList{"film_id", "film_id"} << "film";
        QTest::newRow("plural table confirmed by one column")
            << "patients" << QStringList{"patient_id", "patlent_id", "patlent_id"} << "patients";
        QTest::newRow("shown in capitals") << "PRICE LIST" << QStringList{"price_list_id", "price_list_id"}
                                           << "PRICE LIST";
        // A table already titled "rate_item" stops the mending, and two equally near names
        // ("part", "pare") keep the title as read.
        QTest::newRow("another box has the name")
            << "rate_itern" << QStringList{"rate_item_id", "rate_item_id", "=rate_item"} << "rate_itern";
        QTest::newRow("two names as near") << "parl" << QStringList{"part_id", "part_id", "pare_id", "pare_id"} << "parl";
        // A single column is enough where the title's letters look split or confused, as in the
        // rows down to the end of this table.
        QTest::newRow("bold letters split, one column") << "sl1ipinei1ts" << QStringList{"shipment_id"} << "shipments";
        QTest::newRow("m split, singular") << "custoiner" << QStringList{"customer_id"} << "customer";
        QTest::newRow("split letters, no such column") << "warel1ouses" << QStringList{"customer_id"} << "warel1ouses";
        QTest::newRow("letters that do stand together") << "journal" << QStringList{"joumal_id"} << "journal";
        QTest::newRow("bold i read as l") << "booklng_flle" << QStringList{"booking_file_id"} << "booking_file";
        QTest::newRow("c read as o") << "dootor" << QStringList{"doctor_id"} << "doctor";
        QTest::newRow("underscore read with a dot") << "sesslon_.flle" << QStringList{"session_file_id"}
                                                    << "session_file";
        QTest::newRow("t read as 1 and f") << "even1_con1raCf" << QStringList{"event_contract_id"} << "event_contract";
        QTest::newRow("rr and rt read as n") << "canier_depanment" << QStringList{"carrier_department_id"}
                                              << "carrier_department";
        QTest::newRow("s read as 5, m as lh") << "cu5tolhers" << QStringList{"customer_id"} << "customers";
        QTest::newRow("t read as b, pp as nn") << "conbract_sunnlies" << QStringList{"contract_supply_id"}
                                                << "contract_supplies";
        QTest::newRow("b read as h, d as tl") << "hatch_letlger" << QStringList{"batch_ledger_id"} << "batch_ledger";
        QTest::newRow("no r taken for an i") << "region" << QStringList{"regioit_id"} << "region";
        QTest::newRow("column read with l for i") << "payment_artist" << QStringList{"payment_artlst_id"}
                                                  << "payment_artist";
    }
    // Entity 0 is the title under test, given an "id" row; entity 1, "line", collects the columns,
    // and each "=" column adds a table with an "id" row.
    void titlesMendedByKeyColumns()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, columns);
        QList<RecognizedEntity> entities{entity(title, {"id"}), entity("line")};
        // qAsConst keeps the loop from detaching the fetched list.
        for (const QString& column : qAsConst(columns)) {
            if (column.startsWith('='))
                entities.append(entity(column.mid(1), {"id"}));
            else
                entities[1].attributes.append({column, QStringLiteral("int")});
        }
        mendTitlesByKeyColumns(entities);
        QTEST(entities.first().title, "expected");
    }

    void rowTolerance_data()
    {
        // Two texts at the same x range apart by step vertically: at height 10 they share a row up
        // to 7.0 apart, at height 20 up to 11.0, and 0.01 more makes two rows.
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("rows");
        QTest::newRow("height 10, 7.0 apart") << 10.0 << 7.0 << 1;
        QTest::newRow("height 10, 7.01 apart") << 10.0 << 7.01 << 2;
        QTest::newRow("height 20, 11.0 apart") << 20.0 << 11.0 << 1;
        QTest::newRow("height 20, 11.01 apart") << 20.0 << 11.01 << 2;
    }
    void rowTolerance()
    {
        QFETCH(double, height);
        QFETCH(double, step);
        QList<RecognizedEntity> entities(1);
        entities[0].box = QRectF(0, 0, 400, 400);
        QList<RecognizedText> texts{{QRectF(10, 100, 40, height), "a"}, {QRectF(60, 100 + step, 40, height), "b"}};
        buildEntitiesFromText(entities, texts);
        QFETCH(int, rows);
        // One row gives the title "a b" and no attributes; two rows give the title "a" and "b" as
        // its one attribute.
        QCOMPARE(entities[0].title, rows == 1 ? QString("a b") : QString("a"));
        QCOMPARE(entities[0].attributes.size(), rows - 1);
    }

    // A name read in pieces beside a wide type cell is one name, not the
    // type: in a table that writes the type first, and in an enum's values.
    void namesReadApartBesideTypeCells_data()
    {
        // Each row has a type cell on the left and a name read in pieces on the right, and the
        // pieces are expected as one name of that type.
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("names");   // as read: letters apart
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("type first") << QStringList{"bigint", "numeric(12,2)", "varchar(80)"}
                                    << QStringList{"id", "a mou nt", "slug"}
                                    << QStringList{"id:bigint", "amount:numeric(12,2)", "slug:varchar(80)"};
        QTest::newRow("enum values") << QStringList{"enum", "enum", "enum"} << QStringList{"draft", "i n_p ro gress", "paid"}
                                     << QStringList{"draft:enum", "in_progress:enum", "paid:enum"};
    }
    void namesReadApartBesideTypeCells()
    {
        QFETCH(QStringList, types);
        QFETCH(QStringList, names);
        QList<RecognizedEntity> entities(1);
        entities[0].box = QRectF(0, 0, 400, 200);
        QList<RecognizedText> texts{{QRectF(150, 10, 60, 14), "order"}};
        // Row r sits at y 40 + 24 r, its type cell at x 10, and the pieces from x 220, 7 units a
        // letter with 5 between; "a mou nt" puts "a" at 220, "mou" at 232 and "nt" at 258.
        for (int r = 0; r < names.size(); ++r) {
            const double y = 40 + 24 * r;
            texts.append({QRectF(10, y, 90, 14), types.at(r)});
            double x = 220;
            for (const QString& piece : names.at(r).split(QLatin1Char(' '))) {
                texts.append({QRectF(x, y, 7 * piece.size(), 14), piece});
                x += 7 * piece.size() + 5;
            }
        }
        buildEntitiesFromText(entities, texts);
        QStringList read;
        for (const RecognizedAttribute& a : entities[0].attributes)
            read.append(a.name + QLatin1Char(':') + a.type);
        QTEST(read, "expected");
    }

    // completeRecognizedEntities keeps a read title and its rows; an empty title becomes "table_"
    // with the 1-based position and a made-up key such as "table_2_id:uuid", a noise title such as
    // "llll" is replaced the same way, and "Tag" without rows gets "Tag_id".
    void titlesAndSynthesisedKeys()
    {
        QList<RecognizedEntity> entities{entity("Order", {"id"}), entity(""), entity("llll"), entity("Tag")};
        completeRecognizedEntities(entities);
        QCOMPARE(entities[0].title, QString("Order"));
        QVERIFY(!entities[0].attributesSynthesized);
        QCOMPARE(entities[1].title, QString("table_2"));
        QCOMPARE(entities[1].attributes.size(), 1);
        QCOMPARE(entities[1].attributes[0].name + ':' + entities[1].attributes[0].type, QString("table_2_id:uuid"));
        QVERIFY(entities[1].attributesSynthesized);
        QCOMPARE(entities[2].title, QString("table_3"));
        QCOMPARE(entities[3].attributes[0].name, QString("Tag_id"));
    }

    // The "from" column is the entity expected at the link's start after orienting: a bar beside
    // an end puts that end's entity first, an arrowhead beside an end puts the other entity first.
    void orientation_data()
    {
        QTest::addColumn<QList<QRectF>>("arrows");
        QTest::addColumn<QList<QRectF>>("bars");
        QTest::addColumn<int>("from");
        // One link from entity 0 (line start (100, 0)) to entity 1 (end (200, 0)).
        QTest::newRow("arrowhead 27 from the start") << QList<QRectF>{around({100, 27})} << QList<QRectF>{} << 1;
        // Ignored, yet any arrowhead in the drawing reverses an undecided link.
        QTest::newRow("arrowhead 28 away is ignored") << QList<QRectF>{around({100, 28})} << QList<QRectF>{} << 1;
        QTest::newRow("arrowhead at the end") << QList<QRectF>{around({195, 0})} << QList<QRectF>{} << 0;
        // (101, 0) lies 1 from the start and (190, 0) 10 from the end, so the start's arrowhead
        // decides and entity 1 comes first.
        QTest::newRow("closer arrowhead wins")
            << QList<QRectF>{around({190, 0}), around({101, 0})} << QList<QRectF>{} << 1;
        QTest::newRow("bar marks the One end") << QList<QRectF>{} << QList<QRectF>{around({198, 0}, 2)} << 1;
        QTest::newRow("bar marks the start") << QList<QRectF>{} << QList<QRectF>{around({100, 20}, 2)} << 0;
        // The arrowhead 32 from the start is too far to count, the bar next to it is ignored, and
        // the link is reversed because the drawing has an arrowhead.
        QTest::newRow("bar near an arrowhead is ignored")
            << QList<QRectF>{around({100, 32})} << QList<QRectF>{around({100, 20}, 2)} << 1;
    }
    // After orienting, from and to are the two entities, and the line is expected to begin at the
    // from entity's end.
    void orientation()
    {
        RecognizedDiagram diagram;
        diagram.entities = {entity("Alpha", {"x"}), entity("Beta", {"y"})};
        diagram.links = {lineLink(0, 1, QLineF(100, 0, 200, 0))};
        QFETCH(QList<QRectF>, arrows);
        QFETCH(QList<QRectF>, bars);
        diagram.arrowMarkers = arrows;
        diagram.barMarkers = bars;
        orientRecognizedLinks(diagram);
        QFETCH(int, from);
        QCOMPARE(diagram.links[0].from, from);
        QCOMPARE(diagram.links[0].to, 1 - from);
        QCOMPARE(diagram.links[0].line.p1(), from == 0 ? QPointF(100, 0) : QPointF(200, 0));
    }

    // Without a line the names decide: Orders holds customer_id, so Customers becomes the start,
    // the One end.
    void orientationByNames()
    {
        RecognizedDiagram diagram;
        diagram.entities = {entity("Orders", {"id", "customer_id"}), entity("Customers", {"id"})};
        diagram.links = {RecognizedLink{0, 1, QLineF(), false}};
        orientRecognizedLinks(diagram);
        QCOMPARE(diagram.links[0].from, 1); // orders refer to customers: customers are the One end
        // Equal scores keep the direction without arrowheads, reverse with one.
        diagram.entities = {entity("Alpha", {"x"}), entity("Beta", {"y"})};
        diagram.links = {RecognizedLink{0, 1, QLineF(), false}};
        orientRecognizedLinks(diagram);
        QCOMPARE(diagram.links[0].from, 0);
        // The same link, already at from 0, is oriented again with one arrowhead far from it,
        // which reverses the tie.
        diagram.arrowMarkers = {QRectF(900, 900, 8, 8)};
        orientRecognizedLinks(diagram);
        QCOMPARE(diagram.links[0].from, 1);
    }

    // Both boxes are width wide, so their median width is width; the scale column is the factor
    // the layout is expected to apply for it: 2.0 at 90, 2.8 at 40, 0.35 at 1000.
    void erJsonLayoutAndLinks_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::newRow("median 90") << 90.0 << 2.0;
        QTest::newRow("median 40") << 40.0 << 2.8;
        QTest::newRow("median 1000") << 1000.0 << 0.35;
    }
    // A at (100, 50) and B at (100 + 2 width, 80) are expected at (40, 40) and (2 width scale +
    // 40, 30 scale + 40); at width 90 B lands at (400, 100).
    void erJsonLayoutAndLinks()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        RecognizedDiagram diagram;
        diagram.entities = {entity("A", {"code", "b_id"}), entity("B")};
        diagram.entities[0].box = QRectF(100, 50, width, 60);
        diagram.entities[1].box = QRectF(100 + 2 * width, 80, width, 60);
        // The second link points at entity 5, which does not exist, so it is counted in
        // "_linkCount" but left out of "_links", and "edges" stays empty.
        diagram.links = {RecognizedLink{1, 0, {}, false}, RecognizedLink{0, 5, {}, false}};
        const QJsonObject json = buildErJson(diagram);
        QCOMPARE(json["edges"].toArray().size(), 0);
        QCOMPARE(json["_linkCount"].toInt(), 2);
        const QJsonArray links = json["_links"].toArray();
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0].toObject()["one"].toString(), QString("B"));
        QCOMPARE(links[0].toObject()["many"].toString(), QString("A"));
        const QJsonArray entities = json["entities"].toArray();
        QCOMPARE(entities.size(), 2);
        const QJsonObject a = entities[0].toObject(), b = entities[1].toObject();
        QCOMPARE(a["x"].toDouble(), 40.0);
        QCOMPARE(a["y"].toDouble(), 40.0);
        QCOMPARE(b["x"].toDouble(), 2 * width * scale + 40);
        QCOMPARE(b["y"].toDouble(), 30 * scale + 40);
        // Each id is 36 characters long and the two differ; the first row and the id-named "b_id"
        // are primary keys, and "b_id" is not marked as a foreign key.
        QCOMPARE(a["id"].toString().size(), 36);
        QVERIFY(a["id"] != b["id"]);
        const QJsonArray attributes = a["attributes"].toArray();
        QVERIFY(attributes[0].toObject()["isPrimaryKey"].toBool());  // the first row
        QVERIFY(attributes[1].toObject()["isPrimaryKey"].toBool());  // an id name
        QVERIFY(!attributes[1].toObject()["isForeignKey"].toBool());
    }
};

// Supplies main() for the test class; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QUILLMAP_TEST_MAIN(TestRecognitionRules)
#include "tst_recognitionrules.moc"
