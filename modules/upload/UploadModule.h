#pragma once

#include <VModule.h>

#include <QString>
#include <QStringList>

class VBackgroundTask;
class VMovie;
class VUser;

// Stand-in for the upload module: it uploads nothing. Movies handed to it
// stay listed as pending (so that the window's checks can see them); while
// none is listed it always agrees to quit. It keeps the account it was
// handed.
class UploadModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    UploadModule(VModuleManager* manager, QWidget* parent);

    const char* type() const override { return kModuleType; }
    int canShutdown() override;

    void setUser(VUser* user) { mUser = user; }
    VUser* user() const { return mUser; }

    // Lists the movie file for an upload to the service; false when the
    // path is empty or already listed.
    bool addMovie(VMovie* movie, const QString& path, const QString& serviceName, bool start);
    bool hasFilePathAsPendingOrUploading(const QString& path) const;
    QStringList pendingFilePaths() const { return mPendingPaths; }

signals:
    void taskProgressStatusChanged(VBackgroundTask* task);
    void taskActiveStatusChanged(VBackgroundTask* task);
    void taskListChanged();

private:
    VUser* mUser = nullptr;
    QStringList mPendingPaths;
};
