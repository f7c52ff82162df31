#pragma once

#include "VUpdater.h"

// Stand-in for the remote settings updater: created and queued like the real one, its
// check ends at once.
class RemoteSettingsUpdater : public VUpdater
{
    Q_OBJECT

public:
    static RemoteSettingsUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);

    QString updateName() const override;

private:
    using VUpdater::VUpdater;
};
