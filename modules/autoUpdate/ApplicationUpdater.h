#pragma once

#include "StandInUpdater.h"

// Stand-in for the application updater: it looks for an installer that an
// earlier run downloaded (the "update" state keys) and reports it as being
// installed; it downloads and runs nothing.
class ApplicationUpdater : public StandInUpdater
{
    Q_OBJECT

public:
    static ApplicationUpdater* createUpdater(QSettings* settings, QString& appName, QString& countryCode,
                                             QWidget* parent);

    QString updateName() const override;
    void setUpdaterApplicationDirectory(QString* path);
    QString updaterApplicationDirectory() const { return mApplicationDirectory; }

    // True when a pending installer was found (the program must then end);
    // with startCheck false no new check starts.
    static bool startupCheckForUpdates(bool startCheck);

private:
    using StandInUpdater::StandInUpdater;
    bool updateAvailableAtStartup();

    QString mApplicationDirectory;
    static ApplicationUpdater* sInstance;
};
