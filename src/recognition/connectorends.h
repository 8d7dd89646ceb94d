#pragma once

// The ends of connectors at boxes: the way a stroke comes in to its box
// and whether a marker (crow's foot, bar, circle) is drawn there. Where a
// drawing's connectors carry markers, a stroke reaching a box without one
// was drawn under the box (or across it) and does not end there.

#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>

#include "recognition/connectortracing.h"
#include "recognition/recognizeddiagram.h"

#include <vector>

// A slanted line drawn under a box (behind it) comes out again in line
// with the way it went in, within this many degrees, aside from the box's
// middle by more than this share of its half size. Its way in is read from
// its ink this many pixels off the box (at the smallest gap reach) to its
// ink right in front of the box; lines within the sine of a row or column
// are not slanted.
constexpr double UnderBoxTurnDegrees = 35;
constexpr double UnderBoxMissShare = 0.15;
constexpr double UnderBoxWayFrom = 20;
constexpr double UnderBoxWayTo = 40;
constexpr double UnderBoxSlantSine = 0.09;
// A line ending in no marker (crow's foot, bar, circle) has fewer than
// this many pixels farther than the spread (at the smallest gap reach) to
// either side of it, up to where its way in is read.
constexpr double PlainEndSpread = 3.0;
constexpr int PlainEndStray = 2;
// Connectors carry markers in a drawing where at least this share of the
// strokes' ends at boxes do, of at least this many ends.
constexpr double MarkedEndsShare = 0.7;
constexpr int MarkedEndsAtLeast = 8;

// A connector between two boxes turns at most this many degrees from the
// way from one end to the other where it leaves the one and comes in to
// the other.
constexpr double JoinTurnDegrees = 75;

// Where a stroke reaches a box, and the way it comes in (a unit vector
// pointing into the box).
struct StrokeEnd
{
    QPointF at, way;
    // No ink spreads to either side of the line close to the box: no
    // marker drawn there.
    bool plain = false;
};

// The strokes' ends at boxes counted over a drawing, those with a marker,
// and the links made by pieces of ink that reach a box with none.
struct MarkedEnds
{
    int counted = 0, marked = 0;
    QSet<QPair<int, int>> plainLinks;
};

// A piece of ink joining two boxes, with its ends at both.
struct LoneLink
{
    QPair<int, int> boxes;
    StrokeEnd ends[2];
};

// The end at box of the one stroke of pixels (one piece of ink, outside
// every box) that comes up to it: false when its ink in front of the box
// lies in more than one piece, or none lies farther out to tell its way.
// scale (1 and more) widens the distances for drawings at a larger scale.
bool loneStrokeEnd(const std::vector<QPoint>& pixels, const QRectF& box, double scale, StrokeEnd& end);

// Whether one connector may run from end a to end b (either unknown, or
// drawn along a row or a column): it leaves the one box about the way to
// the other, or comes in to the other from about the way of the first.
bool mayJoin(const StrokeEnd* a, const StrokeEnd* b);

// Every stroke's end at box among the pixels of one piece of ink: each
// run of its pixels close in front of the box, with the way the stroke
// comes in, read from its ink farther out. Ends whose way cannot be read
// are left out. scale as for loneStrokeEnd.
std::vector<StrokeEnd> strokeEndsAt(const std::vector<QPoint>& pixels, const QRectF& box, double scale);

// A stroke end is taken to lead to any of the boxes that best lie the way
// it comes in, by either measure: up to this many of them.
constexpr int GuessedPartnersPerEnd = 3;

// Where the connectors are drawn at right angles, and run together along
// shared lanes, a pair so guessed stands only where the ink runs from a
// stroke end at the one box to a stroke end at the other along a way at
// most this many times as long as the straight line between the two ends:
// a way round through the lanes and crossings of other lines joins boxes
// that no one line does.
constexpr double RightAngledGuessStretch = 1.2;
// The place of a stroke end is known to within this many pixels.
constexpr int StrokeEndWindow = 6;

// Of the pairs guessed among boxes whose strokes could not be followed
// (all pairs of them, unless the ways rule one out), those that the ends
// of the strokes at the boxes lead to. A stroke end at a box leads to the
// boxes that lie the way it leaves, measured to their middles, and to
// those with an end of their own that a line from it would come in at,
// leaving the one and coming in to the other within JoinTurnDegrees.
// endsOf holds the stroke ends (strokeEndsAt) of every box in guessed,
// and of no other.
std::vector<QPair<int, int>> pairsStrokesLeadTo(const std::vector<QPair<int, int>>& guessed,
                                                const QHash<int, std::vector<StrokeEnd>>& endsOf,
                                                const QList<QRectF>& boxes);

// The mark drawn where a connector meets its box: a crow's foot (Many),
// bars across the line (One), or none that can be told.
enum class EndMark { Unknown, One, Many };

// A crow's foot spreads its prongs at least this far to either side of
// the line right in front of the box (in pixels at scale 1): the line
// itself, and bars drawn farther off, do not.
constexpr double CrowFootSpread = 2.5;

// The mark drawn at the end: the ink of ink (0 in ink) right in front of
// box, across the way the stroke comes in. scale as for loneStrokeEnd.
EndMark endMarkAt(const QImage& ink, const QRectF& box, const StrokeEnd& end, double scale);

// A hollow circle drawn on the line near its end marks that end optional
// (zero or one, zero or many): across the line the ink lies to both sides
// and not on it, for at least this many pixels along it, somewhere up to
// OptionalRingReach pixels from the box (at scale 1; the ring at most
// OptionalRingRadius wide).
constexpr int OptionalRingRows = 2;
constexpr double OptionalRingReach = 40;
constexpr double OptionalRingRadius = 9;
bool optionalEndAt(const QImage& ink, const QRectF& box, const StrokeEnd& end, double scale);

// Of the stroke ends at box, the one by which a connector from there most
// likely leads to the point towards: the one whose way out points nearest
// to it. Null when there is none.
const StrokeEnd* endTowards(const std::vector<StrokeEnd>& ends, const QPointF& towards);

// Settles the links of a drawing once every piece of ink is traced: where
// its connectors carry markers, the links that a piece of ink made alone
// to a box it reaches with none are dropped, and two such pieces in line
// on either side of a box are one connector drawn under it, which links
// their far ends. makers counts the pieces of ink that made each link.
void joinLinesUnderBoxes(QList<RecognizedLink>& links, const std::vector<LoneLink>& lone, const MarkedEnds& ends,
                         const QHash<QPair<int, int>, int>& makers, const QList<QRectF>& boxes);
