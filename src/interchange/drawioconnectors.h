#pragma once

#include "interchange/drawioancestry.h"
#include "interchange/drawiostyle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What the connectors of a page say besides which tables they join: the
// cardinality at each end, their labels, and, in diagrams that draw
// attributes and relationships as shapes of their own (ellipses and
// diamonds), the attributes of each table and the relationships through
// the diamonds.

struct DrawioConnectorEnds
{
    int startCard = 0; // Cardinality codes
    int endCard = 0;
    QString label;
};

// An end's cardinality comes from its ER arrow ("startArrow", "endArrow");
// at an end without one, from a multiplicity written at that end ("0..*",
// "1" in a label cell placed at the source or the target). The label is
// the connector's own text, else the texts of its other label cells.
DrawioConnectorEnds drawioConnectorEnds(const DrawioCell& connector, const DrawioCellIndex& index);

struct DrawioShapeNotation
{
    // Table cell id -> the ellipses (indexes into the page) linked to it,
    // in connector order: its attributes.
    QHash<QString, QList<int>> attributes;
    struct Relationship
    {
        QString from; // table cell ids
        QString to;
        DrawioConnectorEnds ends;
    };
    // One per diamond linked to exactly two table ends, in page order.
    QList<Relationship> relationships;
    // The connectors that became one of the above.
    QSet<QString> connectorsUsed;
};

// Reads the ellipses and diamonds of a page that are linked to tables.
DrawioShapeNotation readDrawioShapeNotation(const DrawioCellIndex& index, DrawioAncestry& ancestry);
