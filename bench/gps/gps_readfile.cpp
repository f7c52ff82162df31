// Reads a GPS file into a track, as the program does: the peer of
// "gpsbabel -i X -f file -o gpx -F /dev/null" in bench/compare-gpsbabel.sh.
// Usage: gps_readfile <file> [nmea|gpx]
#include <VGpsTrack.h>

#include <QsLog.h>

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::ErrorLevel);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: gps_readfile <file> [format]\n";
        return 2;
    }
    VGpsTrack track;
    const bool ok = track.load(args.at(1), args.value(2));
    QTextStream(stdout) << "read " << track.count() << " fixes: " << (ok ? "ok" : "failed") << "\n";
    return ok ? 0 : 1;
}
