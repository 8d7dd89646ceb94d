#pragma once

// The outlines of boxes told from the lines drawn between them: outlines
// run straight along rows and columns and stop at their corners.

#include <QImage>
#include <QList>
#include <QRectF>

// An outline side is a straight row or column of ink at least this long.
constexpr int OutlineRunLeast = 16;
// Ink this close to such a run belongs to the outline too: rounded
// corners, and the ends of lines drawn up to it.
constexpr int OutlineReach = 5;

// The ink of Grayscale8 masks (0 = ink) that lies on or next to straight
// runs of ink in the first: curved and slanted lines, which would cut the
// cells they cross into pieces, become paper. The second (the first with
// its gaps closed, or a null image) loses the same lines.
void keepStraightOutlines(QImage& ink, QImage& closed);

// The boxes less the patches of paper closed off by lines: the sides
// around such a patch run on straight past two or more of its corners as
// thin lines, where the outline of a box turns at each of them. mask is
// the closed ink the boxes were found in; enclosures (may be null)
// receives the patches left out.
QList<QRectF> withoutLineEnclosures(const QImage& mask, const QList<QRectF>& boxes,
                                    QList<QRectF>* enclosures = nullptr);

// Whether the box, one of boxes with nothing written inside it, is a
// patch of paper that connectors close rather than a table: a line runs
// straight across it from beyond one side to beyond the opposite one, or
// it is small beside the boxes of the picture.
bool isUnwrittenPatch(const QImage& mask, const QRectF& box, const QList<QRectF>& boxes);
