#pragma once

#include "VUpdater.h"

// Base of the updaters whose work is not built yet: created and queued like
// the others, each check ends its turn at once without a request.
class StandInUpdater : public VUpdater
{
    Q_OBJECT

public:
    using VUpdater::VUpdater;

    void startUpdateAvailableCheck(bool automatic) override;
    void startUpdateDownload() override {}
    void startUpdateInstall() override {}
};
