#pragma once

#include "VUpdater.h"

#include <QStringList>

// Fetches, once per run, the list of suggested hashtags and makes it the
// application's current tag list. Until then, and when the download fails,
// the built-in list stays in use.
class TagListUpdater : public VUpdater
{
    Q_OBJECT

public:
    static TagListUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);
    static TagListUpdater* getUpdater() { return sInstance; }

    // The tags of a tag-list file (one per line, Latin-1 up to a NUL, blanks
    // trimmed, empty lines skipped), sorted without regard to letter case.
    static QStringList readTags(const QString& path);

    QString updateName() const override;
    void startUpdateDownload() override {}
    void notifyUserAndStartUpdateInstall() override {}
    bool notifyUserUpdateAvailable() override { return true; }
    void startUpdateInstall() override;

public slots:
    void updateFilesDownloadComplete(bool error) override;

private:
    using VUpdater::VUpdater;

    static TagListUpdater* sInstance;
};
