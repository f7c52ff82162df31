#pragma once

#include <VGpsTrack.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Small tracks for the graph tests, with every value given, so that the
// expected pixels and labels follow from the numbers here.
namespace GpsViewFixtures
{
struct Fix
{
    double seconds;
    double speed;         // metres per second
    double altitude;      // metres; -9999 for none
    double distance;      // metres since the first fix
    double verticalDilution;
    bool valid = true;    // the receiver's status flag
    bool filler = false;
};

inline VGpsData makeFix(const Fix& f)
{
    VGpsData fix;
    VMediaTime mediaTime(0, 0, 1000);
    mediaTime.setTimeInMilliSeconds(qint64(f.seconds * 1000.0 + 0.5));
    fix.setMediaTime(mediaTime);
    fix.setDateTime(QDateTime(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC).addMSecs(qint64(f.seconds * 1000.0)));
    fix.setLatitude(47.0 + f.seconds * 0.0001);
    fix.setLongitude(8.0);
    fix.setSpeed(f.speed);
    fix.setAltitude(f.altitude);
    fix.setDistanceTravelled(f.distance);
    fix.setVerticalDilution(f.verticalDilution);
    fix.setStatusValid(f.valid);
    if (f.filler) {
        fix.setIsFiller();
        fix.setSpeed(f.speed);
    }
    return fix;
}

// The fixes as given, without the distances being worked out again.
inline void fillTrack(VGpsTrack& track, const QVector<Fix>& fixes)
{
    track.clear();
    VGpsDataList& list = track.dataList();
    for (const Fix& f : fixes)
        list.append(makeFix(f));
}

// Ten fixes a second apart; the first two have no altitude, so the
// elevation series starts at the third fix.
inline QVector<Fix> lateElevationFixes()
{
    QVector<Fix> fixes;
    for (int i = 0; i < 10; ++i)
        fixes.append({double(i), 2.0 + i, i < 2 ? -9999.0 : 300.0 + 10 * i, 15.0 * i, 1.5});
    return fixes;
}
// A home folder of its own while it lives, with a desktop folder or without
// one; HOME and XDG_CONFIG_HOME are given back afterwards.
class TemporaryHome
{
public:
    explicit TemporaryHome(bool desktop)
        : mOldHome(qgetenv("HOME")), mOldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(mHome.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mHome.filePath(QStringLiteral("config"))));
        if (desktop)
            QDir(mHome.path()).mkdir(QStringLiteral("Desktop"));
    }
    ~TemporaryHome()
    {
        qputenv("HOME", mOldHome);
        qputenv("XDG_CONFIG_HOME", mOldConfig);
    }
    // The desktop folder when there is one, else the home folder.
    QString folderThatIsThere() const
    {
        const QString desktop = mHome.filePath(QStringLiteral("Desktop"));
        return QFileInfo(desktop).isDir() ? desktop : mHome.path();
    }

private:
    QTemporaryDir mHome;
    QByteArray mOldHome;
    QByteArray mOldConfig;
};
} // namespace GpsViewFixtures
