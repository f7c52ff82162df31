#pragma once

#include "StandInUpdater.h"

// Stand-in for the per-camera installs updater: created and queued like the real one, its
// check ends at once.
class CameraUpdater : public StandInUpdater
{
    Q_OBJECT

public:
    static CameraUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);

    QString updateName() const override;

private:
    using StandInUpdater::StandInUpdater;
};
