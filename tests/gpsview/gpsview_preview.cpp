// Shows the graph stack with a recorded track, as the player's inset shows it,
// so that it can be looked at (for example under xvfb-run with a screenshot).
//   gpsview_preview [track.nmea|track.gpx] [seconds before quitting]
#include <GpsGraphModule.h>
#include <GpsGraphStack.h>
#include <MwTestSupport.h>
#include <VGpsTrack.h>

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MwTest::setApplicationIdentity();

    const QStringList args = app.arguments();
    const QString path = args.size() > 1 ? args.at(1) : MwTest::fixturePath(QStringLiteral("gps/babel.nmea"));
    VGpsTrack track;
    if (!track.load(path)) {
        qCritical("Cannot read the track %s: %s", qPrintable(path), qPrintable(track.latestError()));
        return 1;
    }

    QWidget window;
    window.setObjectName(QStringLiteral("previewWindow"));
    GpsGraphModule module(nullptr, nullptr);
    window.setStyleSheet(module.styleSheet() + QStringLiteral("QWidget#previewWindow { background: #262626; }"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* stack = new GpsGraphStack(&window);
    layout->addWidget(stack);
    window.resize(340, 230);
    window.setWindowTitle(QStringLiteral("Graph stack: %1 fixes").arg(track.count()));

    stack->setTrack(&track);
    stack->setMediaTime(float(track.maxMediaTime() / 3));
    window.show();

    const double seconds = args.size() > 2 ? args.at(2).toDouble() : 0;
    if (seconds > 0)
        QTimer::singleShot(int(seconds * 1000), &app, &QApplication::quit);
    return app.exec();
}
