#pragma once

#include <VUpdater.h>

// An updater that only counts how often the queue started it and lets the
// queue end at once.
class CountingUpdater : public VUpdater
{
public:
    CountingUpdater() : VUpdater(nullptr, nullptr, nullptr, nullptr, nullptr) { mEnabled = true; }
    QString updateName() const override { return QStringLiteral("counting"); }
    void startUpdateAvailableCheck(bool) override
    {
        ++starts;
        emit updateCheckComplete(false, true);
    }
    void startUpdateDownload() override {}
    void startUpdateInstall() override {}
    int starts = 0;
};
