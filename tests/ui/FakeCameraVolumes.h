#pragma once

// Camera volumes of the fake backend under a private folder, for the tests
// and previews of the main window: cards mounted and unmounted at once, movies
// with their camera pictures on a card, and a camera picked in the source list
// as a click picks it.

#include <ApplicationWindow.h>
#include <CameraList.h>
#include <FakeMassStorageWatcher.h>
#include <LeftMenuWidget.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

class FakeCameraVolumes
{
public:
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Movies on the card of the volume folder, each with the camera's JPEG
    // picture of its own colour.
    static void writeCardMovies(const QString& volume, int count)
    {
        const QString folder = volume + QStringLiteral("/DCIM/100MEDIA");
        QDir().mkpath(folder);
        for (int i = 0; i < count; ++i) {
            const QString base = folder + QStringLiteral("/CAM%1").arg(i, 4, 10, QLatin1Char('0'));
            writeBytes(base + QStringLiteral(".MP4"), "movie");
            QImage picture(320, 180, QImage::Format_RGB32);
            picture.fill(QColor::fromHsv(i * 37 % 360, 160, 200));
            picture.save(base + QStringLiteral(".THM"), "JPG");
        }
    }

    // Picks the camera in the window's source list; false when it is not listed.
    static bool selectCamera(ApplicationWindow* window, const QString& root)
    {
        QTreeWidgetItem* devices = window->menuWidget()->devicesItem();
        for (int i = 0; i < devices->childCount(); ++i) {
            if (devices->child(i)->statusTip(0) == root) {
                window->onLeftMenuSelectionChanged(devices->child(i));
                return true;
            }
        }
        return false;
    }

    // Makes the camera list watch this folder (once a process).
    void install()
    {
        mWatcher = new FakeMassStorageWatcher(mDir.path());
        CameraList::getCameraList()->init(mWatcher);
    }
    bool isValid() const { return mDir.isValid(); }
    FakeMassStorageWatcher* watcher() const { return mWatcher; }

    // A Vyra3 camera of that name (CUID the folder's name), with movies on
    // its card; its root path.
    QString mount(const QString& folder, const QString& name, int movies = 0)
    {
        const QString staging = mDir.filePath(QStringLiteral(".staging-") + folder);
        QDir().mkpath(staging);
        writeBytes(staging + QStringLiteral("/volume.ini"), "label=VYRA3\nvid=0D64\npid=1900\n");
        writeBytes(staging + QStringLiteral("/FW_RTC.txt"),
                   "FW version:1900 V3.00\r\nCAMERA NAME:" + name.toUtf8() + "\r\nCUID:" + folder.toUtf8() + "\r\n");
        writeCardMovies(staging, movies);
        const QString root = mDir.filePath(folder);
        QDir().rename(staging, root);
        mWatcher->rescan();
        return QDir(root).absolutePath();
    }
    void unmount(const QString& root)
    {
        QDir(root).removeRecursively();
        mWatcher->rescan();
    }
    // The camera pulled out with its card whole: the volume goes, its files
    // stay in a hidden folder beside it; the hidden folder's path.
    QString unplug(const QString& root)
    {
        const QString aside = QFileInfo(root).absolutePath() + QStringLiteral("/.unplugged-") + QFileInfo(root).fileName();
        QDir().rename(root, aside);
        mWatcher->rescan();
        return aside;
    }
    // The card unplugged with unplug() put back at its root.
    void plugBack(const QString& aside, const QString& root)
    {
        QDir().rename(aside, root);
        mWatcher->rescan();
    }
    void unmountAll()
    {
        for (const QString& name : QDir(mDir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            QDir(mDir.filePath(name)).removeRecursively();
        mWatcher->rescan();
    }

private:
    QTemporaryDir mDir;
    FakeMassStorageWatcher* mWatcher = nullptr;
};
