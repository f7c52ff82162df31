/*
 * Keeps the list of connected cameras, one object per camera root folder. init makes or takes the
 * volume watcher, lists the mounted camera volumes, connects the watcher's signals directly and
 * then adds simulated cameras. The mount and unmount slots list or retire cameras and re-emit the
 * event. rebootCameraWithWait sets shared reboot state that onDeviceAdded and the time-out slot
 * change until its wait ends. Cameras that leave the list move to mRetiredCameras and are deleted
 * only with the list.
 */
#include "CameraList.h"

#include "Camera.h"
#include "CameraCardFiles.h"
#include "CameraWait.h"
#include "FirmwareIO.h"
#include "MassStorageWatcher.h"

#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VStringUtils.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QsLog.h>

namespace
{
// The instance getCameraList hands out; the destructor clears it when that instance goes.
CameraList* gTheCameraList = nullptr;

// Lower-case name of a simulated camera's settings file; selectAndAdd compares lowercased names
// against it.
const char* const kSimulatedSettingsFileName = "fw_rtc.txt";
} // namespace

CameraList* CameraList::getCameraList()
{
    // Made lazily on the first call, with no parent.
    if (!gTheCameraList)
        gTheCameraList = new CameraList();
    return gTheCameraList;
}

CameraList::CameraList(QObject* parent) : QObject(parent)
{
}

CameraList::~CameraList()
{
    if (gTheCameraList == this)
        gTheCameraList = nullptr;
    // Released from shared use before it is deleted, undoing the setInUse in init.
    MassStorageWatcher::releaseInUse(mWatcher);
    delete mWatcher;
    // The list owns both its listed and its retired cameras, so both are deleted.
    qDeleteAll(mCameras);
    qDeleteAll(mRetiredCameras);
}

void CameraList::init()
{
    // A second call returns before any watcher is made.
    if (mInitialized)
        return;
    init(MassStorageWatcher::create());
}

void CameraList::init(MassStorageWatcher* watcher)
{
    if (mInitialized)
    {
        // The given watcher is taken over either way, so a surplus one is deleted.
        delete watcher;
        return;
    }
    mInitialized = true;
    mWatcher = watcher;
    // Files of a card are told from another card's through it, also on
    // the threads that scan and import.
    if (mWatcher)
        MassStorageWatcher::setInUse(mWatcher);
    // Mounted cameras are listed before the signals are connected; a volume reported again later
    // is ignored by onDeviceAdded's lookup.
    buildCameraList();
    if (mWatcher)
    {
        // Direct connections run the slots in the thread that emits the signal, not through this
        // object's event loop.
        connect(mWatcher, &MassStorageWatcher::deviceAdded, this, &CameraList::onDeviceAdded, Qt::DirectConnection);
        connect(mWatcher, &MassStorageWatcher::deviceRemoved, this, &CameraList::onDeviceRemoved,
                Qt::DirectConnection);
    }
    // Simulated cameras come last, so mode 1 of addSimulatedCameras sees the mounted cameras when
    // it looks for configurable ones.
    addSimulatedCameras();
}

// ---------------------------------------------------------------------------
// Building the list

void CameraList::buildCameraList()
{
    mCameras.clear();
    if (!mWatcher)
        return;
    const QList<MassStorageDevice> devices = mWatcher->getDeviceList();
    for (const MassStorageDevice& device : devices)
    {
        const QString rootPath = device.mountPath().absoluteFilePath();
        QLOG_INFO() << qPrintable(QStringLiteral("Adding camera from device list.  Volume: ") + rootPath
                                  + QStringLiteral(" , USB ID: ") + device.usbId());
        // checkKnown true: each mounted camera starts its registration query without waiting for
        // the answer.
        addCameraToList(rootPath, device.volumeName(), device.usbId(), true);
    }
}

int CameraList::storedCameraType(const QString& identity)
{
    // A development board is made a plain camera, which keeps "not a camera".
    const int code = Camera::getCameraType(identity);
    // For example, a development-board identity gives kCameraTypeNotACamera here, the code its
    // plain Camera keeps; every other code passes unchanged.
    return code == kCameraTypeDevelopmentBoard ? int(kCameraTypeNotACamera) : code;
}

