/*
 * Fills a track's list with `count` synthetic fixes spaced 100 ms apart, all with valid status, a
 * 3D fix and fixed dilutions. The fixes are appended to whatever the list already holds.
 */
#pragma once

#include <VGpsTrack.h>

#include <cmath>

// A synthetic drive: fixes every 100 ms, all usable on the map.
inline void fillBenchTrack(VGpsTrack& track, int count)
{
    const QDateTime start(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);
    VGpsDataList& list = track.dataList();
    // Reserving first means appending `count` fixes never regrows the list.
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        VGpsData fix;
        fix.setDateTime(start.addMSecs(qint64(i) * 100));
        fix.setMediaTime(VMediaTime(qint64(i) * 60, 60, 600));
        fix.setLatitude(47.0 + i * 0.00001);
        // Longitude swings up to 0.01 degrees either side of 8.0 as a sine of the index, while
        // latitude rises steadily.
        fix.setLongitude(8.0 + std::sin(i / 500.0) * 0.01);
        fix.setAltitude(400 + std::sin(i / 900.0) * 50);
        fix.setSpeed(12.5 + std::sin(i / 300.0));
        fix.setCourse(90);
        fix.setHorizontalDilution(1.2);
        fix.setVerticalDilution(1.9);
        fix.setPositionDilution(2.1);
        fix.setFixType(3);
        fix.setFixQuality(1);
        fix.setSatellitesTrackedCount(8);
        fix.setStatusValid(true);
        fix.setFixMode(QChar('A'));
        list.append(fix);
    }
}
