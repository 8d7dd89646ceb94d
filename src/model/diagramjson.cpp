/*
 * Scores how closely two name stems match when guessing a foreign key's target, and reads a stored
 * cardinality code back, falling back to Many.
 */
#include "model/diagramjson.h"

#include <cmath>

double foreignKeyNameScore(const QString& a, const QString& b, int minLength)
{
    if (a.size() < minLength || b.size() < minLength)
        return 0.0;
    if (a == b)
        return 12.0;
    const QString& shorter = a.size() <= b.size() ? a : b;
    const QString& longer = a.size() <= b.size() ? b : a;
    if (longer.startsWith(shorter))
        return shorter.size();
    if (shorter.size() >= 4 && longer.contains(shorter))
        return 8.0;
    return 0.0;
}

Cardinality storedCardinality(const QJsonValue& value)
{
    if (!value.isDouble())
        return CardinalityMany;
    const double d = value.toDouble();
    // Values such as 1.5, -1 or 4 fail here, so only 0, 1, 2 or 3 reach the cast.
    if (d != std::floor(d) || d < CardinalityOne || d > CardinalityZeroOrMany)
        return CardinalityMany;
    return static_cast<Cardinality>(static_cast<int>(d));
}
