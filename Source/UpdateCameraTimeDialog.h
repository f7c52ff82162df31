#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class Camera;
class QWidget;

// Sets the clock of the selected camera, or of every connected camera, to
// the computer's time: each camera's settings file is rewritten with the
// time, then a camera that comes back after a reboot is rebooted and waited
// for and any other is unmounted. The interaction is a short run of message
// boxes: the choice between the selected and all cameras (when more than one
// is connected) and the outcome. A camera whose time could not be written is
// not restarted; the outcome names every camera that failed.
class UpdateCameraTimeDialog : public QObject
{
    Q_OBJECT

public:
    explicit UpdateCameraTimeDialog(QWidget* parent);

    // The whole interaction for the camera with that root path. A path that
    // names no listed camera touches nothing and shows nothing.
    void updateCameraTimes(const QString& cameraPath);
    // Sets the time on the listed camera with that root path and restarts
    // it; true when both succeeded.
    bool updateTimeOnCamera(const QString& cameraPath);
    // Sets the time on every listed camera, in list order, restarting each.
    void updateTimeOnAllCameras();

    // One line for each camera that failed since the last updateCameraTimes.
    QStringList failures() const { return mFailures; }

    static QString gpsRemark();

private:
    bool updateCamera(Camera* camera);
    QString failureMessage() const;

    QStringList mFailures;
};
