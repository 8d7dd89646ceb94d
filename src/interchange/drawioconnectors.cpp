/*
 * Reads what connectors add beyond the pair of tables they join. drawioConnectorEnds combines a
 * connector's arrow styles with multiplicities in its label cells to give each end's cardinality
 * and a label. readDrawioShapeNotation walks every edge with a table at exactly one end and a
 * text-bearing shape on a layer at the other. An ellipse there becomes an attribute of that table;
 * a diamond becomes a relationship once it has exactly two such links. Each connector so used is
 * recorded in connectorsUsed.
 */
#include "interchange/drawioconnectors.h"

#include "interchange/drawiocells.h"
#include "interchange/drawiocolumns.h"

#include <QStringList>

#include <cmath>

namespace {

bool isErArrow(const QString& arrow)
{
    // Case and leading spaces are ignored, so "ERmany" and " ermandOne" both count; "classic" does
    // not.
    return arrow.trimmed().startsWith(QLatin1String("ER"), Qt::CaseInsensitive);
}

// The cardinality of an end: its ER arrow, else the multiplicity written
// there (-1 for none), else One.
int endCardinality(const QString& arrow, int written)
{
    // An ER arrow wins over a written multiplicity. Without one, a written value of 0 or more is
    // used, and -1 falls back to arrowToCardinality of whatever arrow is there.
    if (isErArrow(arrow) || written < 0)
        return arrowToCardinality(arrow);
    return written;
}

} // namespace

DrawioConnectorEnds drawioConnectorEnds(const DrawioCell& connector, const DrawioCellIndex& index)
{
    // Label cells sit along the connector: x -1 at the source, 1 at the
    // target, 0 in the middle.
    int atStart = -1;
    int atEnd = -1;
    QStringList parts;
    // Only the first multiplicity found at each end counts. A second one at the same end, or one
    // placed in the middle (x near 0), goes into the label parts.
    for (const int k : index.children.value(connector.id)) {
        const DrawioCell& cell = index.cells.at(k);
        const QString text = drawioLabelText(cell.value);
        if (text.isEmpty())
            continue;
        const int multiplicity = drawioMultiplicity(text);
        if (multiplicity >= 0 && cell.x <= -0.5 && atStart < 0)
            atStart = multiplicity;
        else if (multiplicity >= 0 && cell.x >= 0.5 && atEnd < 0)
            atEnd = multiplicity;
        else
            parts.append(text);
    }
    DrawioConnectorEnds ends;
    ends.startCard = endCardinality(drawioStyleValue(connector.style, QStringLiteral("startArrow")), atStart);
    ends.endCard = endCardinality(drawioStyleValue(connector.style, QStringLiteral("endArrow")), atEnd);
    ends.label = drawioLabelText(connector.value);
    // The connector's own text wins; the leftover label cells are joined only when it has none.
    if (ends.label.isEmpty())
        ends.label = parts.join(QLatin1Char(' '));
    return ends;
}

namespace {

// One connector between a table and a diamond.
struct DiamondLink
{
    QString table;
    int card = 0; // at the table's end
    QString connector;
};

} // namespace

DrawioShapeNotation readDrawioShapeNotation(const DrawioCellIndex& index, DrawioAncestry& ancestry)
{
    DrawioShapeNotation notation;
    QHash<int, QList<DiamondLink>> diamonds; // diamond cell -> its links, in connector order
    QList<int> diamondOrder;
    for (const DrawioCell& connector : index.cells) {
        if (!connector.edge)
            continue;
        const QString source = ancestry.tableOf(connector.source);
        const QString target = ancestry.tableOf(connector.target);
        // Connectors between two tables, or between no tables, are skipped here.
        if (source.isEmpty() == target.isEmpty())
            continue; // two tables (an ordinary relationship) or none
        const QString& table = source.isEmpty() ? target : source;
        const QString& shapeId = source.isEmpty() ? connector.source : connector.target;
        const auto at = index.byId.constFind(shapeId);
        if (at == index.byId.constEnd())
            continue;
        const DrawioCell& shape = index.cells.at(at.value());
        // The shape must be placed directly on a layer and carry text, else the connector is
        // ignored.
        if (!isDrawioLayer(shape.parent, index) || drawioCellPlainText(shape).isEmpty())
            continue;
        const DrawioShapeFlags flags = drawioShapeFlags(shape.style);
        if (flags.ellipse) {
            notation.attributes[table].append(at.value());
            notation.connectorsUsed.insert(connector.id);
        } else if (flags.diamond) {
            // The number written on the line tells how many of the table's
            // rows take part, as an ER arrow at the table's end would.
            const DrawioConnectorEnds ends = drawioConnectorEnds(connector, index);
            // The arrow looked at is the one at the table's end: endArrow when the table is the
            // target.
            const QString arrow = drawioStyleValue(connector.style, source.isEmpty() ? QStringLiteral("endArrow")
                                                                                     : QStringLiteral("startArrow"));
            const int written = drawioMultiplicity(drawioLabelText(connector.value));
            // The order of precedence is an ER arrow at the table's end, then a multiplicity
            // written as the connector's own label, then the cardinality drawioConnectorEnds found
            // at that end.
            const int card = isErArrow(arrow) ? arrowToCardinality(arrow)
                             : written >= 0   ? written
                                              : (source.isEmpty() ? ends.endCard : ends.startCard);
            // QHash keeps no order, so diamondOrder records each diamond when it is first met.
            if (!diamonds.contains(at.value()))
                diamondOrder.append(at.value());
            diamonds[at.value()].append({table, card, connector.id});
        }
    }
    for (const int diamond : diamondOrder) {
        const QList<DiamondLink>& links = diamonds.value(diamond);
        // A diamond with one link, or three or more, yields nothing, and its connectors are not
        // marked used.
        if (links.size() != 2)
            continue;
        DrawioShapeNotation::Relationship relationship;
        // The link read first, in connector order, becomes the from side and supplies startCard.
        relationship.from = links.at(0).table;
        relationship.to = links.at(1).table;
        relationship.ends.startCard = links.at(0).card;
        relationship.ends.endCard = links.at(1).card;
        relationship.ends.label = drawioLabelText(index.cells.at(diamond).value);
        notation.relationships.append(relationship);
        notation.connectorsUsed.insert(links.at(0).connector);
        notation.connectorsUsed.insert(links.at(1).connector);
    }
    return notation;
}
