// EdgeItem: selection, the mouse on an edge, its menu and its dialog.
#include "edges/edgeitem.h"

#include "app/dialoghooks.h"
#include "diagram/entityitem.h"
#include "diagram/slotitem.h"
#include "dialogs/edgeeditdialog.h"
#include "edges/routegeometry.h"
#include "edges/storedroute.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Looks the text up in the "EdgeItem" translation context, so every string of the edge shares one
// group of translations.
QString trEdge(const char* text)
{
    return QCoreApplication::translate("EdgeItem", text);
}

} // namespace

// ============================================================ selection

QVariant EdgeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The scene hears of the change at once. The pen, slot and row updates are deferred by a
    // zero-delay single shot whose context is the edge, so Qt drops the call if the edge is
    // destroyed first. `selected` is captured by value because `value` belongs to this call.
    // Inside, each entity's scene is checked again so that slots and rows of an entity already
    // taken out are left alone. Only the "to" entity's rows are lit, since that is where the
    // foreign-key rows live.
    if (change == ItemSelectedHasChanged) {
        if (auto* erScene = qobject_cast<ERScene*>(scene()))
            erScene->noteSelectionChange();
        const bool selected = value.toBool();
        QTimer::singleShot(0, this, [this, selected] {
            if (!scene())
                return;
            updatePen();
            if (m_fromSlot && m_from && m_from->scene())
                m_fromSlot->setActive(selected);
            if (m_toSlot && m_to && m_to->scene())
                m_toSlot->setActive(selected);
            if (m_to && m_to->scene())
                lightRows(m_to, selected);
        });
    }
    return QGraphicsPathItem::itemChange(change, value);
}

// ============================================================ interaction

int EdgeItem::segmentAt(QPointF scenePos) const
{
    return routeSegmentAt(m_route, scenePos);
}

// A vertical segment can only move sideways, so it gets the horizontal resize cursor, and a
// horizontal one the vertical cursor. The edge is selected so that the segment being dragged is
// shown as part of the selection.
void EdgeItem::startSegmentDrag(int segment, const QPointF& scenePos)
{
    m_draggedSegment = segment;
    m_segmentDragActive = true;
    m_draggedSegmentOrientation = routeSegmentOrientation(m_route, segment);
    m_lastDragPos = scenePos;
    setSelected(true);
    setCursor(m_draggedSegmentOrientation == Qt::Vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

// The menu is built once and reused through the QPointer. Each cardinality entry carries its int
// code as data and "Edit" carries the string "edit", which is how mousePressEvent tells them
// apart.
QMenu* EdgeItem::ensureContextMenu()
{
    if (m_contextMenu)
        return m_contextMenu;
    auto* menu = new QMenu;
    const struct {
        const char* text;
        int code;
    } entries[] = {{"One", CardinalityOne},
                   {"Zero or One", CardinalityZeroOrOne},
                   {"Many", CardinalityMany},
                   {"Zero or Many", CardinalityZeroOrMany}};
    for (const auto& entry : entries)
        menu->addAction(QString::fromLatin1(entry.text))->setData(entry.code);
    menu->addSeparator();
    menu->addAction(trEdge("Edit"))->setData(QStringLiteral("edit"));
    m_contextMenu = menu;
    return menu;
}

// Sets the end nearest the press point by comparing squared distances. For example, a press at
// (10,0) with the from slot at (0,0) and the to slot at (100,0) compares 100 with 8100, so
// startCard is set. A tie goes to endCard unless both slots stand on the same point.
void EdgeItem::applyCardinalityChoice(int code, const QPointF& scenePos)
{
    if (!m_fromSlot || !m_toSlot)
        return;
    const QPointF a = m_fromSlot->scenePos();
    const QPointF b = m_toSlot->scenePos();
    const auto d2 = [](const QPointF& p, const QPointF& q) {
        const QPointF d = p - q;
        return d.x() * d.x() + d.y() * d.y();
    };
    if (d2(scenePos, a) < d2(scenePos, b) || a == b)
        m_startCard = code;
    else
        m_endCard = code;
    update();
}

// A left press on an inner segment starts a segment drag and accepts the event, so the base class
// does not begin an item move. A left press anywhere else goes to the base class for ordinary
// selection. The right button opens the cardinality menu. That menu runs its own event loop,
// during which the edge may be deleted, so the QPointer is checked before `this` is touched again.
void EdgeItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int segment = segmentAt(event->scenePos());
        if (segment < 0) {
            update();
            QGraphicsPathItem::mousePressEvent(event);
            return;
        }
        if (!(event->modifiers() & Qt::ControlModifier) && scene())
            scene()->clearSelection();
        startSegmentDrag(segment, event->scenePos());
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (!(event->modifiers() & Qt::ControlModifier) && scene())
            scene()->clearSelection();
        setSelected(true);
        if (!drawsCardinality()) {
            event->accept();
            return;
        }
        QPointer<EdgeItem> self(this);
        const QPointF pressPos = event->scenePos();
        QMenu* menu = ensureContextMenu();
        QAction* chosen = DialogHooks::execMenu(menu, event->screenPos());
        if (!self)
            return; // the edge went while the menu was open
        event->accept();
        if (!chosen) {
            update();
            return;
        }
        if (chosen->data().toString() == QLatin1String("edit"))
            openEditDialog();
        else
            applyCardinalityChoice(chosen->data().toInt(), pressPos);
        // The edit dialog also runs a loop, so the edge is checked once more before repainting.
        if (self)
            update();
        return;
    }
    update();
    QGraphicsPathItem::mousePressEvent(event);
}

void EdgeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // The right press has dealt with the menu (or, on a view edge, with
    // having none); the context-menu event of that press must not open the
    // menu of an item beneath, such as a group frame.
    event->accept();
}

// The delta is measured from the last pointer position, not from the press, so each move shifts
// the segment only by the latest step. For example, on a vertical segment a pointer going from x
// 100 to x 112 moves it 12 to the right. The hand-edited mark makes refreshRoute take the quick
// path later.
void EdgeItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_segmentDragActive) {
        QGraphicsPathItem::mouseMoveEvent(event);
        return;
    }
    const QPointF p = event->scenePos();
    const double delta = m_draggedSegmentOrientation == Qt::Vertical ? p.x() - m_lastDragPos.x()
                                                                     : p.y() - m_lastDragPos.y();
    moveSegment(delta);
    m_routeEditedByHand = true;
    m_lastDragPos = p;
    event->accept();
}

// Only the left release ends a segment drag; any other release goes to the base class.
void EdgeItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_segmentDragActive && event->button() == Qt::LeftButton) {
        m_segmentDragActive = false;
        m_draggedSegment = -1;
        setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    QGraphicsPathItem::mouseReleaseEvent(event);
}

// While a drag runs, the cursor is kept as it is. Otherwise the cursor shows the direction in
// which the segment under the pointer can move.
void EdgeItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_segmentDragActive) {
        event->accept();
        return;
    }
    const int segment = segmentAt(event->scenePos());
    if (segment < 0)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(routeSegmentOrientation(m_route, segment) == Qt::Vertical ? Qt::SizeHorCursor
                                                                             : Qt::SizeVerCursor);
    QGraphicsPathItem::hoverMoveEvent(event);
}

// During a drag the pointer can outrun the thin edge, so the resize cursor is kept until the
// release.
void EdgeItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    if (!m_segmentDragActive)
        setCursor(Qt::ArrowCursor);
    QGraphicsPathItem::hoverLeaveEvent(event);
}

// Only two empty titles give "Relationship". A single empty title still gives the dash form, such
// as "Customer — ".
QString EdgeItem::displayName() const
{
    const QString fromTitle = m_from ? m_from->title() : QString();
    const QString toTitle = m_to ? m_to->title() : QString();
    if (fromTitle.isEmpty() && toTitle.isEmpty())
        return trEdge("Relationship");
    return trEdge("%1 \u2014 %2").arg(fromTitle, toTitle);
}

// The dialog is parented to the scene's first view when there is one, otherwise it has no parent.
// Only the display name is passed in, and nothing is read back from the dialog here.
void EdgeItem::openEditDialog()
{
    QWidget* parent = nullptr;
    if (QGraphicsScene* s = scene()) {
        if (!s->views().isEmpty())
            parent = s->views().constFirst();
    }
    EdgeEditDialog dialog(displayName(), parent);
    DialogHooks::execDialog(&dialog);
}

// When moveRouteSegment returns false, the route and the path stay unchanged. The caller sets the
// hand-edited mark.
void EdgeItem::moveSegment(double delta)
{
    if (!moveRouteSegment(m_route, m_draggedSegment, m_draggedSegmentOrientation, delta))
        return;
    setPath(buildRoundedPath(m_route, EdgeCornerRadius));
    updatePen();
}
