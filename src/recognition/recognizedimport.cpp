/*
 * Brings a recognised picture into a scene: recognition, then refusal of what breaks the file
 * limits or is no diagram, then loading through the diagram's JSON form and drawing the links as
 * edges. recognizeImportableDiagram answers every refusal with an empty diagram, and
 * importRecognizedDiagram takes that emptiness as failure. Edges are added after loadFromJson, so
 * that link indices can be turned into the scene's entity items by id.
 */
#include "recognition/recognizedimport.h"

#include "diagram/entityitem.h"
#include "diagram/erscene.h"
#include "edges/edgeitem.h"
#include "model/diagramjson.h"
#include "model/filelimits.h"
#include "recognition/diagramrecognition.h"
#include "recognition/recognizedkeys.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

RecognizedDiagram recognizeImportableDiagram(const QString& path, QString* error, const QStringList& families)
{
    // Reading a large picture takes seconds.
    RecognizedDiagram diagram = recognizeDiagram(path, error, families);
    // An error already set by recognition is kept; this sentence only fills an empty one.
    if (diagram.entities.isEmpty()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("No ER entities were recognized in the image.");
        return RecognizedDiagram();
    }
    // What Open would refuse is not brought in either.
    filelimits::Counts found;
    found.entities = diagram.entities.size();
    found.edges = diagram.links.size();
    for (const RecognizedEntity& entity : diagram.entities) {
        found.largestEntityRows = std::max<qint64>(found.largestEntityRows, entity.attributes.size());
        found.rows += entity.attributes.size();
    }
    QString refusal = filelimits::excessText(found);
    // Boxes that hold nothing readable would only bring invented tables.
    if (refusal.isEmpty())
        refusal = notADiagramReason(diagram);
    if (!refusal.isEmpty()) {
        if (error && error->isEmpty())
            *error = refusal;
        return RecognizedDiagram();
    }
    return diagram;
}

bool importRecognizedDiagram(ERScene* scene, const QString& path, QString* error, const QStringList& families,
                             QString* statusLine)
{
    if (!scene) {
        if (error)
            *error = QStringLiteral("No scene available.");
        return false;
    }
    const RecognizedDiagram diagram = recognizeImportableDiagram(path, error, families);
    if (diagram.entities.isEmpty())
        return false;
    RecognitionCounts counts = countRecognized(diagram);
    // The relationships reported are the edges actually drawn, not the links recognised.
    counts.relationships = loadRecognizedDiagram(scene, diagram);
    if (statusLine)
        *statusLine = recognitionStatusLine(counts);
    return true;
}

int loadRecognizedDiagram(ERScene* scene, const RecognizedDiagram& diagram)
{
    const QJsonObject json = buildErJson(diagram);
    scene->loadFromJson(json);

    QHash<QString, EntityItem*> byId;
    for (EntityItem* entity : scene->entityItems()) {
        // With repeated ids the first item found wins.
        if (!byId.contains(entity->id()))
            byId.insert(entity->id(), entity);
    }
    QList<EntityItem*> mapped;
    // Link indices are used as positions in this list, so it follows the JSON's entity order; an
    // id without an item gives a null entry, whose links are skipped.
    for (const QJsonValue& value : json.value(DiagramKeys::entitiesKey).toArray())
        mapped.append(byId.value(value.toObject().value(DiagramKeys::idKey).toString()));

    // The foreign-key row of each link is settled with the keys.
    const RecognizedKeySettlement settled = settleRecognizedKeys(diagram);
    QSet<QPair<EntityItem*, EntityItem*>> connected;
    for (int l = 0; l < diagram.links.size(); ++l) {
        const RecognizedLink& link = diagram.links.at(l);
        if (link.from < 0 || link.to < 0 || link.from >= mapped.size() || link.to >= mapped.size())
            continue;
        EntityItem* a = mapped.at(link.from);
        EntityItem* b = mapped.at(link.to);
        // Only the first link between two tables, in either direction, becomes an edge; self-links
        // are dropped.
        if (!a || !b || a == b || connected.contains(qMakePair(a, b)) || connected.contains(qMakePair(b, a)))
            continue;
        // When the target got no attributes of its own, the scene creates its foreign-key rows and
        // no settled row is marked.
        const bool createFKs = link.to < diagram.entities.size() && diagram.entities.at(link.to).attributesSynthesized;
        EdgeItem* edge = scene->createEdge(a, b, createFKs);
        // A failed edge leaves the pair unrecorded, so a later link between the same tables is
        // still tried.
        if (!edge)
            continue;
        const int foreignKeyRow = settled.foreignKeyRows.value(l, -1);
        if (!createFKs && foreignKeyRow >= 0 && foreignKeyRow < b->attributeCount())
            b->markAttributeForeignKey(foreignKeyRow, edge->id());
        // One or ZeroOrOne at the from end, Many or ZeroOrMany at the to end, by the circles
        // drawn; the path is redrawn afterwards.
        edge->setStartCard(link.fromOptional ? CardinalityZeroOrOne : CardinalityOne);
        edge->setEndCard(link.toOptional ? CardinalityZeroOrMany : CardinalityMany);
        edge->updatePath();
        connected.insert(qMakePair(a, b));
    }
    // One pair is recorded per edge drawn, so this counts the edges created.
    return int(connected.size());
}
