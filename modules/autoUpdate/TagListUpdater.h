#pragma once

#include "VUpdater.h"

// Fetches, once per run, the list of suggested hashtags and makes it the
// application's current tag list. Until then the built-in list is in use; a
// download that fails or passes the list's size bound leaves the list in
// use as it was.
class TagListUpdater : public VUpdater
{
    Q_OBJECT

public:
    static TagListUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);
    static TagListUpdater* getUpdater() { return sInstance; }

    QString updateName() const override;
    void startUpdateDownload() override {}
    void notifyUserAndStartUpdateInstall() override {}
    bool notifyUserUpdateAvailable() override { return true; }
    void startUpdateInstall() override;

public slots:
    void updateFilesDownloadComplete(bool error) override;

protected:
    // The list in use stays while a new one downloads.
    QStringList downloadsKeptAtCheck() const override;

private:
    using VUpdater::VUpdater;

    static TagListUpdater* sInstance;
};
