#pragma once

#include "interchange/drawiostyle.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <vector>

// The ancestors of a page's cells, walked once for the whole page: each
// cell's absolute position and the table an edge end belongs to. A page
// whose cells are nested thousands deep, with an edge on each of them,
// costs what its cells number, not their number times their depth.
class DrawioAncestry
{
public:
    // tables: the ids of the cells that become tables. Both must outlive
    // this object.
    DrawioAncestry(const DrawioCellIndex& index, const QSet<QString>& tables);

    // The position on the page of index.cells[cell]: its own geometry plus
    // that of every ancestor up to the page or a layer. A walk that comes
    // back to a cell it has passed (a parent cycle) stops there.
    QPointF position(int cell);

    // The id of the table that the cell an edge end names lies in (the
    // table itself, a row, a cell inside a row); empty when it lies in none
    // or the walk meets a parent cycle first.
    QString tableOf(const QString& endId);

private:
    enum class Walk : unsigned char { Unseen, OnPath, Done };

    // The index of the cell's parent; -1 for none (or, with stopAtLayers,
    // the page or a layer).
    int parentOf(int cell, bool stopAtLayers) const;

    const DrawioCellIndex& m_index;
    const QSet<QString>& m_tables;
    std::vector<Walk> m_positionWalk;
    std::vector<QPointF> m_position;
    std::vector<Walk> m_tableWalk;
    std::vector<int> m_table; // index of the table cell, or -1
    std::vector<int> m_pathIndex; // a cell's place on the walk under way
};
