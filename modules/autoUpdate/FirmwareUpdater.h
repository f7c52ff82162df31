#pragma once

#include "VUpdater.h"

class CameraUpdateInformation;

// Finds out at every queue run, for each connected camera, whether the
// update server offers newer firmware for the camera's model, and opens the
// firmware update dialog for each camera that has one, one after another in
// camera-list order. The updater itself shows and asks nothing: a failed
// description download ends its turn silently.
class FirmwareUpdater : public VUpdater
{
    Q_OBJECT

public:
    static FirmwareUpdater* createUpdater(QSettings* settings, QString& appName, QString& languageKey, QWidget* parent);
    static FirmwareUpdater* getUpdater() { return gFirmwareUpdater; }

    QString updateName() const override;
    void notifyUserAndStartUpdateInstall() override {}
    // Runs the dialog for every camera that qualifies, then ends the turn.
    void startUpdateDownload() override;
    void startUpdateInstall() override {}

public slots:
    void updateInformationDownloadComplete(bool error) override;
    void updateFilesDownloadComplete(bool error) override;

private slots:
    // Reads the downloaded description into the record of every camera.
    void checkForCameras();

private:
    using VUpdater::VUpdater;
    // Clears what an earlier run offered in the record.
    static void withdrawOffer(CameraUpdateInformation& info);

    static FirmwareUpdater* gFirmwareUpdater;
};
