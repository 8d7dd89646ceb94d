#include "interchange/drawiocells.h"

#include "interchange/drawioancestry.h"
#include "interchange/drawiocellrows.h"
#include "interchange/drawiocolumns.h"
#include "interchange/drawioconnectors.h"
#include "interchange/readerlimits.h"
#include "model/diagramjson.h"
#include "model/jsonfields.h"

#include <QJsonArray>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

bool isDrawioLayer(const QString& id, const DrawioCellIndex& index)
{
    if (id == QLatin1String("0") || id == QLatin1String("1"))
        return true;
    const DrawioCell* cell = index.find(id);
    return cell && !cell->vertex && !cell->edge;
}

void addDrawioTableCandidate(QStringList& candidates, QSet<QString>& candidateSet, const DrawioCellIndex& index,
                             const QString& id)
{
    if (id.isEmpty() || candidateSet.contains(id) || !index.find(id) || isDrawioLayer(id, index))
        return;
    candidates.append(id);
    candidateSet.insert(id);
}

void addDrawioStyleKeys(DrawioAttribute& attribute, const DrawioCell& cell)
{
    bool ok = false;
    const int fontStyle = drawioStyleValue(cell.style, QStringLiteral("fontStyle")).toInt(&ok);
    if (ok) {
        attribute.primaryKey |= (fontStyle & 4) != 0;
        attribute.foreignKey |= (fontStyle & 2) != 0;
    }
    attribute.primaryKey |= cell.primaryKey;
    attribute.foreignKey |= cell.foreignKey;
    attribute.unique |= cell.unique;
}

namespace {

// The row itself, or the first of its cells, whose text holds the name.
const DrawioCell* nameCellOf(const DrawioCell& row, const DrawioCellIndex* index, const QString& name)
{
    const auto holds = [&](const DrawioCell& cell) {
        const QString text = drawioCellPlainText(cell);
        const qsizetype at = text.indexOf(name);
        return at >= 0 && (at == 0 || !text.at(at - 1).isLetterOrNumber())
               && (at + name.size() == text.size() || !text.at(at + name.size()).isLetterOrNumber());
    };
    if (holds(row) || !index)
        return &row;
    QList<int> cells = index->children.value(row.id);
    std::stable_sort(cells.begin(), cells.end(),
                     [&](int a, int b) { return index->cells.at(a).x < index->cells.at(b).x; });
    for (const int k : cells) {
        if (index->cells.at(k).id != row.id && holds(index->cells.at(k)))
            return &index->cells.at(k);
    }
    return &row;
}

} // namespace

void addDrawioRowAttribute(DrawioEntity& entity, const QString& text, const DrawioCell& cell, double order,
                           const DrawioCellIndex* index)
{
    const bool header = !entity.ownExport && text.compare(entity.title, Qt::CaseInsensitive) == 0;
    if (text.isEmpty() || header)
        return;
    DrawioAttribute attribute = parseRowText(text, order);
    addDrawioStyleKeys(attribute, cell);
    if (!entity.ownExport)
        addDrawioNameEmphasis(attribute, *nameCellOf(cell, index, attribute.name));
    if (!attribute.name.isEmpty()
        && (entity.ownExport || attribute.name.compare(entity.title, Qt::CaseInsensitive) != 0))
        entity.attributes.append(attribute);
}

