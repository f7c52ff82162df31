// Renders the map inset pictures of a synthetic 4 Hz track (track and three
// read-outs, 430 x 340): "inset_render FOLDER COUNT" writes COUNT SVG and PNG
// pairs; with "--svg-only" it writes the SVG documents alone, as input for
// another renderer.
#include <ExportSvg.h>
#include <VGpsTrack.h>
#include <VStringUtils.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QtMath>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: inset_render FOLDER COUNT [--svg-only]\n");
        return 2;
    }
    const QString folder = QDir(args.at(1)).absolutePath() + QLatin1Char('/');
    const int count = args.at(2).toInt();
    const bool svgOnly = args.contains(QStringLiteral("--svg-only"));

    // A wandering drive: some 5 to 25 m/s, climbing and falling.
    VGpsTrack track;
    double latitude = 47.0, longitude = 8.0, distance = 0;
    for (int i = 0; i < count; ++i) {
        const double t = i / 4.0;
        const double speed = 15 + 10 * qSin(t / 40);
        const double heading = t / 90;
        latitude += speed * 0.25 * qCos(heading) / 111000.0;
        longitude += speed * 0.25 * qSin(heading) / 76000.0;
        distance += speed * 0.25;
        VGpsData fix;
        fix.setDateTime(QDateTime(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC).addMSecs(qint64(t * 1000)));
        fix.setLatitude(latitude);
        fix.setLongitude(longitude);
        fix.setSpeed(speed);
        fix.setAltitude(400 + 80 * qSin(t / 300));
        fix.setDistanceTravelled(distance);
        fix.setStatusValid(true);
        track.dataList().append(fix);
    }

    ExportSvg renderer(&track, true, 418, 260, 430, 272);
    if (svgOnly) {
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            QString svg = renderer.trackAsSvg(i, true, true, true, true);
            renderer.embedNumerics(svg, i, true, true, true);
            if (!VStringUtils::writeStringToFile(folder + ExportSvg::sequenceName(QStringLiteral("inset"), i)
                                                     + QStringLiteral(".svg"),
                                                 svg))
                return 1;
        }
        return 0;
    }
    return renderer.renderTrackAsImages(folder, true, true, true, true, 1.0, QStringLiteral("png"),
                                        QStringLiteral("inset"))
                   .isEmpty()
               ? 1
               : 0;
}
