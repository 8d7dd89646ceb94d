// Reads pictures and prints how much of each their truth files say was
// read: score_recognition <picture> [<picture> ...], the truth beside each
// picture under the same name with .json. -v prints every entity read, -l
// every link missed or invented with the boxes at its ends, -t every title
// read otherwise than its truth; -o <folder>
// writes each picture there at the size it was worked at with the expected
// boxes drawn green and the boxes found red; -j <folder> reads the truth
// files from that folder instead.
// Built on request only (target score_recognition).

#include "recognition/diagramrecognition.h"
#include "recognition/rasterrecognition.h"
#include "recognition/recognitionscore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

void writeOverlay(const QString& picture, const QString& target, const QList<ExpectedEntity>& expected,
                  const RecognizedDiagram& result)
{
    QImage image(picture);
    if (image.isNull())
        return;
    // Scales the picture to the size the recognizer works at, so the found boxes, which are in
    // that size, land on it. The truth boxes are expected to have been fitted to the same extent
    // beforehand.
    image = image.convertToFormat(QImage::Format_RGB32)
                .scaled(rasterProcessingSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image);
    painter.setBrush(Qt::NoBrush);
    // The truth boxes are drawn wide and green first, then the found boxes thin and red over them,
    // so both stay visible where they coincide.
    painter.setPen(QPen(QColor(0, 200, 0), 3));
    for (const ExpectedEntity& e : expected)
        painter.drawRect(e.box);
    painter.setPen(QPen(QColor(230, 0, 0), 1));
    for (const RecognizedEntity& e : result.entities)
        painter.drawRect(e.box);
    // Links found, between the middles of their boxes: blue, orange where
    // guessed.
    for (const RecognizedLink& l : result.links) {
        // Skips links whose ends are not valid indices into the found entities, since those have
        // no box to draw between.
        if (l.from < 0 || l.to < 0 || l.from >= result.entities.size() || l.to >= result.entities.size())
            continue;
        painter.setPen(QPen(l.guessed ? QColor(240, 140, 0) : QColor(0, 90, 230), 3, Qt::DashLine));
        painter.drawLine(result.entities.at(l.from).box.center(), result.entities.at(l.to).box.center());
    }
    painter.end();
    image.save(target);
}

// Formats a found box as its title and then its integer position and size, for example Order[10,20
// 100x50]. The coordinates are truncated toward zero.
QString boxText(const RecognizedDiagram& result, int index)
{
    const QRectF b = result.entities.at(index).box;
    return QStringLiteral("%1[%2,%3 %4x%5]")
        .arg(result.entities.at(index).title)
        .arg(int(b.x()))
        .arg(int(b.y()))
        .arg(int(b.width()))
        .arg(int(b.height()));
}

// Each title of a box found that was read otherwise than its truth.
void printMisreadTitles(const RecognizedDiagram& result, const QList<ExpectedEntity>& expected,
                        const QList<int>& match)
{
    for (int i = 0; i < expected.size(); ++i) {
        // match holds one entry per truth entity. A negative entry means no box was matched, so
        // there is no title to compare.
        const int found = match.at(i);
        if (found >= 0 && result.entities.at(found).title != expected.at(i).title)
            std::printf("  title %s read as %s\n", qPrintable(expected.at(i).title),
                        qPrintable(result.entities.at(found).title));
    }
}

