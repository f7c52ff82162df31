#pragma once

// Camera cards on fake volumes for the tests of the configure view, the
// camera clock and the firmware updates: a folder per card under a private
// root, mounted and unmounted through the camera list's fake volume watcher.

#include <Camera.h>
#include <CameraList.h>
#include <FakeMassStorageWatcher.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace CameraCards
{
struct Model
{
    const char* vid;
    const char* pid;
    const char* templateName;
};

// Each camera model's USB identity and settings template.
const Model k720{"115B", "A251", "FW_RTC_Travlen.txt"};
const Model k1080{"115B", "A271", "FW_RTC_Travlen1080.txt"};
const Model kGps{"115B", "A531", "FW_RTC_TravlenGPS.txt"};
const Model kVizo{"115B", "A532", "FW_RTC_TravlenVizo.txt"};
const Model kVyra{"0D64", "5566", "FW_RTC_TravlenVyra.txt"};
const Model kRidi{"0D64", "1700", "FW_RTC_TravlenRidi1700.txt"};
const Model kVyra2{"0D64", "1800", "FW_RTC_TravlenVyra2.txt"};
const Model kVyra3{"0D64", "1900", "FW_RTC_TravlenVyra3.txt"};
const Model kVyra3Japan{"0D64", "1900", "FW_RTC_TravlenVyra3_Japan.txt"};

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline FakeMassStorageWatcher* watcher()
{
    return qobject_cast<FakeMassStorageWatcher*>(CameraList::getCameraList()->watcher());
}

// The fake volume root of the process (set before the camera list starts).
class Volumes
{
public:
    Volumes()
    {
        qputenv("MIRROWSCAPE_FAKE_VOLUMES", QFile::encodeName(mRoot.path()));
        CameraList::getCameraList()->init();
    }

    QString root() const { return mRoot.path(); }

    // Mounts a card holding the model's settings template (CR LF lines) and
    // returns its camera; null when it did not appear within 5 s.
    Camera* mount(const Model& model, const QString& name = QString())
    {
        QByteArray settings = templateSettings(model);
        if (!name.isEmpty())
            settings = withLine(settings, "CAMERA NAME:", name.toUtf8());
        return mountSettings(model, settings);
    }

    // The model's settings template with CR LF lines, as a camera writes it.
    static QByteArray templateSettings(const Model& model)
    {
        QByteArray settings = readFile(QStringLiteral(":/firmware/") + QLatin1String(model.templateName));
        settings.replace("\r\n", "\n");
        settings.replace("\n", "\r\n");
        return settings;
    }

    // The settings with the value of the first line that begins with key
    // replaced (as "FW version:" or "CAMERA NAME:"); unchanged without one.
    static QByteArray withLine(QByteArray settings, const char* key, const QByteArray& value)
    {
        const QByteArray prefix(key);
        int at = settings.startsWith(prefix) ? 0 : settings.indexOf("\n" + prefix);
        if (at < 0)
            return settings;
        if (settings.at(at) == '\n')
            ++at;
        int end = settings.indexOf('\n', at);
        if (end < 0)
            end = settings.size();
        if (end > at && settings.at(end - 1) == '\r')
            --end;
        settings.replace(at, end - at, prefix + value);
        return settings;
    }

    // Mounts a card of the model holding the given settings file bytes.
    Camera* mountSettings(const Model& model, const QByteArray& settings)
    {
        const QString folder = QStringLiteral("CARD%1").arg(++mCount, 2, 10, QLatin1Char('0'));
        const QString staging = mRoot.filePath(QStringLiteral(".staging-") + folder);
        const QString mountPath = mRoot.filePath(folder);
        if (!QDir().mkpath(staging)
            || !writeFile(staging + QStringLiteral("/volume.ini"),
                          QStringLiteral("label=CAM%1\nvid=%2\npid=%3\n")
                              .arg(mCount)
                              .arg(QLatin1String(model.vid), QLatin1String(model.pid))
                              .toUtf8())
            || !writeFile(staging + QStringLiteral("/FW_RTC.txt"), settings) || !QDir().rename(staging, mountPath))
            return nullptr;
        CameraList* list = CameraList::getCameraList();
        watcher()->rescan();
        QElapsedTimer timer;
        timer.start();
        while (list->findCameraByPath(mountPath) < 0 && timer.elapsed() < 5000)
            QTest::qWait(10);
        return list->cameraAtIndex(list->findCameraByPath(mountPath));
    }

    // Takes every card away (mounted or moved aside) and waits until the
    // list is empty.
    void clear()
    {
        QDir root(mRoot.path());
        for (const QFileInfo& entry :
             root.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            QDir(entry.absoluteFilePath()).removeRecursively();
        watcher()->rescan();
        QElapsedTimer timer;
        timer.start();
        while (CameraList::getCameraList()->count() > 0 && timer.elapsed() < 5000)
            QTest::qWait(10);
    }

    // Where an unmounted or ejected card's folder waits.
    QString asidePath(const QString& mountPath, const char* suffix) const
    {
        return mRoot.filePath(QStringLiteral(".") + QFileInfo(mountPath).fileName() + QLatin1String(suffix));
    }

private:
    QTemporaryDir mRoot;
    int mCount = 0;
};
} // namespace CameraCards
