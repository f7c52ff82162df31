/*
 * Sets the clock of one connected camera or all of them, then restarts each one: a camera that
 * supports remounting is rebooted and waited for, and others are unmounted. When more than one
 * camera is connected, updateCameraTimes asks whether to update one or all. It collects failure
 * lines in mFailures and shows one message at the end, with the failures in place of the success
 * text. The object checks a QPointer after the updates and stops using members once it has been
 * destroyed.
 */
#include "UpdateCameraTimeDialog.h"

#include "VMessageBox.h"

#include <Camera.h>
#include <CameraList.h>
#include <FirmwareIO.h>
#include <QsLog.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace
{
// The wait cursor over the whole application for as long as it lives.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    // restore may be called early and then again by the destructor; mActive makes
    // restoreOverrideCursor run once for the single setOverrideCursor, since override cursors
    // stack.
    void restore()
    {
        if (mActive)
            QApplication::restoreOverrideCursor();
        mActive = false;
    }

private:
    bool mActive = true;
};
} // namespace

UpdateCameraTimeDialog::UpdateCameraTimeDialog(QWidget* parent) : QObject(parent) {}

QString UpdateCameraTimeDialog::gpsRemark()
{
    return tr("If the camera's GPS is on, the GPS will be used to set the time");
}

void UpdateCameraTimeDialog::updateCameraTimes(const QString& cameraPath)
{
    // Failures from an earlier call are dropped so the final message reports only this run.
    mFailures.clear();
    CameraList* list = CameraList::getCameraList();
    Camera* selected = list->cameraAtIndex(list->findCameraByPath(cameraPath));
    // A null camera means nothing is connected at cameraPath; nothing is asked or shown then, and
    // the case is only logged.
    if (!selected) {
        QLOG_WARN() << "Camera clock: no connected camera at" << cameraPath;
        return;
    }
    // GPS support is read before any update, because updating may reboot or unmount cameras and
    // relist them as new objects.
    const bool selectedHasGps = selected->supportsGPS();
    const bool anyHasGps = list->hasGpsCameras();

    bool allCameras = false;
    // With a single camera no question is asked, and that camera is updated.
    if (list->count() > 1) {
        const int answer = VMessageBox::showAllYesNoMessageBox(
            tr("Do you want to set the time on the selected camera or all cameras?"), tr("Update All"),
            tr("Selected"), tr("Cancel"));
        // YesToAll selects every camera and Yes only the selected one; any other answer leaves
        // without changing anything.
        if (answer == QMessageBox::YesToAll)
            allCameras = true;
        else if (answer != QMessageBox::Yes)
            return;
        // The selected camera may have been unplugged while the question
        // was open: its time cannot be set, and nothing else is touched.
        if (!allCameras && list->cameraAtIndex(list->findCameraByPath(cameraPath)) != selected) {
            QLOG_WARN() << "Camera clock: the camera at" << cameraPath << "went while the question was open";
            const QString name = selected->cameraName();
            mFailures << tr("Camera %1 is no longer connected; its time was not set.").arg(name);
            VMessageBox::showMessageBox(failureMessage(), VMessageBox::StopIcon, false, false);
            return;
        }
    }

    // This is checked after the updates so that no member is used if this object was deleted in
    // the meantime.
    QPointer<UpdateCameraTimeDialog> self(this);
    WaitCursor waitCursor;
    QString message;
    bool gps = false;
    if (allCameras) {
        // The message is chosen before updating, while the list still describes the cameras as
        // they were.
        if (list->allCamerasBootable())
            message = tr("The time has been updated on the cameras.");
        else
            message = tr("The time has been updated on the cameras.  Some cameras have been ejected from your "
                         "system to set their time.  You will need to unplug and plug these cameras back in if "
                         "you wish to use them.");
        updateTimeOnAllCameras();
        gps = anyHasGps;
    } else {
        // This is read before the update for the same reason: the restart may replace the camera
        // object.
        const bool comesBack = selected->supportsRemountOnEject();
        updateTimeOnCamera(selected->mRootPath);
        if (comesBack)
            message = tr("The time has been updated on the camera.");
        else
            message = tr("The time has been updated on the camera and it has been ejected from your system.  You "
                         "will need to unplug and plug the camera back in if you wish to use it.");
        gps = selectedHasGps;
    }
    // The cursor is restored before the message box, so the box is not shown under the wait
    // cursor.
    waitCursor.restore();
    if (!self)
        return;

    // Any failure replaces the success text entirely, and the GPS remark is still appended after
    // it.
    if (!mFailures.isEmpty())
        message = failureMessage();
    if (gps)
        message += QStringLiteral("<br><br>") + gpsRemark();
    VMessageBox::showMessageBox(message, mFailures.isEmpty() ? VMessageBox::InformationIcon : VMessageBox::StopIcon,
                                false, false);
}

QString UpdateCameraTimeDialog::failureMessage() const
{
    // The box shows rich text: a camera name is escaped.
    QStringList lines;
    // Example: failures "A" and "B<1>" become "A<br>B&lt;1&gt;".
    for (const QString& line : mFailures)
        lines << line.toHtmlEscaped();
    return lines.join(QStringLiteral("<br>"));
}

bool UpdateCameraTimeDialog::updateTimeOnCamera(const QString& cameraPath)
{
    CameraList* list = CameraList::getCameraList();
    // The camera is looked up again by path, so a camera that has gone since is only logged and
    // not used.
    Camera* camera = list->cameraAtIndex(list->findCameraByPath(cameraPath));
    if (!camera) {
        QLOG_WARN() << "Camera clock: no connected camera at" << cameraPath;
        return false;
    }
    return updateCamera(camera);
}

void UpdateCameraTimeDialog::updateTimeOnAllCameras()
{
    QPointer<UpdateCameraTimeDialog> self(this);
    // A rebooted camera is listed again as a new object: walk a copy.
    const QList<Camera*> cameras = CameraList::getCameraList()->mCameras;
    for (Camera* camera : cameras) {
        updateCamera(camera);
        // Stops at once if this object is gone, because the next updateCamera would write to
        // mFailures.
        if (!self)
            return;
    }
}

bool UpdateCameraTimeDialog::updateCamera(Camera* camera)
{
    CameraList* list = CameraList::getCameraList();
    const QString name = camera->cameraName();
    // A camera whose clock write fails is not restarted, and only the write failure is recorded.
    if (!FirmwareIO::updateTimeOnCamera(camera)) {
        QLOG_WARN() << "Camera clock: the time could not be written to" << camera->mRootPath;
        mFailures << tr("The time could not be set on camera %1.").arg(name);
        return false;
    }
    // Remount-capable cameras are rebooted and waited for, and others are unmounted, which matches
    // the ejection text chosen for them.
    const bool restarted =
        camera->supportsRemountOnEject() ? list->rebootCameraWithWait(camera) : list->unmountCamera(camera);
    if (!restarted) {
        QLOG_WARN() << "Camera clock: the camera at" << camera->mRootPath << "was not restarted";
        mFailures << tr("Camera %1 could not be restarted. Unplug it and plug it back in to use it.").arg(name);
    }
    // Returns true only when both the clock write and the restart succeeded.
    return restarted;
}
