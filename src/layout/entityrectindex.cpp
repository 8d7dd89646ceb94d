#include "layout/entityrectindex.h"

void EntityRectIndex::build(const QList<const void*>& keys, const QList<QRectF>& rects)
{
    m_keys = keys;
    m_index = RectIndex(rects);
}

QList<QRectF> EntityRectIndex::rectsIn(const QRectF& region, const void* a, const void* b) const
{
    std::vector<int> hits;
    visitIn(region, a, b, [&hits](int i) {
        hits.push_back(i);
        return false;
    });
    // The grid meets them cell by cell; the answer keeps the snapshot order.
    std::sort(hits.begin(), hits.end());
    QList<QRectF> found;
    found.reserve(static_cast<qsizetype>(hits.size()));
    for (int i : hits)
        found.append(m_index.rects().at(i));
    return found;
}
