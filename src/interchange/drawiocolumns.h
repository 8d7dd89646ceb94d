#pragma once

#include "interchange/drawiostyle.h"

#include <QList>
#include <QString>

// What a row of a drawn table says beyond its name and type words: the
// constraints written after the type, the emphasis its name is drawn in,
// and the multiplicities written at a connector's ends.

// Settles a type read from a drawn row: the constraints after it ("NOT
// NULL", "UNIQUE", "AUTO_INCREMENT", "DEFAULT 0", "PRIMARY KEY",
// "REFERENCES t(id)") leave the type, those that name a key set it; a
// "type" that starts with a digit belongs to the name ("row 1").
void settleDrawioColumnType(DrawioAttribute& attribute);

// The keys the emphasis of the cell that holds the attribute's name gives:
// underlined a primary key, italic a foreign key, bold marked for
// applyDrawioBoldKeys. Both the cell's font style and the HTML of its
// label count.
void addDrawioNameEmphasis(DrawioAttribute& attribute, const DrawioCell& nameCell);

// In a table where no row is marked a primary key, a few rows drawn in bold
// (at most half of them) are its key.
void applyDrawioBoldKeys(QList<DrawioAttribute>& attributes);

// The Cardinality code of a multiplicity written at a connector's end
// ("1", "0..1", "0..*", "1..n", "*", "N", "M"); -1 for any other text.
int drawioMultiplicity(const QString& text);

// Whether the texts of a table's top row are the headings of its columns
// ("Name | Type", "Key | Column | Data Type | Description") rather than a
// column: every text a heading word, one of them naming what a column
// holds besides its name, and none a key marker.
bool isDrawioHeadingRow(const QStringList& texts);

// The keys a column's constraints name, when text holds constraints and key
// markers only ("NOT NULL UNIQUE", "PK, NN"); a description that merely
// mentions one ("Unique code of the row") sets nothing.
void addDrawioConstraintKeys(DrawioAttribute& attribute, const QString& text);