namespace {

// What the candidate passes ask of a cell, worked out once per cell.
struct CellShape
{
    bool rowCell = false;  // a table row (isDrawioRowCell)
    bool excluded = false; // row shape, partial rectangle, relationship or edge label
    bool table = false;    // table shape, or marked as a table by our own writer
    bool view = false;     // marked as an entity view by our own writer
    bool own = false;      // written by our own writer (it marks every table with its kind)
    bool figure = false;   // an ellipse or a diamond: an attribute or relationship of its own
    bool boxedLabel = false; // a label laid out as a table: rules between its parts, or an HTML table
    bool freeText = false;   // a text without a box
};

std::vector<CellShape> shapesOf(const DrawioCellIndex& index)
{
    std::vector<CellShape> shapes;
    shapes.reserve(size_t(index.cells.size()));
    // The cells of a page share a few styles (every row of every table
    // alike), so each distinct style is read once.
    struct StyleShape
    {
        CellShape shape;
        bool partialRectangle = false;
    };
    QHash<QString, StyleShape> byStyle;
    for (const DrawioCell& cell : index.cells) {
        CellShape shape;
        if (!cell.edge) { // connectors are never tables or rows
            auto known = byStyle.constFind(cell.style);
            if (known == byStyle.constEnd()) {
                StyleShape fresh;
                const DrawioShapeFlags flags = drawioShapeFlags(cell.style);
                fresh.shape.rowCell = flags.row;
                fresh.partialRectangle = flags.partialRectangle;
                fresh.shape.excluded = flags.row || flags.partialRectangle || flags.relationship || flags.edgeLabel;
                const QString kind = drawioStyleValue(cell.style, QStringLiteral("quillKind"));
                fresh.shape.table =
                    flags.table || kind.startsWith(QLatin1String("entity")) || kind == QLatin1String("table");
                fresh.shape.view = kind == QLatin1String("entity-view");
                fresh.shape.own = !kind.isEmpty();
                fresh.shape.figure = flags.ellipse || flags.diamond;
                fresh.shape.freeText = flags.edgeLabel;
                known = byStyle.insert(cell.style, fresh);
            }
            shape = known->shape;
            shape.rowCell = shape.rowCell || (known->partialRectangle && index.hasChildren(cell.id));
            shape.boxedLabel = cell.value.contains(QLatin1String("<hr"), Qt::CaseInsensitive)
                               || cell.value.contains(QLatin1String("<table"), Qt::CaseInsensitive);
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// A row left on the page (its parent a layer) that lies on a table was
// dragged out of it by accident, and a text without a box laid on a table
// is one of its lines: each is given to the topmost table holding its
// centre, with its geometry made relative to that table. Those lying on no
// table stay where they are and are left out. A box stacked under a table
// (stackedUnder: box -> table, indexes into cells) becomes its row.
QList<DrawioCell> adoptLooseCells(const QList<DrawioCell>& cells, const DrawioCellIndex& index,
                                  const std::vector<CellShape>& shapes, const QStringList& candidates,
                                  const QSet<QString>& candidateSet, const QHash<int, int>& stackedUnder)
{
    QList<DrawioCell> page;
    for (auto it = stackedUnder.constBegin(); it != stackedUnder.constEnd(); ++it) {
        if (page.isEmpty())
            page = cells;
        const DrawioCell& table = cells.at(it.value());
        DrawioCell& box = page[it.key()];
        box.parent = table.id;
        box.x -= table.x;
        box.y -= table.y;
    }
    DrawioAncestry ancestry(index, candidateSet);
    std::vector<QRectF> tableRects; // of the candidates, worked out at the first loose row
    for (int i = 0; i < cells.size(); ++i) {
        const DrawioCell& row = cells.at(i);
        const CellShape& shape = shapes[size_t(i)];
        const bool text = shape.freeText && row.vertex && !drawioCellPlainText(row).isEmpty();
        if (row.edge || (!shape.rowCell && !text) || !isDrawioLayer(row.parent, index))
            continue;
        if (tableRects.empty()) {
            for (const QString& id : candidates) {
                const int table = index.byId.value(id);
                tableRects.emplace_back(ancestry.position(table),
                                        QSizeF(cells.at(table).width, cells.at(table).height));
            }
        }
        const QPointF centre = ancestry.position(i) + QPointF(row.width / 2, row.height / 2);
        for (qsizetype t = candidates.size() - 1; t >= 0; --t) {
            const QRectF& rect = tableRects[size_t(t)];
            if (!rect.contains(centre))
                continue;
            if (page.isEmpty())
                page = cells;
            DrawioCell& adopted = page[i];
            adopted.parent = candidates.at(t);
            adopted.x -= rect.x();
            adopted.y -= rect.y();
            break;
        }
    }
    return page;
}

// Children drawn as separate texts: those at about the same height (the
// same 8-unit band) make one line.
void addLooseChildren(DrawioEntity& entity, const QList<int>& loose, const DrawioCellIndex& index,
                      DrawioAncestry& ancestry, const QSet<QString>& tables)
{
    struct Line
    {
        QStringList texts;
        double y = 0;
        int first = -1;
    };
    // A child holding several lines of its own ("id int<br>name text")
    // gives one row per line, in its place.
    std::map<std::pair<double, int>, Line> lines;
    for (const int k : loose) {
        const DrawioCell& child = index.cells.at(k);
        const double y = ancestry.position(k).y();
        const QStringList ownLines = index.hasChildren(child.id)
                                         ? QStringList()
                                         : htmlToPlainText(child.value).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (ownLines.size() > 1) {
            for (int n = 0; n < ownLines.size(); ++n) {
                Line& line = lines[{std::round(y / 8.0), n + 1}];
                line.texts.append(ownLines.at(n).simplified());
                line.y = y + n;
                line.first = k;
            }
            continue;
        }
        const QString text = drawioRowText(child, index, &tables);
        if (text.isEmpty())
            continue;
        Line& line = lines[{std::round(y / 8.0), 0}];
        line.texts.append(text);
        line.y = y;
        if (line.first < 0)
            line.first = k;
    }
    for (const auto& [key, line] : lines) {
        Q_UNUSED(key);
        addDrawioRowAttribute(entity, line.texts.join(QLatin1Char(' ')), index.cells.at(line.first), line.y, &index);
    }
}

// A plain box: the label's first line is the title, each further line an
// attribute.
void addLabelLines(DrawioEntity& entity, const QString& label)
{
    QList<DrawioStyledText> labelLines = drawioStyledLines(label);
    labelLines.removeIf([](const DrawioStyledText& line) { return line.text.trimmed().isEmpty(); });
    // A class's stereotype on a line of its own stands above its title.
    const auto stereotypeOnly = [](const QString& line) {
        const qsizetype length = drawioStereotypeLength(line);
        return length > 0 && line.mid(length).trimmed().isEmpty();
    };
    while (!entity.ownExport && labelLines.size() > 1 && stereotypeOnly(labelLines.first().text))
        labelLines.removeFirst();
    for (int line = 1; line < labelLines.size(); ++line) {
        DrawioAttribute attribute = parseRowText(labelLines.at(line).text, line);
        if (attribute.name.isEmpty())
            continue;
        const int emphasis = entity.ownExport ? 0 : drawioWordEmphasis(labelLines.at(line), attribute.name);
        if (emphasis > 0) {
            attribute.primaryKey |= (emphasis & 4) != 0;
            attribute.foreignKey |= (emphasis & 2) != 0;
            attribute.bold = (emphasis & 1) != 0;
        }
        entity.attributes.append(attribute);
    }
}

// Leaves out the topmost of cells (indexes into the page) when its texts,
// its own and its cells', are the headings of the table's columns.
void dropHeadingRow(QList<int>& cells, const DrawioCellIndex& index)
{
    if (cells.isEmpty())
        return;
    const auto top = std::min_element(cells.begin(), cells.end(),
                                      [&](int a, int b) { return index.cells.at(a).y < index.cells.at(b).y; });
    const DrawioCell& row = index.cells.at(*top);
    QStringList texts{drawioCellPlainText(row)};
    for (const int k : index.children.value(row.id)) {
        if (index.cells.at(k).id != row.id)
            texts.append(drawioCellPlainText(index.cells.at(k)));
    }
    if (isDrawioHeadingRow(texts))
        cells.erase(top);
}

DrawioEntity buildEntity(int tableIndex, const std::vector<CellShape>& shapes, const DrawioCellIndex& index,
                         DrawioAncestry& ancestry, const QSet<QString>& tables, const QList<int>& ellipses)
{
    const DrawioCell& tableCell = index.cells.at(tableIndex);
    const CellShape& shape = shapes[size_t(tableIndex)];
    DrawioEntity entity;
    entity.sourceId = tableCell.id;
    entity.isView = shape.view;
    entity.ownExport = shape.own;
    entity.title = entity.ownExport ? drawioLabelText(tableCell.value) : drawioTitleText(tableCell.value);
    const QPointF position = ancestry.position(tableIndex);
    entity.x = position.x();
    entity.y = position.y();
    entity.width = tableCell.width;
    entity.height = tableCell.height;

    QList<int> rows;
    QList<int> loose;
    for (const int k : index.children.value(tableCell.id)) {
        const DrawioCell& child = index.cells.at(k);
        if (child.id == tableCell.id)
            continue;
        if (shapes[size_t(k)].rowCell)
            rows.append(k);
        else if (!tables.contains(child.id)) // a table placed inside is one of its own
            loose.append(k);
    }

    // A box without a label of its own is titled by its topmost text.
    if (entity.title.isEmpty() && rows.isEmpty() && !loose.isEmpty()) {
        const auto top = std::min_element(loose.begin(), loose.end(),
                                          [&](int a, int b) { return index.cells.at(a).y < index.cells.at(b).y; });
        entity.title = drawioLabelText(index.cells.at(*top).value);
        loose.erase(top);
    }
    // A top row naming the columns ("Name | Type") is no column itself;
    // in the application's own export every row is a column.
    if (!entity.ownExport) {
        dropHeadingRow(rows, index);
        if (rows.isEmpty())
            dropHeadingRow(loose, index);
    }

    if (!rows.isEmpty()) {
        for (const int k : addDrawioCellRows(entity, rows, index)) {
            const DrawioCell& row = index.cells.at(k);
            addDrawioRowAttribute(entity, drawioRowText(row, index, &tables), row, row.y, &index);
        }
        if (entity.attributes.size() > kMaxImportRowsPerEntity)
            return entity;
    } else {
        addLooseChildren(entity, loose, index, ancestry, tables);
    }

    // Attributes drawn as ellipses linked to the table.
    double after = 1e12; // after every row of the table's own
    for (const int k : ellipses)
        addDrawioRowAttribute(entity, drawioCellPlainText(index.cells.at(k)), index.cells.at(k), ++after);

    if (entity.attributes.isEmpty())
        addLabelLines(entity, tableCell.value);

    std::stable_sort(entity.attributes.begin(), entity.attributes.end(),
                     [](const DrawioAttribute& a, const DrawioAttribute& b) { return a.order < b.order; });
    if (entity.title.isEmpty())
        entity.title = QStringLiteral("Entity");
    return entity;
}

bool isErArrow(const QString& arrow)
{
    return arrow.trimmed().startsWith(QLatin1String("ER"), Qt::CaseInsensitive);
}

} // namespace

qsizetype numberRepeatedDrawioNames(QList<DrawioAttribute>& attributes, QStringList& repeated)
{
    // Most tables have a few rows with names of their own: comparing them
    // pairwise spares building sets of lower-cased names.
    constexpr qsizetype pairwiseLimit = 32;
    if (attributes.size() <= pairwiseLimit) {
        bool repeats = false;
        for (qsizetype a = 0; a < attributes.size() && !repeats; ++a) {
            for (qsizetype b = a + 1; b < attributes.size() && !repeats; ++b)
                repeats = attributes.at(a).name.compare(attributes.at(b).name, Qt::CaseInsensitive) == 0;
        }
        if (!repeats)
            return 0;
    }
    QSet<QString> taken;
    taken.reserve(attributes.size());
    for (const DrawioAttribute& attribute : std::as_const(attributes))
        taken.insert(attribute.name.toLower());
    if (taken.size() == attributes.size())
        return 0;
    QSet<QString> seen;
    QSet<QString> repeatedKeys;
    QHash<QString, qint64> nextNumber; // per name: the number to try first
    qsizetype renamed = 0;
    for (DrawioAttribute& attribute : attributes) {
        const QString key = attribute.name.toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            continue;
        }
        qint64& number = nextNumber[key];
        number = std::max<qint64>(number, 2);
        QString candidate;
        for (;; ++number) {
            candidate = attribute.name + QLatin1Char('_') + QString::number(number);
            if (!taken.contains(candidate.toLower()))
                break;
        }
        ++number;
        taken.insert(candidate.toLower());
        if (!repeatedKeys.contains(key)) {
            repeatedKeys.insert(key);
            repeated.append(attribute.name);
        }
        attribute.name = candidate;
        ++renamed;
    }
    return renamed;
}

namespace {

// The cells that become tables, in page order.
struct Candidates
{
    QStringList ids;
    QSet<QString> set;
};

// Table shapes (and tables this program wrote), then the cells that hold
// rows, even without a table style.
Candidates findTables(const QList<DrawioCell>& cells, const DrawioCellIndex& index,
                      const std::vector<CellShape>& shapes)
{
    Candidates found;
    for (int i = 0; i < cells.size(); ++i) {
        const DrawioCell& cell = cells.at(i);
        const CellShape& shape = shapes[size_t(i)];
        if (!cell.vertex || cell.edge || shape.excluded)
            continue;
        // A box on the page whose label is laid out as a table (a class
        // or an entity drawn in one cell) is one beside drawn tables too.
        if (shape.table || (shape.boxedLabel && !shape.figure && isDrawioLayer(cell.parent, index)))
            addDrawioTableCandidate(found.ids, found.set, index, cell.id);
    }
    for (int i = 0; i < cells.size(); ++i) {
        const DrawioCell& cell = cells.at(i);
        if (!cell.edge && shapes[size_t(i)].rowCell)
            addDrawioTableCandidate(found.ids, found.set, index, cell.parent);
    }
    if (found.ids.isEmpty())
        return found;
    // Beside tables drawn as such, a plain box that a connector with ER
    // ends joins is one as well.
    const qsizetype drawn = found.ids.size();
    for (const DrawioCell& connector : cells) {
        if (!connector.edge || (!isErArrow(drawioStyleValue(connector.style, QStringLiteral("startArrow")))
                                && !isErArrow(drawioStyleValue(connector.style, QStringLiteral("endArrow")))))
            continue;
        for (const QString* end : {&connector.source, &connector.target}) {
            const auto at = index.byId.constFind(*end);
            if (at == index.byId.constEnd())
                continue;
            const DrawioCell& box = index.cells.at(at.value());
            const CellShape& shape = shapes[size_t(at.value())];
            if (box.vertex && !shape.excluded && !shape.figure && !shape.rowCell && isDrawioLayer(box.parent, index)
                && !drawioCellPlainText(box).isEmpty())
                addDrawioTableCandidate(found.ids, found.set, index, box.id);
        }
    }
    // Such boxes take their place in page order among the tables.
    if (found.ids.size() > drawn) {
        std::stable_sort(found.ids.begin(), found.ids.end(), [&](const QString& a, const QString& b) {
            return index.byId.value(a) < index.byId.value(b);
        });
    }
    return found;
}

// A page without tables: every shape on the page itself is taken for one,
// its label's lines for its title and rows.
// Boxes of the same width stacked edge to edge, as a table drawn from
// plain rectangles is, make one table: the top box, with the boxes under
// it as its rows (stackedUnder: box -> top box, indexes into the page).
void takeShapesForTables(Candidates& found, const QList<DrawioCell>& page, const DrawioCellIndex& index,
                         const std::vector<CellShape>& shapes, QHash<int, int>& stackedUnder)
{
    QList<int> boxes;
    for (int i = 0; i < page.size(); ++i) {
        const DrawioCell& cell = page.at(i);
        const CellShape& shape = shapes[size_t(i)];
        if (cell.vertex && !cell.edge && !shape.excluded && !shape.figure && isDrawioLayer(cell.parent, index))
            boxes.append(i);
    }
    constexpr double snap = 2; // the editor's grid puts stacked boxes exactly edge to edge
    QHash<int, int> below; // box -> the box right under it
    QSet<int> covered;     // boxes with a box right above them
    for (const int upper : std::as_const(boxes)) {
        const DrawioCell& a = page.at(upper);
        for (const int lower : std::as_const(boxes)) {
            const DrawioCell& b = page.at(lower);
            if (lower != upper && !covered.contains(lower) && std::abs(a.x - b.x) <= snap
                && std::abs(a.width - b.width) <= snap && std::abs(a.y + a.height - b.y) <= snap) {
                below.insert(upper, lower);
                covered.insert(lower);
                break;
            }
        }
    }
    for (const int box : std::as_const(boxes)) {
        if (covered.contains(box))
            continue;
        addDrawioTableCandidate(found.ids, found.set, index, page.at(box).id);
        QSet<int> seen{box};
        for (int next = below.value(box, -1); next >= 0 && !seen.contains(next); next = below.value(next, -1)) {
            seen.insert(next);
            stackedUnder.insert(next, box);
        }
    }
}

// The sentence of a page beyond a reader's limits; the result to return.
QJsonObject tooLarge(QString* error, qsizetype count, const char* what, qsizetype limit)
{
    if (error)
        *error = tooLargeSentence(count, what, limit);
    return QJsonObject();
}

// The tables of a page with their fresh ids and the area they will take on
// the canvas.
struct PageTables
{
    QList<DrawioEntity> entities;
    QHash<QString, QString> idOfCandidate; // table cell id -> entity id
    QRectF area;
};

// Key markers left in a type however the row was drawn ("int FK" in a cell
// of its own, "id:FK1" glued to the name) are keys, as a name cell reads
// them: kept in the type, they would be read as keys once the row is
// written back as "name : type". In tables drawn by others, the
// constraints after a type leave it and bold rows may be the key. Then
// repeated names are numbered.
void settleAttributes(DrawioEntity& entity, DrawioPageNotes* notes)
{
    for (DrawioAttribute& attribute : entity.attributes) {
        if (!attribute.type.isEmpty())
            attribute.type = dropDrawioKeyMarkers(attribute.type, attribute).join(QLatin1Char(' '));
        if (!entity.ownExport)
            settleDrawioColumnType(attribute);
    }
    if (!entity.ownExport)
        applyDrawioBoldKeys(entity.attributes);
    QStringList repeated;
    const qsizetype renamed = numberRepeatedDrawioNames(entity.attributes, repeated);
    if (notes && renamed > 0) {
        notes->numberedColumns += renamed;
        notes->repeatedNames.append({entity.title, repeated});
    }
}

// The box as the canvas will draw it may be larger than the page drew it:
// its title and rows are measured there.
QRectF canvasBox(const DrawioEntity& entity)
{
    double width = std::max({entity.width, 200.0, 8.0 * entity.title.size() + 40});
    for (const DrawioAttribute& attribute : entity.attributes)
        width = std::max(width, (attribute.name.size() + attribute.type.size()) * 7.5 + 88);
    const double height = std::max(entity.height, (std::max<qsizetype>(entity.attributes.size(), 1) + 1) * 30.0);
    return QRectF(entity.x, entity.y, width, height);
}

// Builds every candidate's table into tables; the sentence of the limit
// passed in error, and false, when the page holds more than a reader keeps.
bool buildTables(PageTables& tables, const Candidates& candidates, const DrawioCellIndex& index,
                 const std::vector<CellShape>& shapes, DrawioAncestry& ancestry,
                 const DrawioShapeNotation& notation, DrawioPageNotes* notes, QString* error)
{
    if (candidates.ids.size() > kMaxImportEntities) {
        tooLarge(error, candidates.ids.size(), "entities", kMaxImportEntities);
        return false;
    }
    tables.entities.reserve(candidates.ids.size());
    qsizetype rows = 0;
    for (const QString& candidate : candidates.ids) {
        tables.entities.append(buildEntity(index.byId.value(candidate), shapes, index, ancestry, candidates.set,
                                           notation.attributes.value(candidate)));
        tables.idOfCandidate.insert(candidate, generateItemId());
        DrawioEntity& entity = tables.entities.last();
        settleAttributes(entity, notes);
        if (entity.attributes.size() > kMaxImportRowsPerEntity) {
            tooLarge(error, entity.attributes.size(), "rows in one entity", kMaxImportRowsPerEntity);
            return false;
        }
        rows += entity.attributes.size();
        if (rows > kMaxImportRows) {
            tooLarge(error, rows, "rows", kMaxImportRows);
            return false;
        }
        tables.area = tables.area.united(canvasBox(entity));
    }
    return true;
}

QJsonArray entityObjects(const PageTables& tables)
{
    // Filling in a copy of a complete object is about twice as fast as
    // building each object key by key.
    static const QJsonObject attributeTemplate{
        {QStringLiteral("name"), QString()},      {QStringLiteral("type"), QString()},
        {DiagramKeys::primaryKeyKey, false}, {DiagramKeys::uniqueKeyKey, false},
        {DiagramKeys::foreignKeyKey, false},
    };
    QJsonArray entityArray;
    for (const DrawioEntity& entity : tables.entities) {
        QJsonObject object;
        object.insert(DiagramKeys::idKey, tables.idOfCandidate.value(entity.sourceId));
        object.insert(DiagramKeys::titleKey, entity.title);
        object.insert(QStringLiteral("x"), entity.x);
        object.insert(QStringLiteral("y"), entity.y);
        if (entity.isView)
            object.insert(DiagramKeys::kindKey, QStringLiteral("entity-view"));
        QJsonArray attributes;
        for (const DrawioAttribute& attribute : entity.attributes) {
            QJsonObject row = attributeTemplate;
            row[QLatin1String("name")] = attribute.name;
            row[QLatin1String("type")] = attribute.type;
            row[DiagramKeys::primaryKeyKey] = attribute.primaryKey;
            row[DiagramKeys::uniqueKeyKey] = attribute.unique;
            row[DiagramKeys::foreignKeyKey] = attribute.foreignKey;
            attributes.append(row);
        }
        object.insert(DiagramKeys::attributesKey, attributes);
        entityArray.append(object);
    }
    return entityArray;
}

// The table whose box holds a point, the topmost of them; a point a few
// units outside the box, where a line drawn to its edge may stop, counts.
// Empty for none.
QString tableAt(const QPointF& point, const PageTables& tables)
{
    constexpr double reach = 6;
    for (auto entity = tables.entities.crbegin(); entity != tables.entities.crend(); ++entity) {
        const QRectF box(entity->x, entity->y, entity->width, entity->height);
        if (box.adjusted(-reach, -reach, reach, reach).contains(point))
            return entity->sourceId;
    }
    return QString();
}

// The connectors between tables as relationships; those that join no two
// tables are counted in leftOut. False, with the sentence of the limit in
// error, past the most relationships a reader keeps.
bool relationshipObjects(QJsonArray& edgeArray, qsizetype& leftOut, const QList<DrawioCell>& page,
                         const DrawioCellIndex& index, DrawioAncestry& ancestry, const PageTables& tables,
                         const DrawioShapeNotation& notation, QString* error)
{
    const auto add = [&](const QString& from, const QString& to, const DrawioConnectorEnds& ends) {
        if (edgeArray.size() >= kMaxImportEdges) {
            tooLarge(error, edgeArray.size() + 1, "relationships", kMaxImportEdges);
            return false;
        }
        QJsonObject edge;
        edge.insert(DiagramKeys::idKey, generateItemId());
        edge.insert(DiagramKeys::fromKey, tables.idOfCandidate.value(from));
        edge.insert(DiagramKeys::toKey, tables.idOfCandidate.value(to));
        edge.insert(DiagramKeys::startCardKey, ends.startCard);
        edge.insert(DiagramKeys::endCardKey, ends.endCard);
        if (!ends.label.isEmpty())
            edge.insert(QStringLiteral("label"), ends.label);
        edgeArray.append(edge);
        return true;
    };
    for (const DrawioCell& cell : page) {
        if (!cell.edge || notation.connectorsUsed.contains(cell.id))
            continue;
        QString from = ancestry.tableOf(cell.source);
        QString to = ancestry.tableOf(cell.target);
        if (cell.source.isEmpty() || cell.target.isEmpty()) {
            // An end left unattached lies where the line was drawn to.
            const auto parent = index.byId.constFind(cell.parent);
            const QPointF origin = parent == index.byId.constEnd() || isDrawioLayer(cell.parent, index)
                                       ? QPointF()
                                       : ancestry.position(parent.value());
            if (cell.source.isEmpty() && cell.sourcePointSet)
                from = tableAt(origin + QPointF(cell.sourceX, cell.sourceY), tables);
            if (cell.target.isEmpty() && cell.targetPointSet)
                to = tableAt(origin + QPointF(cell.targetX, cell.targetY), tables);
        }
        if (from.isEmpty() || to.isEmpty()) {
            ++leftOut;
            continue;
        }
        const QString startArrow = drawioStyleValue(cell.style, QStringLiteral("startArrow"));
        const QString endArrow = drawioStyleValue(cell.style, QStringLiteral("endArrow"));
        // Between rows of one table only a relationship drawn with ER ends
        // counts (a self-reference); other links there are decoration.
        if (from == to && !isErArrow(startArrow) && !isErArrow(endArrow)) {
            ++leftOut;
            continue;
        }
        if (!add(from, to, drawioConnectorEnds(cell, index)))
            return false;
    }
    // Relationships drawn as diamonds between two tables.
    for (const DrawioShapeNotation::Relationship& relationship : notation.relationships) {
        if (!add(relationship.from, relationship.to, relationship.ends))
            return false;
    }
    return true;
}

} // namespace

QJsonObject drawioCellsToSceneJson(const QList<DrawioCell>& cells, QRectF* bounds, QString* error,
                                   DrawioPageNotes* notes)
{
    const DrawioCellIndex firstIndex(cells);
    const std::vector<CellShape> shapes = shapesOf(firstIndex);
    Candidates candidates = findTables(cells, firstIndex, shapes);
    QHash<int, int> stackedUnder;
    if (candidates.ids.isEmpty())
        takeShapesForTables(candidates, cells, firstIndex, shapes, stackedUnder);

    // Rows dragged out of their table onto the page go back to it, texts
    // laid on a table and boxes stacked under one join it; the cells are
    // copied only when there is such a cell. Moving a cell changes no
    // cell's shape, so the shapes stay valid.
    const QList<DrawioCell> adopted =
        adoptLooseCells(cells, firstIndex, shapes, candidates.ids, candidates.set, stackedUnder);
    const QList<DrawioCell>& page = adopted.isEmpty() ? cells : adopted;
    const DrawioCellIndex adoptedIndex(adopted);
    const DrawioCellIndex& index = adopted.isEmpty() ? firstIndex : adoptedIndex;

    PageTables tables;
    DrawioAncestry ancestry(index, candidates.set);
    const DrawioShapeNotation notation = readDrawioShapeNotation(index, ancestry);
    if (!buildTables(tables, candidates, index, shapes, ancestry, notation, notes, error))
        return QJsonObject();
    if (tables.entities.isEmpty())
        return QJsonObject();
    if (bounds)
        *bounds = tables.area;
    const QJsonArray entityArray = entityObjects(tables);

    QJsonArray edgeArray;
    qsizetype leftOut = 0;
    if (!relationshipObjects(edgeArray, leftOut, page, index, ancestry, tables, notation, error))
        return QJsonObject();
    if (notes)
        notes->connectorsLeftOut += leftOut;
    return jsonfields::diagramDocument(entityArray, edgeArray);
}