void CameraList::addCameraToList(const QString& rootPath, const QString& volumeName, const QString& identity,
                                 bool checkKnown)
{
    // Identities of no known model are dropped before any object is made; a development board
    // passes this check.
    if (Camera::getCameraType(identity) == kCameraTypeNotACamera)
        return;
    Camera* camera = addCamera(rootPath, volumeName, identity);
    // addCamera returns null when it listed nothing, and then no query starts.
    if (checkKnown && camera)
        camera->cameraIsKnownOnServer(false);
}

void CameraList::listCamera(Camera* camera, int index)
{
    // A negative index appends; otherwise the entry at index is overwritten, and its old camera
    // must already be retired by the caller.
    if (index < 0)
        mCameras.append(camera);
    else
        mCameras[index] = camera;
    // Each listed camera's rename is forwarded as the list's own cameraNameChanged.
    connect(camera, &Camera::cameraNameChanged, this, &CameraList::cameraNameChanged);
}

void CameraList::retireCamera(Camera* camera)
{
    // Disconnected first, so a retired camera's rename no longer reaches the list's receivers; the
    // contains check keeps a camera from being stored twice.
    disconnect(camera, &Camera::cameraNameChanged, this, &CameraList::cameraNameChanged);
    if (!mRetiredCameras.contains(camera))
        mRetiredCameras.append(camera);
}

Camera* CameraList::addCamera(const QString& rootPath, const QString& volumeName, const QString& identity)
{
    // cameraFromPnpId takes non-const references, hence the local copies.
    QString id = identity;
    QString root = rootPath;
    QString volume = volumeName;
    Camera* camera = Camera::cameraFromPnpId(id, root, volume);
    // A volume without its settings file is not listed: the new object is deleted and null
    // returned.
    if (!QFileInfo::exists(camera->settingsFilePath()))
    {
        QLOG_INFO() << "Camera detected but missing FW_RTC.txt";
        delete camera;
        return nullptr;
    }

    // Cameras are matched by root folder only, so a second object for a listed folder either
    // replaces the old one or is discarded.
    const int index = hasCamera(camera);
    if (index < 0)
    {
        listCamera(camera, -1);
    }
    else if (camera->mCameraType != kCameraTypeNotACamera)
    {
        // The listed object leaves like an unmounted camera: announced, and
        // kept alive for whoever holds it.
        Camera* old = mCameras.at(index);
        retireCamera(old);
        listCamera(camera, index);
        // Announced after the swap, while the old object lives on among the retired cameras.
        emit deviceRemoved(*old);
    }
    else
    {
        // Nothing to replace a listed camera with.
        delete camera;
        return nullptr;
    }

    QLOG_INFO() << qPrintable(QStringLiteral("Camera detected: ") + camera->cameraTypeAsString()
                              + QStringLiteral(", FW version ") + camera->firmwareVersionAsString(false)
                              + QStringLiteral(", ") + rootPath + QLatin1Char(' ') + volumeName + QLatin1Char(' ')
                              + identity);
    return camera;
}

void CameraList::removeCamera(Camera* camera)
{
    if (!camera)
        return;
    const int index = hasCamera(camera);
    if (index < 0)
        return;
    // The entry at that index (the same folder) leaves the list.
    retireCamera(mCameras.takeAt(index));
}

// ---------------------------------------------------------------------------
// Queries

Camera* CameraList::cameraAtIndex(int index) const
{
    // An index outside the list gives null rather than failing.
    if (index < 0 || index >= mCameras.size())
        return nullptr;
    return mCameras.at(index);
}

int CameraList::findCameraByPath(const QString& path) const
{
    for (int i = 0; i < mCameras.size(); ++i)
    {
        const Camera* camera = mCameras.at(i);
        // Three forms match, e.g. for a root "/media/CAM": "/media/CAM", "/media/CAM/" and the
        // camera's settings file path.
        if (camera->mRootPath == path || camera->mRootPath + QLatin1Char('/') == path
            || camera->mFwRtcFilePath == path)
            return i;
    }
    return -1;
}

int CameraList::hasCamera(const Camera* camera) const
{
    // A null camera is never found.
    return camera ? findCameraByPath(camera->mRootPath) : -1;
}

