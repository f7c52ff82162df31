#pragma once

#include <QObject>

// Stand-in for the process-wide list of connected cameras: it watches no
// volume and lists no camera.
class CameraList : public QObject
{
    Q_OBJECT

public:
    static CameraList* getCameraList();

    void init();
    void writeCameraListToLog() const;
    int count() const { return 0; }

private:
    CameraList() = default;
    bool mInitialized = false;
};
