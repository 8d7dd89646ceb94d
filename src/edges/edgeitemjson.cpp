// EdgeItem: the edge in the diagram JSON, and routes read from a file.
#include "edges/edgeitem.h"

#include "diagram/entityitem.h"
#include "diagram/slotitem.h"
#include "edges/routechecks.h"
#include "edges/routegeometry.h"
#include "edges/storedroute.h"
#include "model/diagramjson.h"
#include "model/jsonfields.h"

#include <QDebug>
#include <QJsonArray>

// ============================================================ stored routes

void EdgeItem::reanchorStoredRoute(const QList<QPointF>& points)
{
    // Fewer than two points are ignored. Without both slots, the points are stored simplified as
    // given. With both slots, the points are fitted to each slot's current position and side. A
    // fit that yields fewer than two points leaves the current route in place.
    if (points.size() < 2)
        return;
    if (!m_fromSlot || !m_toSlot) {
        setRoutePoints(simplifyRoute(points));
        return;
    }
    const QList<QPointF> fitted = reanchorRoute(points, m_fromSlot->scenePos(), m_fromSlot->side(),
                                                m_toSlot->scenePos(), m_toSlot->side());
    if (fitted.size() >= 2)
        setRoutePoints(fitted);
}

// ============================================================ JSON

QJsonObject slotToJson(const SlotItem* slot)
{
    // The slot must not be null; toJson checks before calling. `pos()` is the slot's position
    // inside its entity, not a scene position.
    QJsonObject obj;
    obj.insert(QStringLiteral("side"), slot->side());
    obj.insert(QStringLiteral("x"), slot->pos().x());
    obj.insert(QStringLiteral("y"), slot->pos().y());
    return obj;
}

// The side is applied only when present, and x and y only together. snapToBorder runs in every
// case, so even an empty object pulls the slot onto its entity's border.
void applySlotJson(SlotItem* slot, const QJsonObject& obj)
{
    if (!slot)
        return;
    if (obj.contains(QStringLiteral("side")))
        slot->setSide(obj.value(QStringLiteral("side")).toInt(0));
    if (obj.contains(QStringLiteral("x")) && obj.contains(QStringLiteral("y")))
        slot->setPos(jsonfields::readCoordinate(obj, QLatin1String("x"), 0),
                     jsonfields::readCoordinate(obj, QLatin1String("y"), 0));
    slot->snapToBorder();
}

// Without both entities, the result is an empty object. The label is written only when non-empty,
// each slot only when present, and the points only when the route has at least two.
QJsonObject EdgeItem::toJson() const
{
    if (!m_from || !m_to) {
        qWarning() << "EdgeItem::toJson() called with null entities";
        return QJsonObject();
    }
    QJsonObject obj;
    obj.insert(DiagramKeys::fromKey, m_from->id());
    obj.insert(DiagramKeys::toKey, m_to->id());
    obj.insert(DiagramKeys::startCardKey, m_startCard);
    obj.insert(DiagramKeys::endCardKey, m_endCard);
    obj.insert(DiagramKeys::idKey, m_id);
    if (!m_label.isEmpty())
        obj.insert(QStringLiteral("label"), m_label);
    if (m_fromSlot)
        obj.insert(QStringLiteral("fromSlot"), slotToJson(m_fromSlot));
    if (m_toSlot)
        obj.insert(QStringLiteral("toSlot"), slotToJson(m_toSlot));
    if (m_route.size() >= 2) {
        QJsonArray points;
        for (const QPointF& p : m_route)
            points.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
        obj.insert(QStringLiteral("points"), points);
    }
    return obj;
}

// A missing id gets a fresh one, and absent cardinalities keep their current values. The slots are
// restored before the points, because reanchorStoredRoute fits the route to the slots as they
// stand. A points array with fewer than two entries leaves the route unchanged.
void EdgeItem::fromJson(const QJsonObject& obj)
{
    m_id = obj.contains(DiagramKeys::idKey) ? obj.value(DiagramKeys::idKey).toString() : generateItemId();
    if (obj.contains(DiagramKeys::startCardKey))
        m_startCard = obj.value(DiagramKeys::startCardKey).toInt(0);
    if (obj.contains(DiagramKeys::endCardKey))
        m_endCard = obj.value(DiagramKeys::endCardKey).toInt(0);
    m_label = obj.value(QStringLiteral("label")).toString();
    if (obj.contains(QStringLiteral("fromSlot")) && m_fromSlot)
        applySlotJson(m_fromSlot, obj.value(QStringLiteral("fromSlot")).toObject());
    if (obj.contains(QStringLiteral("toSlot")) && m_toSlot)
        applySlotJson(m_toSlot, obj.value(QStringLiteral("toSlot")).toObject());
    update();
    if (!obj.contains(QStringLiteral("points")))
        return;
    QList<QPointF> points;
    const QJsonArray array = obj.value(QStringLiteral("points")).toArray();
    for (const QJsonValue& v : array) {
        const QJsonObject p = v.toObject();
        points.append(QPointF(jsonfields::readRouteCoordinate(p, QLatin1String("x")),
                              jsonfields::readRouteCoordinate(p, QLatin1String("y"))));
    }
    if (points.size() >= 2)
        reanchorStoredRoute(points);
}
