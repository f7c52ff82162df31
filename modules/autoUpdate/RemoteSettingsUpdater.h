#pragma once

#include "VUpdater.h"

// Fetches, once per run, the INI of application values published for the
// running major version and makes it the remote settings layer. A download
// that failed (HTTP error, redirect, stall, cancel, or larger than a
// settings file can be) sets no layer: the one in use stays.
class RemoteSettingsUpdater : public VUpdater
{
    Q_OBJECT

public:
    static RemoteSettingsUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);
    static RemoteSettingsUpdater* getUpdater() { return sInstance; }

    // "RemoteSettingsUrl" of the shared settings (else the built-in defaults),
    // or the update server's default path; "{version}" becomes the major
    // application version.
    static QString remoteSettingsUrl();

    QString updateName() const override;
    void startUpdateDownload() override {}
    void notifyUserAndStartUpdateInstall() override {}
    bool notifyUserUpdateAvailable() override { return true; }
    void startUpdateInstall() override;

public slots:
    void updateFilesDownloadComplete(bool error) override;

protected:
    // The file of the layer in use stays while a new one downloads.
    QStringList downloadsKeptAtCheck() const override;

private:
    using VUpdater::VUpdater;

    static RemoteSettingsUpdater* sInstance;
};
