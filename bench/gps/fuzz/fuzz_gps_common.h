#pragma once
// Shared set-up of the GPS reader fuzz targets: an application object for the
// settings look-ups, a quiet log, and the writers run on what was read.
#include <VGpsTrack.h>

#include <QsLog.h>

#include <QCoreApplication>

namespace GpsFuzz
{
inline void initialize()
{
    static int argc = 1;
    static char name[] = "fuzz_gps";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::FatalLevel);
}

// Every record format of the first fixes, and the track operations that
// build fillers from the values read.
inline void exercise(VGpsTrack& track)
{
    const int n = qMin(track.count(), 8);
    for (int i = 0; i < n; ++i) {
        const VGpsData& fix = track.at(i);
        for (const char* format : {"nmea", "nmea-raw", "gpx", "csv", "txt", "debug-report"})
            fix.toString(QString::fromLatin1(format), true, true, false);
    }
    track.setValidDataCounts();
    VGpsTrack cleaned;
    cleaned = track;
    cleaned.cleanGPSData(10 * 60 * 1000);
}
} // namespace GpsFuzz
