#pragma once

// The keys recognised tables bring into the diagram.

#include "recognition/recognizeddiagram.h"

#include <QList>

struct RecognizedKeys
{
    bool primary = false;
    bool foreign = false;
    bool unique = false;
};

struct RecognizedKeySettlement
{
    // Per entity, per attribute.
    QList<QList<RecognizedKeys>> keys;
    // Per link: the row of its Many entity that holds the foreign key to
    // its One entity, or -1 (no such row, or a link not brought in: a self
    // link, one repeated, or one whose Many entity's rows are made up).
    QList<int> foreignKeyRows;
};

// In a drawing that shows keys, every table keeps them as drawn (one with no
// mark and no id column has none); each link takes the foreign-key row of its Many table that
// names its One table best. In one that shows none, a table takes its first
// row and its id columns as primary keys,
// and for each link the row that names the One table or one of its primary
// keys well enough (foreignKeyMatchScore of 8 or more) as foreign key.
RecognizedKeySettlement settleRecognizedKeys(const RecognizedDiagram& diagram);
