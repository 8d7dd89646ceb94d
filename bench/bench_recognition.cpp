// Recognition of painted ER diagrams: a 1600 x 1000 PNG with 12 entities,
// a 3600 x 2400 one with 60 entities, and a 12,777 x 2,972 render (more
// than Qt decodes in one piece), each timed from the file to the oriented
// links, with the peak memory of the largest; and a render of 200 million
// pixels (20,000 x 10,000), read once in a child run of its own so that its
// peak memory is its own. The large pictures are written by child runs of
// this program so that painting them does not count.

#include "benchutil.h"

#include "recognition/diagramrecognition.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

const QStringList families{QStringLiteral("Liberation Sans")};

// count entities on a grid of columns, each with a title band and a few
// attribute rows, joined to their right neighbours and, down the first
// column, to the next row (a tree: lines enclose no paper of their own).
QImage paintDiagram(QSize size, int count, int columns, double scale)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    QFont font(families.first());
    font.setPixelSize(14);
    QFont bold = font;
    bold.setBold(true);
    const int rows = (count + columns - 1) / columns;
    const double cellW = size.width() / scale / columns, cellH = size.height() / scale / rows;
    const QSizeF box(cellW * 0.6, cellH * 0.6);
    p.setPen(QPen(Qt::black, 2));
    for (int i = 0; i < count; ++i) {
        const QPointF at((i % columns) * cellW + cellW * 0.2, (i / columns) * cellH + cellH * 0.2);
        if ((i + 1) % columns != 0 && i + 1 < count)
            p.drawLine(QPointF(at.x() + box.width(), at.y() + box.height() / 2),
                       QPointF(at.x() + cellW, at.y() + box.height() / 2));
        if (i % columns == 0 && i + columns < count)
            p.drawLine(QPointF(at.x() + box.width() / 2, at.y() + box.height()),
                       QPointF(at.x() + box.width() / 2, at.y() + cellH));
    }
    for (int i = 0; i < count; ++i) {
        const QRectF r(QPointF((i % columns) * cellW + cellW * 0.2, (i / columns) * cellH + cellH * 0.2), box);
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.drawLine(QPointF(r.left(), r.top() + 24), QPointF(r.right(), r.top() + 24));
        p.setFont(bold);
        p.drawText(QRectF(r.left(), r.top(), r.width(), 24), Qt::AlignCenter, QStringLiteral("table_%1").arg(i + 1));
        p.setFont(font);
        for (int row = 0; row < 4 && 30 + row * 20 < r.height() - 20; ++row)
            p.drawText(QPointF(r.left() + 8, r.top() + 44 + row * 20),
                       row == 0 ? QStringLiteral("id uuid") : QStringLiteral("column_%1 text").arg(row));
    }
    return image;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Case
{
    const char* what;
    QString path;
    int entities;
    double goalMs;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--paint-large"))
        return paintDiagram(QSize(12777, 2972), 40, 10, 3.55).save(args.at(2)) ? 0 : 1;
    if (args.size() == 3 && args.at(1) == QLatin1String("--paint-huge"))
        return paintDiagram(QSize(20000, 10000), 80, 10, 2.0).save(args.at(2)) ? 0 : 1;
    if (args.size() == 3 && args.at(1) == QLatin1String("--read-huge")) {
        QString error;
        const std::vector<double> ms = timeRuns(1, [&] {
            const int found = recognizeDiagram(args.at(2), &error, families).entities.size();
            std::printf("%d ", found);
        });
        std::printf("%.1f %.0f %s\n", ms.front(), peakMiB(), qPrintable(error));
        return 0;
    }

    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.png"));
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--paint-large"), large}) != 0) {
        std::printf("could not paint the large picture\n");
        return 1;
    }
    const QString small = dir.filePath(QStringLiteral("small.png"));
    const QString medium = dir.filePath(QStringLiteral("medium.png"));
    paintDiagram(QSize(1600, 1000), 12, 4, 1.0).save(small);
    paintDiagram(QSize(3600, 2400), 60, 10, 1.0).save(medium);

    // The largest first, so that the peak of the process is its own.
    const QList<Case> cases{
        {"12,777 x 2,972 PNG, 40 entities", large, 40, 4000},
        {"1600 x 1000 PNG, 12 entities", small, 12, 1000},
        {"3600 x 2400 PNG, 60 entities", medium, 60, 3000},
    };
    int met = 0;
    double largePeak = 0;
    for (const Case& c : cases) {
        int found = 0;
        QString error;
        const std::vector<double> ms = timeRuns(3, [&] {
            found = recognizeDiagram(c.path, &error, families).entities.size();
        });
        if (c.path == large)
            largePeak = peakMiB();
        const double best = *std::min_element(ms.begin(), ms.end());
        const bool ok = best < c.goalMs && found == c.entities;
        met += ok;
        std::printf("%-36s best %8.1f ms (goal under %.0f ms), %d of %d entities found%s\n", c.what, best, c.goalMs,
                    found, c.entities, error.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + error));
    }
    const bool memoryOk = largePeak < 500;
    std::printf("peak memory with the largest picture %.0f MiB (goal under 500 MiB)\n", largePeak);

    // The huge render: its file written, then read by a child of its own.
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    int hugeMet = 0;
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--paint-huge"), huge}) != 0) {
        std::printf("could not paint the huge picture\n");
    } else {
        QProcess reader;
        reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read-huge"), huge});
        reader.waitForFinished(-1);
        const QStringList figures = QString::fromLocal8Bit(reader.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        const int found = figures.value(0).toInt();
        const double ms = figures.value(1).toDouble(), peak = figures.value(2).toDouble();
        const QString error = figures.mid(3).join(QLatin1Char(' '));
        hugeMet = (ms > 0 && ms < 30000 && found == 80) + (peak > 0 && peak < 1536);
        std::printf("%-36s %8.1f ms (goal under 30000 ms), %d of 80 entities found%s\n",
                    "20,000 x 10,000 PNG, 80 entities", ms, found,
                    error.isEmpty() ? "" : qPrintable(QStringLiteral(", ") + error));
        std::printf("peak memory with the huge picture %.0f MiB (goal under 1536 MiB)\n", peak);
    }
    const int goals = met + memoryOk + hugeMet;
    std::printf("goals met: %d of 6%s\n", goals, goals == 6 ? " (all)" : "");
    return 0;
}
