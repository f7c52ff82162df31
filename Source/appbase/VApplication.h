#pragma once

#include "VApplicationWindow.h"
#include "VSingleApplication.h"

#include <VAppSettings.h>
#include <VBackgroundTask.h>
#include <VQsLogger.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class VAppSettings;
class VAutoSessionRunner;
class VBenchmarker;
class VModule;
class VModuleManager;
class VObject;
class VObjectStoreModule;

// The kinds of application path.
enum ApplicationPathType_t
{
    ApplicationPathDefaultLibrary = 0,
    ApplicationPathLibraryLocation = 1
};

// The framework's application object: the one process-wide object, reachable
// through app. It owns the module manager and the logger, keeps the loaded
// auto session, the benchmarker and objects that must stay alive until exit,
// finds support files beside the program and in the data folders, and builds
// the HTTP user agent. The brand and product classes derive from it.
class VApplication : public VSingleApplication
{
    Q_OBJECT

public:
    // One place findExternalFile looks in.
    using Location_t = VAppSettings::Location_t;

    // Makes the module of one type, a child of parent.
    using ModuleFactory = std::function<VModule*(VModuleManager* manager, QWidget* parent)>;
    // Runs once the modules of initializeApplication are made, to bind them
    // to each other and to the application's objects.
    using ModulesReadyHook = std::function<void(VModuleManager* manager)>;
    // Loads the auto-session script at path as a child of parent. Returns
    // false when nothing in the program can load scripts; otherwise sets
    // session, or leaves it null and sets error.
    using AutoSessionLoader =
        std::function<bool(const QString& path, QObject* parent, VAutoSessionRunner** session, QString* error)>;

    VApplication(int& argc, char** argv, const QString& organisation, const QString& applicationName,
                 const QString& version);
    ~VApplication() override;

    // The program registers its module classes here, each under its class's
    // type text; instantiateModule compares types by address.
    void registerModuleType(const char* type, ModuleFactory factory);
    void setModulesReadyHook(ModulesReadyHook hook);
    void setAutoSessionLoader(AutoSessionLoader loader);

    virtual bool initializeApplication(const QString& displayName, QWidget* mainWindow,
                                       const QString& styleSheetPath, const char* const* moduleTypes, int count);
    virtual QString appSpecificPath(ApplicationPathType_t type) const;
    virtual bool createAppSpecificPath(ApplicationPathType_t type) const;
    virtual bool dataCleanup(bool force);
    virtual int applicationType() const;
    virtual void addBackgroundTask(VBackgroundTask* task);
    virtual VBackgroundTask* backgroundTask(BackgroundTaskType_t type);
    virtual bool openObjectStore(const QString& path);
    // Makes the library at path (an empty path: the stored library location)
    // the open one, in place of the library open before: false when that
    // folder cannot be opened, with the library open before kept, no other
    // opened in its place and no box. Here openObjectStore.
    virtual bool openNamedObjectStore(const QString& path);
    virtual bool closeObjectStore(const QString& path);
    virtual QString hmacSecret() const;
    virtual VModule* instantiateModule(const char* type, QWidget* parent);

    bool startAutoSession();
    // The session this run started is not enabled (its flag is off, or none
    // of its tasks is enabled), or it ended at its start with a task that
    // failed or did not run, and it did not ask to quit: nothing of it will
    // end the program.
    bool autoSessionIdle() const { return mAutoSessionIdle; }
    // The line that tells why a run without a user ends with its session
    // having done less than all: what ran and failed, what did not run.
    QString autoSessionEndLine() const;
    // The program quits: the session starts no further task, and the task
    // running is asked to stop; it ends with what its work did.
    void stopAutoSession();
    // The program ends: the session's task asked to stop whose work has not
    // ended by now ends stopped.
    void endStoppedAutoSessionTask();

    // The program is to end: asked by the user's quit, the session's quit, a
    // signal or an end of the start-up, once that quit is decided.
    // Remembered, so that a quit asked inside a nested event loop, or before
    // the main loop runs, ends the run: the main loop is then not entered.
    // Every worker thread is asked to stop now (VWorkerThreads), and every
    // one started later: no camera scan writes to its card, and none starts
    // a picture, while the quit closes the program.
    void requestEnd();
    // A signal that asks the program to end (see VQuitSignals): it ends as
    // on a quit that nobody is asked about (VApplicationWindow::
    // quitWithoutAsking), with the exit code that quit means.
    void quitOnSignal(int signal);
    bool endRequested() const { return mEndRequested; }
    // Closes every module, once: the quit and the end of the program both
    // call it.
    void closeModules();
    // The session of this run had a task that failed, did not load or could
    // not run: the program's exit code tells its caller so.
    bool autoSessionFailed() const;
    // Why the session this run named was not loaded (its file not found, or
    // not a session the program runs); empty when it loaded or none was named.
    QString autoSessionLoadFailure() const { return mAutoSessionLoadFailure; }

