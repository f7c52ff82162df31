#pragma once

#include "MassStorageDevice.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Camera;
class CameraWait;
class MassStorageWatcher;

// The cameras connected to the computer. At start-up it makes the volume
// watcher, turns every mounted camera volume into a camera object and adds
// simulated cameras from copies of a settings file; then it follows the
// watcher's mount and unmount signals and tells the rest of the program
// through deviceAdded, deviceRemoved and cameraNameChanged.
//
// The list owns its cameras. A camera that leaves the list (its volume was
// unmounted, or a newer object for the same folder replaced it) is announced
// with deviceRemoved and kept alive until the list goes, since receivers
// may still hold it.
class CameraList : public QObject
{
    Q_OBJECT

public:
    // The process-wide list, made on first use.
    static CameraList* getCameraList();

    explicit CameraList(QObject* parent = nullptr);
    ~CameraList() override;

    // Start-up, once: the watcher of this system, the cameras mounted now,
    // the volume signals and the simulated cameras.
    void init();
    // The same with a given watcher (taken over), for tests.
    void init(MassStorageWatcher* watcher);

    Camera* cameraAtIndex(int index) const;
    int findCameraByPath(const QString& path) const;
    int hasCamera(const Camera* camera) const;
    Camera* getCamera(const QString& rootPath, const QString& volumeName, const QString& identity) const;
    void addCameraToList(const QString& rootPath, const QString& volumeName, const QString& identity,
                         bool checkKnown);
    Camera* addCamera(const QString& rootPath, const QString& volumeName, const QString& identity);
    void removeCamera(Camera* camera);

    bool hasGpsCameras() const;
    bool hasBluetoothCameras() const;
    bool hasConfigurableCameras() const;
    bool allCamerasBootable() const;

    bool unmountCamera(Camera* camera);
    bool rebootCamera(Camera* camera);
    // Reboots the camera and waits until a camera with its CUID mounts
    // again (true) or the reboot time-out ends (false).
    bool rebootCameraWithWait(Camera* camera);
    void setRebootTimeout(int milliseconds) { mRebootTimeoutMs = milliseconds; }
    int rebootTimeout() const { return mRebootTimeoutMs; }

    void writeCameraListToLog();

    void addCameraFromFwRtcFile(const QString& path);
    // Adds a simulated camera from a settings file named "fw_rtc.txt" (any
    // case); an empty path asks the user for one.
    static void selectAndAddCameraFromFwRtcFile(const QString& path);

    MassStorageWatcher* watcher() const { return mWatcher; }
    int count() const { return mCameras.size(); }

    // The connected cameras in order; read by the views and the updaters.
    QList<Camera*> mCameras;

signals:
    void deviceAdded(Camera& camera);
    void deviceRemoved(Camera& camera);
    void cameraNameChanged(const Camera* camera);

public slots:
    void onDeviceAdded(MassStorageDevice massStorageDevice);
    void onDeviceRemoved(MassStorageDevice massStorageDevice);
    void onDeviceRebootTimeout();

private:
    void buildCameraList();
    void addSimulatedCameras();
    void tryCameraFolders(int count);
    void selectAndAdd(const QString& path);
    void listCamera(Camera* camera, int index);
    void retireCamera(Camera* camera);
    // The model code a camera made from this identity keeps.
    static int storedCameraType(const QString& identity);

    MassStorageWatcher* mWatcher = nullptr;
    bool mInitialized = false;
    QString mRebootCuid;
    bool mRebootWaiting = false;
    bool mRebootCameBack = false;
    bool mRebootTimedOut = false;
    int mRebootTimeoutMs = 60000;
    QPointer<CameraWait> mRebootWait;
    // Cameras that left the list, kept for whoever still holds them.
    QList<Camera*> mRetiredCameras;
};
