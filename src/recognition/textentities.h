#pragma once

// Titles and attribute rows of recognised entity boxes from the loose text
// runs found in the same picture.

#include <QList>

#include "recognition/recognizeddiagram.h"

// Sorts texts into reading order (in place), gives each run to the box
// holding it (or to a box nearer than 18), and makes the first row of a
// box its title and the further rows its attributes.
void buildEntitiesFromText(QList<RecognizedEntity>& entities, QList<RecognizedText>& texts);

// Titles read from pixels mended by the key columns that name them: where
// no column refers to a title as "<title>_id" but one refers to a table of
// nearly the same name that no box has ("rate_item_id" beside a title read
// as "rate_itern"), the title is that name, or its plural where the title
// reads nearer to that ("patlents" beside "patient_id").
void mendTitlesByKeyColumns(QList<RecognizedEntity>& entities);