Camera* CameraList::getCamera(const QString& rootPath, const QString& volumeName, const QString& identity) const
{
    // The stored code is compared, not the raw one, so a development board kept as not-a-camera is
    // still found.
    const int code = storedCameraType(identity);
    for (Camera* camera : mCameras)
    {
        // Root, volume name and model code must all match; a trailing slash on the given root is
        // allowed.
        if ((camera->mRootPath == rootPath || camera->mRootPath + QLatin1Char('/') == rootPath)
            && camera->mVolumeName == volumeName && camera->mCameraType == code)
            return camera;
    }
    return nullptr;
}

bool CameraList::hasGpsCameras() const
{
    // False on an empty list, like the two checks that follow.
    for (const Camera* camera : mCameras)
        if (camera->supportsGPS())
            return true;
    return false;
}

bool CameraList::hasBluetoothCameras() const
{
    for (const Camera* camera : mCameras)
        if (camera->supportsBluetooth())
            return true;
    return false;
}

bool CameraList::hasConfigurableCameras() const
{
    for (const Camera* camera : mCameras)
        if (camera->supportsConfiguration())
            return true;
    return false;
}

bool CameraList::allCamerasBootable() const
{
    // True on an empty list.
    for (const Camera* camera : mCameras)
        if (!camera->supportsRemountOnEject())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Volume events

void CameraList::onDeviceAdded(MassStorageDevice massStorageDevice)
{
    const QString rootPath = massStorageDevice.mountPath().absoluteFilePath();
    const QString volumeName = massStorageDevice.volumeName();
    const QString identity = massStorageDevice.usbId();
    // A volume that is already listed is ignored, so nothing is added or announced twice.
    if (getCamera(rootPath, volumeName, identity))
        return;
    addCameraToList(rootPath, volumeName, identity, true);
    // Looked up again, since addCameraToList returns nothing and may have listed nothing (an
    // unknown model, no settings file).
    Camera* camera = getCamera(rootPath, volumeName, identity);
    if (!camera)
        return;
    // Only a camera with the CUID saved by rebootCameraWithWait ends that wait; mRebootWait is a
    // QPointer and is null once the wait object is gone.
    if (mRebootWaiting && camera->mCuid == mRebootCuid)
    {
        mRebootCameBack = true;
        if (mRebootWait)
            mRebootWait->wake();
    }
    // Announced for each newly listed camera, after the reboot check.
    emit deviceAdded(*camera);
}

void CameraList::onDeviceRemoved(MassStorageDevice massStorageDevice)
{
    Camera* camera = getCamera(massStorageDevice.mountPath().absoluteFilePath(), massStorageDevice.volumeName(),
                               massStorageDevice.usbId());
    if (!camera)
        return;
    // Removed first, then announced; the object stays alive as a retired camera, so receivers may
    // still use it.
    removeCamera(camera);
    emit deviceRemoved(*camera);
}

// ---------------------------------------------------------------------------
// Commands

bool CameraList::unmountCamera(Camera* camera)
{
    // Without a watcher there is nothing to ask, and the answer is false.
    if (!camera || !mWatcher)
        return false;
    return mWatcher->unmountDevice(camera->mRootPath);
}

bool CameraList::rebootCamera(Camera* camera)
{
    if (!camera || !mWatcher)
        return false;
    return mWatcher->rebootDevice(camera->mRootPath);
}

void CameraList::onDeviceRebootTimeout()
{
    // Only sets the flag; the predicate in rebootCameraWithWait reads it.
    mRebootTimedOut = true;
}

bool CameraList::rebootCameraWithWait(Camera* camera)
{
    if (!camera)
        return false;
    // One wait at a time: a call made during a wait is refused with false.
    if (mRebootWaiting)
    {
        QLOG_WARN() << "A camera reboot is already being waited for.";
        return false;
    }
    mRebootWaiting = true;
    mRebootCameBack = false;
    mRebootTimedOut = false;
    // The CUID is kept, not the pointer, because the remounted camera arrives as a new object and
    // onDeviceAdded compares mCuid.
    mRebootCuid = camera->mCuid;

    // The wait and its timer belong to this call: a time-out of an earlier
    // wait can never end a later one.
    CameraWait wait(mRebootTimeoutMs);
    connect(&wait, &CameraWait::timedOut, this, &CameraList::onDeviceRebootTimeout);
    // Set before rebootCamera, so a remount reported during that call already wakes this wait.
    mRebootWait = &wait;
    if (!rebootCamera(camera))
    {
        // A refused reboot clears the state and does not wait.
        mRebootWait = nullptr;
        mRebootWaiting = false;
        return false;
    }
    // Returns once the camera came back or the wait timed out.
    wait.until([this]() { return mRebootCameBack || mRebootTimedOut; });
    mRebootWait = nullptr;
    mRebootWaiting = false;
    // If both flags are set, the camera's return wins and the answer is true.
    return mRebootCameBack;
}

void CameraList::writeCameraListToLog()
{
    QLOG_INFO() << qPrintable(QStringLiteral("Number of cameras detected: ") + QString::number(mCameras.size()));
    for (int i = 0; i < mCameras.size(); ++i)
    {
        Camera* camera = mCameras.at(i);
        // Cameras are numbered from 1 in the log.
        QLOG_INFO() << qPrintable(QStringLiteral("Camera #") + QString::number(i + 1) + QStringLiteral(":")
                                  + camera->cameraName() + QStringLiteral(" (") + camera->mRootPath
                                  + QStringLiteral(")"));
    }
}

// ---------------------------------------------------------------------------
// Simulated cameras

void CameraList::addSimulatedCameras()
{
    // The shared settings file (or the built-in defaults), not the remote settings.
    const int mode = VAppSettings::applicationSettings()->value(QStringLiteral("PromptToAddCameraAtStartup"), 0).toInt();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Mode 0, the default, reads a count from a file; 1 prompts only when no configurable camera
    // is listed; 2 always prompts; 3 tries up to ten folders; other values add nothing.
    switch (mode)
    {
    case 0:
    {
        const QString countFile = documents + QStringLiteral("/TravlenCameraCount.txt");
        // Without the count file, mode 0 adds no simulated camera.
        if (!QFileInfo::exists(countFile))
            break;
        bool ok = false;
        int count = VStringUtils::readStringFromFile(countFile).trimmed().toInt(&ok);
        // A file that is present but not a number counts as 1, e.g. an empty file still tries the
        // first folder.
        if (!ok)
            count = 1;
        tryCameraFolders(count);
        break;
    }
    case 1:
        if (!hasConfigurableCameras())
            selectAndAdd(QString());
        break;
    case 2: selectAndAdd(QString()); break;
    case 3: tryCameraFolders(10); break;
    default: break;
    }
}

void CameraList::tryCameraFolders(int count)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Folder 1 is always tried, even for a count of 0 or less; the loop stops at the first folder
    // without a settings file, so count 3 with only folders 1 and 3 adds just folder 1.
    for (int i = 1; i == 1 || i <= count; ++i)
    {
        // The folder's settings file in any letter case, as on a camera card.
        const QString path = CameraCardFiles::rootFilePath(documents + QStringLiteral("/TravlenCamera")
                                                               + QString::number(i),
                                                           QLatin1String(kSimulatedSettingsFileName));
        if (!QFileInfo::exists(path))
            break;
        // The path is not empty, so no dialog opens.
        selectAndAdd(path);
    }
}