    VModuleManager* moduleManager() const { return mModuleManager; }
    VObjectStoreModule* objectStoreModule();
    const VObjectStoreModule* objectStoreModule() const;
    QString appDisplayName() const { return mAppDisplayName; }
    QString autoSessionPath() const { return mAutoSessionPath; }
    // The session script this run is to load: the one of the command line,
    // else the one the settings name ("AutoSessionFilePath"); empty for none.
    QString autoSessionPathToLoad() const;
    VAutoSessionRunner* autoSession() const { return mAutoSession; }
    // The loaded session; initializeApplication sets it through the loader,
    // tests that drive a session of their own set it here.
    void setAutoSession(VAutoSessionRunner* session) { mAutoSession = session; }

    // What the program knows of its Internet connection: nothing until a
    // request that can tell (an update check, a sign-in or a look-up of the
    // maker's service, a web sign-in page) has ended, then what the last of
    // them found. Not yet known is not offline.
    enum InternetState_t
    {
        InternetUnknown = 0,
        InternetAvailable,
        InternetMissing
    };
    static InternetState_t internetState() { return mInternetState; }
    // The last request that could tell reached its service; false while
    // nothing is known.
    static bool haveInternet() { return mInternetState == InternetAvailable; }
    // The last request that could tell found no connection; false while
    // nothing is known.
    static bool internetMissing() { return mInternetState == InternetMissing; }
    static void setHaveInternet(bool have) { mInternetState = have ? InternetAvailable : InternetMissing; }
    static void setInternetState(InternetState_t state) { mInternetState = state; }
    bool isTestRun() const { return mTestRun; }
    QString serverTimestamp() const { return mServerTimestamp; }

    QString logFilePath() const;
    void enableLogging(bool on);
    void initLogging(const QString& path, QsLogging::Level level, bool verbose, const QString& excludeFilters);
    // The same levels, to standard error only: the log file is not opened.
    void initStandardErrorLogging(QsLogging::Level level, bool verbose, const QString& excludeFilters);
    VQsLogger& logger() { return mLogger; }

    QString majorApplicationVersion() const;
    QString httpUserAgentString() const;
    QString getUserTranslationsDirectoryPath() const;
    QString findExternalFile(const QString& name) const;
    // The places findExternalFile looks in, in order.
    QList<Location_t> externalFileLocations(const QString& name) const;

    // The argument after the last one containing "autosession" (any case);
    // the first argument, the program, is skipped.
    static QString autoSessionPathFromArguments(const QStringList& args);

    void addObjectsToDeleteList(const QList<VObject*>& objects);

    VBenchmarker* benchmarker(bool create);
    void startBenchmark(const QString& name);
    void stopBenchmark(const QString& name);
    void saveBenchmarkReport();

    bool runningAutoSession(const QString& taskType) const;
    void finishCurrentAutoSessionTask(const QString& taskType);
    qint64 autoSessionParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const;
    int autoSessionParameterValueInteger(const QString& name, int defaultValue, bool* ok) const;
    bool autoSessionParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const;
    QString autoSessionParameterPath(const QString& name, bool* ok) const;
    // The running task's parameter as written (trimmed); empty, ok false,
    // when no task runs or it has no such parameter.
    QString autoSessionParameterValue(const QString& name, bool* ok) const;
    void logAutoSessionTest(const QString& test) const;
    // "***AS_TEST*** type=..." with ", caption=..." and ", test=..." when
    // those are not empty: the line automated tests look for.
    static QString autoSessionTestLine(const QString& type, const QString& caption, const QString& test);

signals:
    void mainWidgetStateChanged(MainWindowStateChange_t change);

public slots:
    void onMainWidgetStateChanged(MainWindowStateChange_t change);

protected:
    // Shows a modal message box with the stop icon.
    static void showStopMessage(const QString& text);

private:
    bool autoSessionTaskRunning() const;
    // A session without its user interface that does not quit by itself
    // ended with a failure: the run ends, at its start or later alike.
    void onAutoSessionEnded();

    VModuleManager* mModuleManager = nullptr;
    QString mAppDisplayName;
    QString mAutoSessionPath;
    VAutoSessionRunner* mAutoSession = nullptr;
    QString mAutoSessionLoadFailure;
    bool mAutoSessionIdle = false;
    bool mAutoSessionStarting = false;
    bool mAutoSessionEndedWithFailure = false;
    bool mEndRequested = false;
    bool mQuitSignalled = false;
    bool mModulesClosed = false;
    QHash<const char*, ModuleFactory> mModuleFactories;
    ModulesReadyHook mModulesReadyHook;
    AutoSessionLoader mAutoSessionLoader;
    VQsLogger mLogger;
    QList<VObject*> mDeleteList;
    QString mServerTimestamp;
    VBenchmarker* mBenchmarker = nullptr;
    VAppSettings* mSettings = nullptr;

    static InternetState_t mInternetState;
    static bool mTestRun;
};

// The application object and the main window of the process.
extern VApplication* app;
extern QWidget* mainWidget;
