#include "recognition/recognizedkeys.h"

#include "recognition/attributelines.h"

#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

// The primary-key columns of an entity (name and type), as the import
// hands them to the rows that refer to it.
QList<QPair<QString, QString>> primaryKeyColumns(const RecognizedEntity& entity, const QList<RecognizedKeys>& keys)
{
    QList<QPair<QString, QString>> columns;
    for (int a = 0; a < entity.attributes.size(); ++a) {
        if (keys.at(a).primary)
            columns.append({entity.attributes.at(a).name, entity.attributes.at(a).type});
    }
    return columns;
}

} // namespace

RecognizedKeySettlement settleRecognizedKeys(const RecognizedDiagram& diagram)
{
    RecognizedKeySettlement settled;
    const QList<RecognizedEntity>& entities = diagram.entities;
    // A drawing that shows keys on some tables shows all it has: a table
    // without a mark and without an id column (an enum's values) has none.
    // One with an id column whose marks could not be read is taken as
    // showing none.
    const bool anyDrawn =
        std::any_of(entities.cbegin(), entities.cend(), [](const RecognizedEntity& e) { return e.keysDrawn; });
    QList<bool> drawn;
    for (const RecognizedEntity& entity : entities) {
        const bool idColumn = std::any_of(entity.attributes.cbegin(), entity.attributes.cend(),
                                          [](const RecognizedAttribute& a) { return isIdColumnName(a.name); });
        drawn.append(entity.keysDrawn || (anyDrawn && !idColumn));
        QList<RecognizedKeys> keys;
        for (int a = 0; a < entity.attributes.size(); ++a) {
            const RecognizedAttribute& attribute = entity.attributes.at(a);
            RecognizedKeys k;
            if (drawn.last()) {
                k.primary = attribute.primaryKey;
                k.foreign = attribute.foreignKey;
                k.unique = attribute.uniqueKey;
            } else {
                k.primary = a == 0 || isIdColumnName(attribute.name);
            }
            keys.append(k);
        }
        settled.keys.append(keys);
    }
    QList<QSet<int>> tied(entities.size());
    QSet<QPair<int, int>> joined;
    for (const RecognizedLink& link : diagram.links) {
        settled.foreignKeyRows.append(-1);
        const int one = link.from, many = link.to;
        if (one < 0 || many < 0 || one >= entities.size() || many >= entities.size() || one == many
            || joined.contains({one, many}) || joined.contains({many, one}))
            continue;
        joined.insert({one, many});
        const RecognizedEntity& b = entities.at(many);
        if (b.attributesSynthesized)
            continue;
        const QList<QPair<QString, QString>> oneKeys = primaryKeyColumns(entities.at(one), settled.keys.at(one));
        double best = drawn.at(many) ? -1.0 : 0.0;
        int bestRow = -1;
        for (int row = 0; row < b.attributes.size(); ++row) {
            if (tied.at(many).contains(row) || (drawn.at(many) && !settled.keys.at(many).at(row).foreign))
                continue;
            const double score = foreignKeyMatchScore(b.attributes.at(row).name, entities.at(one).title, oneKeys);
            if (score > best) {
                best = score;
                bestRow = row;
            }
        }
        if (bestRow < 0 || (!drawn.at(many) && best < 8.0))
            continue;
        tied[many].insert(bestRow);
        settled.keys[many][bestRow].foreign = true;
        settled.foreignKeyRows.last() = bestRow;
    }
    return settled;
}
