#pragma once

#include <MediaFixtures.h>

#include <QDateTime>
#include <QVector>

namespace SessionTest
{
// The first fix of the fixture tracks.
inline QDateTime gpsFixtureStart()
{
    return QDateTime(QDate(2012, 6, 1), QTime(10, 0, 0), Qt::UTC);
}

// A GPS text track of `count` fixes a second apart, going north by 0.001
// degrees a second from the latitude.
inline QVector<MediaFixtures::Sample> gpsFixes(double latitude, int count)
{
    QVector<MediaFixtures::Sample> samples;
    for (int i = 0; i < count; ++i)
        samples.append({MediaFixtures::rmc(gpsFixtureStart().addSecs(i), latitude + 0.001 * i, 8.5) + "\n", 1000});
    return samples;
}

// Three seconds of picture and sound, then a GPS track of three fixes: the
// tracks video, audio and text in that order.
inline bool makeSoundGpsMovie(const QString& path, double latitude)
{
    return MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=3", "-frames:v", "30", "-c:v", "libx264", "-preset",
                                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path})
        && MediaFixtures::addTextTrack(path, gpsFixes(latitude, 3), 1000);
}
} // namespace SessionTest
