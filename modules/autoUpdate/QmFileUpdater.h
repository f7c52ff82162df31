#pragma once

#include "StandInUpdater.h"

// Stand-in for the translations updater: created and queued like the real one, its
// check ends at once.
class QmFileUpdater : public StandInUpdater
{
    Q_OBJECT

public:
    static QmFileUpdater* createUpdater(QSettings* settings, bool firstStage, QString& appName, QWidget* parent);

    QString updateName() const override;

private:
    using StandInUpdater::StandInUpdater;
};
