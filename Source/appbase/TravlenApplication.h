#pragma once

#include "VApplication.h"

#include <VUser.h>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;
class VHttp;
class VObjectStoreModule;

// The brand's application layer, shared by the maker's programs: the user
// account, the library location with the one-time migration of an older
// SQLite library, the watch over the store module's storage location, the
// maker's host names, server pings and the small uploads of application data
// to the maker's server.
class TravlenApplication : public VApplication
{
    Q_OBJECT

public:
    enum DataUploadType_t
    {
        DataUploadSupportData = 0,
        DataUploadAppLog = 3
    };

    // One upload in flight.
    struct DataUploads_t
    {
        VHttp* request = nullptr;
        QObject* reply = nullptr;  // identity only: the reply whose end is awaited
        DataUploadType_t kind = DataUploadSupportData;
        bool failed = false;
        bool finished = false;
        bool autoDelete = true;
    };

    // Makes the store module that reads an older SQLite library, for its
    // one-time migration.
    using OlderLibraryStoreFactory = std::function<VObjectStoreModule*(VModuleManager* manager, QWidget* parent)>;

    TravlenApplication(int& argc, char** argv, const QString& organisation, const QString& applicationName,
                       const QString& version);
    ~TravlenApplication() override;

    void setOlderLibraryStoreFactory(OlderLibraryStoreFactory factory);

    bool initializeApplication(const QString& displayName, QWidget* mainWindow, const QString& styleSheetPath,
                               const char* const* moduleTypes, int count) override;
    QString appSpecificPath(ApplicationPathType_t type) const override;
    bool createAppSpecificPath(ApplicationPathType_t type) const override;
    void addBackgroundTask(VBackgroundTask* task) override;
    VBackgroundTask* backgroundTask(BackgroundTaskType_t type) override;
    bool openObjectStore(const QString& path) override;
    bool openNamedObjectStore(const QString& path) override;
    // The start-up's opening of the library (openObjectStore with an empty
    // path). When no library folder can be opened the user chooses another
    // folder, until one opens, or quits: false, and the program ends. No
    // main window runs without a library. A run without a user opens the
    // chosen library or none (false): never another in its place. A library
    // opened that cannot be written is told: changes to it are not kept.
    bool openLibraryAtStartup();
    bool closeObjectStore(const QString& path) override;
    QString hmacSecret() const override;
    VModule* instantiateModule(const char* type, QWidget* parent) override;

    static QString facebookHttpUserAgentString();
    static QString facebookHmacSecretKey();
    static bool isTravlenHost(const QString& host);
    // Tests: "localhost" counts as one of the maker's hosts too, so that
    // pages of the loopback server stand in for the maker's site.
    static void setLocalHostIsTravlenForTesting(bool on);
    static bool isTravlenUrl(const QString& url);
    // The longest wait for an answer of the maker's service or of Facebook,
    // in milliseconds: "TravlenComResponseTimeout" seconds (150 when unset or
    // not a positive whole number, a day at most). The one reader of the
    // setting.
    static int travlenComResponseTimeoutMs();

    bool pingServer(const QString& urlKey, const QList<QPair<QString, QString>>& pairs);
    // With wait set, returns only when the reply has arrived (or the request
    // timed out) and then tells whether the server answered "ok".
    bool uploadFileToServer(DataUploadType_t kind, const QString& reason, const QString& comments, bool wait);
    bool uploadAppData(const QString& url, const QString& uid, int launches, bool wait);
    // The uploads still waiting for their reply.
    int pendingDataUploadCount() const { return mDataUploads.size(); }
    // Drops the uploads still waiting for their reply and the ping channel,
    // which ends their network threads: the process may then end without a
    // request in flight on another thread.
    void cancelPendingUploads();

public slots:
    void onStorageLocationUnavailable(QString path);

protected slots:
    void supportDataPostFinished();
    void appLogDataPostFinished();

protected:
    VUser mUser;

private:
    // Tells the user of each open library whose changes cannot be kept.
    void tellWhenLibraryCannotBeWritten();
    // Hands the account the application's signing key, server timestamp,
    // Internet flag, session parameters and host rule.
    static void installAccountEnvironment();
    // Records the request's reply; the entry is found by its request.
    void dataPostFinished(DataUploadType_t kind, QObject* reply);
    bool startDataUpload(DataUploadType_t kind, VHttp* request, QNetworkReply* reply, bool wait, int timeoutMs);
    bool migrateOlderLibrary(const QString& location);
    // The cleaned library folder that path names: the stored library
    // location for an empty path, the default library for none.
    QString libraryLocationFor(const QString& path) const;
    // Opens that folder (migrated first, reopened when it is open) and
    // stores it as the library location; no box, no other folder.
    bool openLocation(const QString& location, bool isDefault);
    // Stores the library location and writes it to its file at once.
    static void storeLibraryLocation(const QString& location);

    OlderLibraryStoreFactory mOlderLibraryStoreFactory;
    QHash<VHttp*, DataUploads_t> mDataUploads;
    QNetworkAccessManager* mPingManager = nullptr;
    QMutex mPingMutex;
};

extern TravlenApplication* travlenApp;
