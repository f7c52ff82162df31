#pragma once

#include "TravlenApplication.h"

#include <QList>
#include <QMutex>

// The application class of this program: the user account, the list of
// running background tasks and the hashtag list path. The program registers
// its module classes and binds the account to them from above.
class MirrowscapeApplication : public TravlenApplication
{
    Q_OBJECT

public:
    MirrowscapeApplication(int& argc, char** argv, const QString& organisation, const QString& applicationName,
                           const QString& version);
    ~MirrowscapeApplication() override;

    bool initializeApplication(const QString& displayName, QWidget* mainWindow, const QString& styleSheetPath,
                               const char* const* moduleTypes, int count) override;
    int applicationType() const override;
    void addBackgroundTask(VBackgroundTask* task) override;
    VBackgroundTask* backgroundTask(BackgroundTaskType_t type) override;

    VUser* user() { return &mUser; }
    const VUser* user() const { return &mUser; }

    // The downloaded hashtag list when it exists, else the built-in one.
    static QString tagListFilePath();
    static QString mTagListFilePath;

private slots:
    void backgroundTaskDone(QObject* task);
    void backgroundTaskDestroyed(QObject* task);

private:
    void removeBackgroundTask(QObject* task);

    QList<VBackgroundTask*> mBackgroundTasks;
    QMutex mBackgroundTaskMutex;
};

extern MirrowscapeApplication* mirrowscapeApp;
