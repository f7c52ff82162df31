#pragma once

#include "StandInUpdater.h"

// Stand-in for the GPS-assistance data updater: created and queued like the real one, its
// check ends at once.
class AssistNowUpdater : public StandInUpdater
{
    Q_OBJECT

public:
    static AssistNowUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);

    QString updateName() const override;

private:
    using StandInUpdater::StandInUpdater;
};
