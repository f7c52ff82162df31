#pragma once

#include "VUpdater.h"

// Fetches the GPS-assistance data file at every queue run in which a GPS
// camera is connected and marks every connected GPS camera to receive it;
// the camera updater, queued right behind, copies it onto the cards. The
// index page is fetched first: its "time" line is recorded. Both downloads
// have a size bound; a data file that fails or passes it reaches no card,
// which keeps the data it has. Nothing is shown to the user.
class AssistNowUpdater : public VUpdater
{
    Q_OBJECT

public:
    static AssistNowUpdater* createUpdater(QSettings* settings, QString& appName, QWidget* parent);
    static AssistNowUpdater* getUpdater() { return gAssistNowUpdater; }

    // The number after "time" on the first line that begins with "time"; 0
    // without such a line or when the rest is not a plain decimal number.
    static quint32 assistNowTime(const QStringList& indexLines);

    QString updateName() const override;
    void notifyUserAndStartUpdateInstall() override {}
    void startUpdateDownload() override;
    void startUpdateInstall() override;

    quint32 lastAssistNowTime() const { return mAssistNowTime; }

public slots:
    void updateInformationDownloadComplete(bool error) override;
    void updateFilesDownloadComplete(bool error) override;

private slots:
    void checkForCameras();

private:
    using VUpdater::VUpdater;

    static AssistNowUpdater* gAssistNowUpdater;
    quint32 mAssistNowTime = 0;
};
