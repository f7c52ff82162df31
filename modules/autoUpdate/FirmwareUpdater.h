#pragma once

#include "StandInUpdater.h"

// Stand-in for the camera firmware updater: created and queued like the real one, its
// check ends at once.
class FirmwareUpdater : public StandInUpdater
{
    Q_OBJECT

public:
    static FirmwareUpdater* createUpdater(QSettings* settings, QString& appName, QString& languageKey, QWidget* parent);

    QString updateName() const override;

private:
    using StandInUpdater::StandInUpdater;
};
