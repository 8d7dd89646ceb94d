#pragma once

#include "edges/rectindex.h"

#include <QList>
#include <QRectF>

#include <algorithm>
#include <vector>

// A snapshot of the entities' scene rectangles, indexed, for answering
// "which entities meet this region" many times while the entities stand
// still (automatic layout routes every edge against them several times
// over). The answers equal those of a scan of the snapshot: the rectangles
// that intersect the region, in snapshot order.
class EntityRectIndex
{
public:
    EntityRectIndex() = default;

    // One rectangle per key (the key identifies the entity; never read).
    void build(const QList<const void*>& keys, const QList<QRectF>& rects);

    // The rectangles that intersect region (QRectF::intersects), without
    // those of the keys a and b, in the order given to build. Safe to call
    // from several threads at once.
    QList<QRectF> rectsIn(const QRectF& region, const void* a = nullptr, const void* b = nullptr) const;

    // Whether test(rect) holds for a rectangle that intersects region, not
    // one of the keys a and b; stops at the first. Any thread.
    template <typename Test>
    bool anyIn(const QRectF& region, const void* a, const void* b, Test&& test) const
    {
        return visitIn(region, a, b, [this, &test](int i) { return bool(test(m_index.rects().at(i))); });
    }

    int count() const { return m_index.count(); }

private:
    // visit(i) once for the index of every rectangle that intersects
    // region, not one of the keys a and b, until visit returns true;
    // whether it did.
    template <typename Visit>
    bool visitIn(const QRectF& region, const void* a, const void* b, Visit&& visit) const
    {
        return m_index.visitIn(region, [&](int i) {
            const void* key = m_keys.at(i);
            if ((a && key == a) || (b && key == b))
                return false;
            return region.intersects(m_index.rects().at(i)) && bool(visit(i));
        });
    }

    QList<const void*> m_keys;
    RectIndex m_index;
};