void printLinks(const RecognizedDiagram& result, const QList<ExpectedEntity>& expected,
                const QList<QPair<int, int>>& joined, const QList<int>& match)
{
    // Looks for a found link between the two found boxes in either direction, since a link counts
    // as read whatever way round it was stored.
    const auto found = [&](int a, int b) {
        return std::any_of(result.links.begin(), result.links.end(), [a, b](const RecognizedLink& l) {
            return (l.from == a && l.to == b) || (l.from == b && l.to == a);
        });
    };
    // For each joined pair of truth entities, match.value returns -1 when either end found no box
    // or the index is outside match. That case is reported as unmatched, with the truth titles,
    // because there are no found boxes to print.
    for (const auto& link : joined) {
        const int a = match.value(link.first, -1), b = match.value(link.second, -1);
        if (a < 0 || b < 0)
            std::printf("  unmatched %s - %s\n", qPrintable(expected.at(link.first).title),
                        qPrintable(expected.at(link.second).title));
        else if (!found(a, b))
            std::printf("  missed %s - %s\n", qPrintable(boxText(result, a)), qPrintable(boxText(result, b)));
    }
    int guessedRight = 0, guessedWrong = 0, guessedMarkedRight = 0, guessedMarkedWrong = 0;
    for (const RecognizedLink& l : result.links) {
        // match maps truth index to found index, so indexOf goes the other way: it gives the truth
        // entity that each end of a found link stands for, or -1 if that box matched none.
        const int a = int(match.indexOf(l.from)), b = int(match.indexOf(l.to));
        // A found link is invented when either end matches no truth entity, or when the truth
        // joins its two entities in neither order.
        const bool invented = a < 0 || b < 0 || !(joined.contains({a, b}) || joined.contains({b, a}));
        if (invented)
            std::printf("  invented%s %s - %s\n", l.guessed ? " (guessed)" : "", qPrintable(boxText(result, l.from)),
                        qPrintable(boxText(result, l.to)));
        // Guessed links are split by whether the truth bears them out. Those that also carry a
        // many mark (markedMany of 0 or more) are counted a second time in the marked pair of
        // counters.
        if (l.guessed)
            ++(invented ? guessedWrong : guessedRight);
        if (l.guessed && l.markedMany >= 0)
            ++(invented ? guessedMarkedWrong : guessedMarkedRight);
    }
    std::printf("  guessed: %d right, %d invented; marked %d right, %d invented\n", guessedRight, guessedWrong,
                guessedMarkedRight, guessedMarkedWrong);
    // Links whose ends the marks drawn told apart, and of those the ones the
    // truth orients the same way.
    int marked = 0, markedRight = 0;
    // Counts the found links whose marks settled which end is which, for each truth link. If
    // several found links join the same pair, each one counts.
    for (const auto& link : joined) {
        const int a = match.value(link.first, -1), b = match.value(link.second, -1);
        for (const RecognizedLink& l : result.links)
            if (a >= 0 && b >= 0 && a != b && l.markedMany >= 0 && ((l.from == a && l.to == b) || (l.from == b && l.to == a))) {
                ++marked;
                // Right when the found link starts at the box matched to the truth link's first
                // entity. For example, truth (2, 5) matched to found (7, 3) is right for a link 7
                // to 3 and wrong for 3 to 7.
                markedRight += l.from == a;
            }
    }
    std::printf("  marks: %d told, %d right\n", marked, markedRight);
}

