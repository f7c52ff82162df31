#pragma once

#include "VUpdater.h"

// The installs on connected cameras that need no download of their own, at
// every queue run: each camera of a model with a first-time setup that this
// user has not met before goes through the first-time wizard (and is known
// afterwards, however the wizard ended), and each camera that the
// GPS-assistance updater marked receives its data file.
class CameraUpdater : public VUpdater
{
    Q_OBJECT

public:
    static CameraUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);
    static CameraUpdater* getUpdater() { return gCameraUpdater; }

    QString updateName() const override;
    // Goes to the installs at once: nothing is fetched.
    void startUpdateAvailableCheck(bool automatic) override;
    void startUpdateDownload() override {}
    void startUpdateInstall() override;

private:
    using VUpdater::VUpdater;

    static CameraUpdater* gCameraUpdater;
};
