#pragma once

#include "model/itemid.h"

#include <QJsonValue>
#include <QString>

// The vocabulary of the stored diagram JSON, shared by its readers and
// writers: the canvas, the stored diagrams kept in step with the model, and
// the converters from and to other formats. The keys of the diagram object,
// of edges and of attribute rows, the cardinality codes and the name rule
// for foreign keys are spelt here; readers and writers use these names
// rather than spelling them again.
namespace DiagramKeys {

// The diagram object.
inline const QString versionKey = QStringLiteral("version");
// The diagram's type, and the data type of an attribute row.
inline const QString typeKey = QStringLiteral("type");
inline const QString dialectKey = QStringLiteral("dialect");
inline const QString entitiesKey = QStringLiteral("entities");
inline const QString edgesKey = QStringLiteral("edges");
inline const QString annotationsKey = QStringLiteral("annotations");

// Entities and edges.
inline const QString idKey = QStringLiteral("id");
inline const QString kindKey = QStringLiteral("kind");
inline const QString titleKey = QStringLiteral("title");
inline const QString attributesKey = QStringLiteral("attributes");
inline const QString fromKey = QStringLiteral("from");
inline const QString toKey = QStringLiteral("to");
// The cardinality codes (below) of an edge's from and to ends.
inline const QString startCardKey = QStringLiteral("startCard");
inline const QString endCardKey = QStringLiteral("endCard");

// The attribute rows of an entity.
inline const QString nameKey = QStringLiteral("name");
inline const QString primaryKeyKey = QStringLiteral("isPrimaryKey");
inline const QString uniqueKeyKey = QStringLiteral("isUniqueKey");
inline const QString foreignKeyKey = QStringLiteral("isForeignKey");
inline const QString fkEdgeIdKey = QStringLiteral("fkEdgeId");

} // namespace DiagramKeys

// Cardinality of an edge end, stored under "startCard" and "endCard": the
// values never change.
enum Cardinality : int {
    CardinalityOne = 0,
    CardinalityMany = 1,
    CardinalityZeroOrOne = 2,
    CardinalityZeroOrMany = 3,
};

// How strongly two name stems name the same thing, as a foreign-key column
// names the table it refers to: 12 when they are equal, the length of the
// shorter when one begins the other, 8 when the shorter, of four characters
// or more, lies inside the other, 0 otherwise. Stems shorter than minLength
// score 0.
double foreignKeyNameScore(const QString& a, const QString& b, int minLength);

// The cardinality stored as value, read leniently: Many when it is missing,
// not a whole number, or not one of the four codes.
Cardinality storedCardinality(const QJsonValue& value);