// The optional ends (a circle drawn) of the links found, where the truth
// gives them: ends told, ends read right.
void printOptionalEnds(const QString& truth, const RecognizedDiagram& result, const QList<ExpectedEntity>& expected,
                       const QList<int>& match)
{
    // The truth file is read a second time here for its links' optional-end fields. A file that
    // will not open just prints nothing.
    QFile file(truth);
    if (!file.open(QIODevice::ReadOnly))
        return;
    int told = 0, right = 0, drawn = 0, read = 0;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("links")).toArray()) {
        const QJsonObject o = value.toObject();
        // Only truth links that state oneOptional are scored. manyOptional reads as false when it
        // is absent.
        if (!o.contains(QLatin1String("oneOptional")))
            continue;
        int one = -1, many = -1;
        // Finds the found box for each end by title. If two truth entities share a title, the last
        // one in the list wins.
        for (int i = 0; i < expected.size(); ++i) {
            if (expected.at(i).title == o.value(QLatin1String("one")).toString())
                one = match.value(i, -1);
            if (expected.at(i).title == o.value(QLatin1String("many")).toString())
                many = match.value(i, -1);
        }
        for (const RecognizedLink& l : result.links) {
            if (one < 0 || many < 0 || !((l.from == one && l.to == many) || (l.from == many && l.to == one)))
                continue;
            // Each end is read from the found link's side that sits on that entity, whichever way
            // round the link was stored.
            const bool oneRead = l.from == one ? l.fromOptional : l.toOptional;
            const bool manyRead = l.from == one ? l.toOptional : l.fromOptional;
            // Each matched link adds two ends told. drawn counts the ends the truth marks
            // optional, read counts the ends found optional, and right counts the ends where the
            // two agree. For example, truth one=true, many=false against read true, true gives
            // told 2, drawn 1, read 2, right 1.
            told += 2;
            drawn += o.value(QLatin1String("oneOptional")).toBool() + o.value(QLatin1String("manyOptional")).toBool();
            read += oneRead + manyRead;
            std::printf("    %s %d/%d - %s %d/%d\n", qPrintable(o.value(QLatin1String("one")).toString()),
                        o.value(QLatin1String("oneOptional")).toBool(), oneRead,
                        qPrintable(o.value(QLatin1String("many")).toString()),
                        o.value(QLatin1String("manyOptional")).toBool(), manyRead);
            right += (oneRead == o.value(QLatin1String("oneOptional")).toBool())
                     + (manyRead == o.value(QLatin1String("manyOptional")).toBool());
            // Only the first found link between the pair is scored, so duplicates do not count
            // twice.
            break;
        }
    }
    // Prints the summary only when at least one truth link with optional ends was matched.
    if (told > 0)
        std::printf("  optional ends: %d of %d read right (%d drawn, %d read)\n", right, told, drawn, read);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList pictures = app.arguments().mid(1);
    // Flags may stand anywhere among the pictures. Whatever remains after all the flags are taken
    // out is treated as a picture.
    const bool verbose = pictures.removeAll(QStringLiteral("-v")) > 0;
    QString overlays;
    // -o and -j each take the very next word as their folder, whatever it is, and are taken out
    // before -l and -t. If either stands last, it stays in the list as a picture.
    const int overlayOption = pictures.indexOf(QStringLiteral("-o"));
    if (overlayOption >= 0 && overlayOption + 1 < pictures.size()) {
        overlays = pictures.at(overlayOption + 1);
        pictures.erase(pictures.begin() + overlayOption, pictures.begin() + overlayOption + 2);
    }
    QString truthFolder;
    const int truthOption = pictures.indexOf(QStringLiteral("-j"));
    if (truthOption >= 0 && truthOption + 1 < pictures.size()) {
        truthFolder = pictures.at(truthOption + 1);
        pictures.erase(pictures.begin() + truthOption, pictures.begin() + truthOption + 2);
    }
    const bool listLinks = pictures.removeAll(QStringLiteral("-l")) > 0;
    const bool listTitles = pictures.removeAll(QStringLiteral("-t")) > 0;
    RecognitionScore total;
    for (const QString& picture : qAsConst(pictures)) {
        const QFileInfo info(picture);
        QList<ExpectedEntity> expected;
        QList<QPair<int, int>> joined;
        QSizeF pictureSize;
        QList<bool> oriented;
        // Truth files sit beside their picture unless -j names a folder. completeBaseName keeps
        // all but the last suffix, so a.b.png looks for a.b.json.
        const QString truth = truthFolder.isEmpty() ? info.path() : truthFolder;
        // readTruth also gives the size the truth boxes were drawn at and per-link orientation
        // flags. Pictures without truth are skipped and kept out of the totals.
        if (!readTruth(truth + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".json"), expected,
                       joined, &pictureSize, &oriented)) {
            std::fprintf(stderr, "%s: no truth\n", qPrintable(picture));
            continue;
        }
        QElapsedTimer timer;
        // The time printed covers recognition and scoring together.
        timer.start();
        QString error;
        const RecognizedDiagram result = recognizeDiagram(picture, &error);
        // The truth boxes are rescaled from the truth's picture size to the extent the recognizer
        // worked at, before matching, so both sets of boxes share one frame.
        fitTruthBoxes(expected, pictureSize, result.extent);
        QList<int> match;
        // scoreRecognition fills match, one found index per truth entity. The title, link and
        // overlay listings below all depend on it.
        const RecognitionScore score = scoreRecognition(result, expected, joined, &match, oriented);
        std::printf("%s (%lld ms): %s\n", qPrintable(info.fileName()), timer.elapsed(), qPrintable(score.describe()));
        if (verbose) {
            for (const RecognizedEntity& e : result.entities) {
                QStringList names;
                for (const RecognizedAttribute& a : e.attributes)
                    names.append(a.name + QLatin1Char(':') + a.type);
                std::printf("  [%d %d %d %d] %s | %s\n", int(e.box.x()), int(e.box.y()), int(e.box.width()),
                            int(e.box.height()), qPrintable(e.title), qPrintable(names.join(QStringLiteral(", "))));
            }
            for (const RecognizedLink& l : result.links) {
                if (l.from >= 0 && l.to >= 0 && l.from < result.entities.size() && l.to < result.entities.size())
                    std::printf("  link %s - %s\n", qPrintable(result.entities.at(l.from).title),
                                qPrintable(result.entities.at(l.to).title));
            }
        }
        if (listTitles)
            printMisreadTitles(result, expected, match);
        if (!overlays.isEmpty())
            writeOverlay(picture, overlays + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".png"),
                         expected, result);
        if (listLinks) {
            printLinks(result, expected, joined, match);
            printOptionalEnds(truth + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".json"), result,
                              expected, match);
        }
        // The totals are the sum of each picture's counts, field by field, so the final line
        // describes them as one pooled result rather than an average of each picture's describe
        // output.
        total.boxes += score.boxes;
        total.expectedBoxes += score.expectedBoxes;
        total.extraBoxes += score.extraBoxes;
        total.titles += score.titles;
        total.attributes += score.attributes;
        total.expectedAttributes += score.expectedAttributes;
        total.links += score.links;
        total.expectedLinks += score.expectedLinks;
        total.inventedLinks += score.inventedLinks;
        total.characters += score.characters;
        total.charactersRight += score.charactersRight;
        total.types += score.types;
        total.expectedTypes += score.expectedTypes;
        total.keyed += score.keyed;
        total.keysRight += score.keysRight;
        total.ends += score.ends;
        total.endsRight += score.endsRight;
    }
    std::printf("all: %s\n", qPrintable(total.describe()));
    return 0;
}