void CameraList::selectAndAddCameraFromFwRtcFile(const QString& path)
{
    // The static entry goes through the process-wide list, making it when needed.
    getCameraList()->selectAndAdd(path);
}

void CameraList::selectAndAdd(const QString& path)
{
    QString chosen = path;
    if (chosen.isEmpty())
    {
        QFileDialog dialog(nullptr, QStringLiteral("Select an fw_rtc.txt file to use as a camera"), QString(),
                           QLatin1String(kSimulatedSettingsFileName));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (VModalResponder::exec(dialog) == QDialog::Accepted)
            chosen = dialog.selectedFiles().value(0);
    }
    if (chosen.isEmpty())
        return;
    const QFileInfo file(chosen);
    // The chosen file must be a regular file named like the settings file in any letter case,
    // whether it came from the dialog or a folder.
    if (file.fileName().toLower() != QLatin1String(kSimulatedSettingsFileName) || !file.isFile())
        return;
    addCameraFromFwRtcFile(chosen);
}

void CameraList::addCameraFromFwRtcFile(const QString& path)
{
    // The identity is read from the file itself; its folder becomes the camera root and no volume
    // name is given.
    const QString identity = FirmwareIO::getCameraPnpIdFromFirmwareFile(path);
    const QString rootPath = QFileInfo(path).absolutePath();
    // checkKnown false: a simulated camera starts no registration query.
    addCameraToList(rootPath, QString(), identity, false);
}
