#pragma once

#include "MassStorageWatcher.h"

#include <QMap>

class QFileSystemWatcher;

// Volumes simulated by folders, for tests and for running the program
// without a camera. Every visible sub-folder of the root that holds a
// "volume.ini" (keys label, vid, pid; the ids in hexadecimal) is a mounted
// volume whose mount path is that sub-folder. Adding or removing such a
// folder mounts or unmounts it. Unmount and eject move the folder aside
// (hidden, so no data is lost); an eject after the relabel of a reboot brings
// it back, with its old label, after the reboot delay.
class FakeMassStorageWatcher : public MassStorageWatcher
{
    Q_OBJECT

public:
    static const char* const kVolumeFileName;  // "volume.ini"

    explicit FakeMassStorageWatcher(const QString& rootPath, QObject* parent = nullptr);

    QList<MassStorageDevice> getDeviceList() override;
    bool unmountDevice(QString mountPath) override;
    bool rebootDevice(QString mountPath) override;

    // The volume is the sub-folder of the root that holds path; its
    // identity is that folder's own (its file system and number), so a
    // folder put in place of another at the same path is another card, while
    // the folder moved aside and back (unmount, reboot) is the same.
    QString volumeIdentity(const QString& path) const override;

    void setRebootDelay(int milliseconds) { mRebootDelayMs = milliseconds; }

public slots:
    void rescan();

private:
    QList<MassStorageDevice> readVolumes() const;
    static MassStorageDevice readVolume(const QString& folderPath);
    // Why the folder is no camera, empty when it looks like one.
    static QString notACameraReason(const QString& folderPath);
    // One INFO line for each folder of the root that is no camera, again
    // only when its reason changes.
    void explainFolders();
    bool moveAside(const QString& mountPath, const QString& suffix, QString* hiddenPath);
    void comeBack(const QString& hiddenPath, const QString& mountPath, const QString& label);
    void updateWatchedFolders();

    QString mRootPath;
    QList<MassStorageDevice> mVolumes;  // in folder-name order
    QMap<QString, QString> mExplained;  // folder path -> the reason logged
    QFileSystemWatcher* mFolderWatcher = nullptr;
    int mRebootDelayMs = 2000;
};
