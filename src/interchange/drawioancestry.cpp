#include "interchange/drawioancestry.h"

#include "interchange/drawiocells.h"

DrawioAncestry::DrawioAncestry(const DrawioCellIndex& index, const QSet<QString>& tables)
    : m_index(index)
    , m_tables(tables)
{
}

int DrawioAncestry::parentOf(int cell, bool stopAtLayers) const
{
    const DrawioCell& child = m_index.cells.at(cell);
    // A cell that names itself as its parent has none.
    if (child.parent.isEmpty() || child.parent == child.id)
        return -1;
    if (stopAtLayers && isDrawioLayer(child.parent, m_index))
        return -1;
    return m_index.byId.value(child.parent, -1);
}

QPointF DrawioAncestry::position(int start)
{
    const size_t count = size_t(m_index.cells.size());
    if (m_positionWalk.empty()) {
        m_positionWalk.assign(count, Walk::Unseen);
        m_position.assign(count, QPointF());
        m_pathIndex.assign(count, -1);
    }
    const auto offset = [this](int cell) {
        const DrawioCell& c = m_index.cells.at(cell);
        return QPointF(c.x, c.y);
    };
    // Up to a cell already placed, the page, or back onto the walk; then
    // down again, each cell's position its own offset plus its parent's.
    std::vector<int> path;
    QPointF above;
    for (int at = start;;) {
        if (at < 0)
            break;
        if (m_positionWalk[size_t(at)] == Walk::Done) {
            above = m_position[size_t(at)];
            break;
        }
        if (m_positionWalk[size_t(at)] == Walk::OnPath) {
            // A cycle: a walk from any cell on it passes each of them once.
            const size_t from = size_t(m_pathIndex[size_t(at)]);
            QPointF around;
            for (size_t k = from; k < path.size(); ++k)
                around += offset(path[k]);
            for (size_t k = from; k < path.size(); ++k) {
                m_position[size_t(path[k])] = around;
                m_positionWalk[size_t(path[k])] = Walk::Done;
            }
            path.resize(from);
            above = around;
            break;
        }
        m_positionWalk[size_t(at)] = Walk::OnPath;
        m_pathIndex[size_t(at)] = int(path.size());
        path.push_back(at);
        at = parentOf(at, true);
    }
    for (auto cell = path.rbegin(); cell != path.rend(); ++cell) {
        above += offset(*cell);
        m_position[size_t(*cell)] = above;
        m_positionWalk[size_t(*cell)] = Walk::Done;
    }
    return m_position[size_t(start)];
}

QString DrawioAncestry::tableOf(const QString& endId)
{
    const int start = m_index.byId.value(endId, -1);
    if (start < 0)
        return QString();
    const size_t count = size_t(m_index.cells.size());
    if (m_tableWalk.empty()) {
        m_tableWalk.assign(count, Walk::Unseen);
        m_table.assign(count, -1);
    }
    // Up to the first table, a cell already resolved, the page, or back
    // onto the walk (a cycle without a table); every cell passed belongs
    // where the walk ended.
    std::vector<int> path;
    int table = -1;
    for (int at = start;;) {
        if (at < 0 || m_tableWalk[size_t(at)] == Walk::OnPath)
            break;
        if (m_tableWalk[size_t(at)] == Walk::Done) {
            table = m_table[size_t(at)];
            break;
        }
        if (m_tables.contains(m_index.cells.at(at).id)) {
            table = at;
            break;
        }
        m_tableWalk[size_t(at)] = Walk::OnPath;
        path.push_back(at);
        at = parentOf(at, false);
    }
    for (const int cell : path) {
        m_table[size_t(cell)] = table;
        m_tableWalk[size_t(cell)] = Walk::Done;
    }
    return table < 0 ? QString() : m_index.cells.at(table).id;
}
