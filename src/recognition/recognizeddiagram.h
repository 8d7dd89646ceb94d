#pragma once

// Plain records filled and read by every stage of diagram recognition.
// Coordinates are drawing coordinates: pixels of the binarised image on the
// raster road, user units of the drawing on the SVG road.

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct RecognizedAttribute
{
    QString name;
    QString type;
    // The key marks written on the row ("PK", "FK", "UK", "PK, FK").
    bool primaryKey = false;
    bool foreignKey = false;
    bool uniqueKey = false;
};

struct RecognizedEntity
{
    QRectF box;              // the entity's rectangle
    QRectF header;           // title band (SVG road); null on the raster road
    QList<QRectF> rows;      // attribute row bands laid out below the header (SVG road)
    QString title;
    QList<RecognizedAttribute> attributes;
    // No attribute of its own: the edges that end on it create foreign-key rows.
    bool attributesSynthesized = false;
    // The title could not be read and was made up ("table_<n>").
    bool titleGuessed = false;
    // Some row carries a key mark: the table shows its keys, and the rows
    // without one are no key.
    bool keysDrawn = false;
};

struct RecognizedLink
{
    int from = -1;           // entity index; the One end after orientation
    int to = -1;             // entity index; the Many end after orientation
    QLineF line;             // connector end points when traced
    bool hasLine = false;
    // The boxes are joined by ink whose strokes could not be followed from
    // one to the other: the link is a guess.
    bool guessed = false;
    // The end that the marks drawn there show to be the Many end (a crow's
    // foot there, none at the other): 0 at from, 1 at to; -1 where the
    // marks do not tell.
    int markedMany = -1;
    // A circle drawn on the line at the from (to) end: that end is
    // optional, zero or one (zero or many).
    bool fromOptional = false, toOptional = false;
};

struct RecognizedText
{
    QRectF rect;
    QString text;
    // Laid out as a cell of its own (HTML boxes in a drawing): runs beside
    // it on its row are other cells, however near.
    bool cell = false;
};

struct RecognizedDiagram
{
    QList<RecognizedEntity> entities;
    QList<RecognizedLink> links;
    QList<RecognizedText> texts;
    QList<QRectF> arrowMarkers;  // small arrowhead shapes (SVG road)
    QList<QRectF> barMarkers;    // short bar shapes (SVG road)
    // The picture's size in the coordinates of the boxes; empty when not known.
    QSizeF extent;
};
