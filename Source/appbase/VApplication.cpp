/*
 * Base application: it becomes the global app, routes the object lists' task and object-keeping
 * hooks to its own virtual methods, masks secrets in Qt's messages and in logged boxes, and starts
 * benchmarking when a configuration file exists. initializeApplication() then loads the settings,
 * builds the modules from the registered factories, sets the style sheet and loads the auto
 * session named on the command line or in the settings. startAutoSession() runs that session,
 * onAutoSessionEnded() reacts to its failed end, and requestEnd() and quitOnSignal() drive the
 * program's ending. Most virtual methods here return neutral defaults.
 */
#include "VApplication.h"

#include "VQuitSignals.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VBenchmarker.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VModule.h>
#include <VModuleManager.h>
#include <VNetworkUtils.h>
#include <VObject.h>
#include <VObjectList.h>
#include <VObjectStoreModule.h>
#include <VStringUtils.h>
#include <VWorkerThreads.h>

#include "VAutoSessionRunner.h"
#include "VSecretMask.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

// Set by the constructor; the destructor clears it only while it still points at that instance.
VApplication* app = nullptr;

namespace
{
// The handler that was installed before ours: masked messages go on to it, or to stderr when there
// was none.
QtMessageHandler gPlainQtMessages = nullptr;

// Qt's own warnings may name an address (one it could not open, with the
// sign-in token in its query): they are written with its secrets hidden.
void maskedQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString masked = VSecretMask::maskedLine(message);
    if (gPlainQtMessages)
        gPlainQtMessages(type, context, masked);
    else
        std::fprintf(stderr, "%s\n", qPrintable(masked));
}
} // namespace
QWidget* mainWidget = nullptr;

VApplication::InternetState_t VApplication::mInternetState = VApplication::InternetUnknown;
bool VApplication::mTestRun = false;

VApplication::VApplication(int& argc, char** argv, const QString& organisation, const QString& applicationName,
                           const QString& version)
    : VSingleApplication(argc, argv)
{
    app = this;
    // The library lists hand their loading tasks and the objects they clear
    // to the application, which keeps them until it ends.
    VObjectList::setTaskRegistrar([this](VBackgroundTask* task) { addBackgroundTask(task); });
    VObjectList::setObjectKeeper([this](const QList<VObject*>& objects) { addObjectsToDeleteList(objects); });
    // A box may show an address with a sign-in token: the log gets it hidden.
    VModalResponder::setLogMask([](const QString& text) { return VSecretMask::maskedLine(text); });
    // Installed once per process: a second install would hand back maskedQtMessage itself as the
    // previous handler, and each message would then call itself without end.
    static bool qtMessagesMasked = false;
    if (!qtMessagesMasked) {
        qtMessagesMasked = true;
        gPlainQtMessages = qInstallMessageHandler(maskedQtMessage);
    }
    setOrganizationName(organisation);
    setApplicationName(applicationName);
    setApplicationVersion(version);

    // The shared settings file is not loaded yet: only the built-in defaults
    // can name the configuration here.
    QString benchmarkConfig = VAppSettings::applicationValue(QStringLiteral("BenchmarkConfigPath")).toString();
    // Without a configured path, the first existing "benchmark-config.txt" among the program's
    // file locations is used.
    if (benchmarkConfig.isEmpty())
        benchmarkConfig = findExternalFile(QStringLiteral("benchmark-config.txt"));
    // The benchmarker exists only when the file exists; its launch and initialisation timers start
    // at once.
    if (!benchmarkConfig.isEmpty() && QFileInfo::exists(benchmarkConfig)) {
        mBenchmarker = new VBenchmarker(benchmarkConfig, this);
        mBenchmarker->start(QStringLiteral("AppLaunch"));
        mBenchmarker->start(QStringLiteral("InitApp"));
    }

    mAutoSessionPath = autoSessionPathFromArguments(arguments());
}

// Skips the program name at index 0. Any argument containing "autosession" in any case takes the
// next one as the path, and the last such pair wins: "--AutoSession a.txt -autosession b.txt"
// gives "b.txt". A switch in last place, with no value after it, is ignored.
QString VApplication::autoSessionPathFromArguments(const QStringList& args)
{
    QString path;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i).contains(QLatin1String("autosession"), Qt::CaseInsensitive) && i + 1 < args.size()) {
            path = args.at(i + 1);
            // The path itself is not a switch, whatever it is named.
            ++i;
        }
    }
    return path;
}

VApplication::~VApplication()
{
    // Both hooks capture this instance: they are emptied so that no list calls into a destroyed
    // application.
    VObjectList::setTaskRegistrar(VObjectList::TaskRegistrar());
    VObjectList::setObjectKeeper(VObjectList::ObjectKeeper());
    delete mModuleManager;
    mModuleManager = nullptr;
    if (app == this)
        app = nullptr;
}

bool VApplication::initializeApplication(const QString& displayName, QWidget* mainWindow,
                                         const QString& styleSheetPath, const char* const* moduleTypes, int count)
{
    // The settings come first: the test-run flag and the auto session path below are read through
    // them.
    mSettings = new VAppSettings(this);
    mTestRun = VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool();

    mainWidget = mainWindow;
    mAppDisplayName = displayName;
    setActivationWindow(mainWindow, true);

    if (moduleTypes) {
        mModuleManager = new VModuleManager(this);
        // A type that no factory makes is logged and skipped; the hook runs once, after every
        // module that was made has been added.
        for (int i = 0; i < count; ++i) {
            if (VModule* module = instantiateModule(moduleTypes[i], mainWindow))
                mModuleManager->addModule(module);
            else
                QLOG_WARN() << "No module made for the type" << moduleTypes[i];
        }
        if (mModulesReadyHook)
            mModulesReadyHook(mModuleManager);
    }

    if (!styleSheetPath.isEmpty()) {
        QString sheet = VStringUtils::readStringFromFile(styleSheetPath);
        // A sheet from outside the resources replaces everything, module sheets included.
        if (count > 0 && styleSheetPath.startsWith(QLatin1Char(':')) && mModuleManager)
            sheet += mModuleManager->allModuleStyleSheets();
        setStyleSheet(sheet);
    }

    // A path from the command line wins over "AutoSessionFilePath" in the settings.
    if (mAutoSessionPath.isEmpty()) {
        mAutoSessionPath = autoSessionPathToLoad();
        if (!mAutoSessionPath.isEmpty()) {
            QLOG_INFO() << "Found auto session script path in the .ini file:" << mAutoSessionPath;
        }
    }
    if (!mAutoSessionPath.isEmpty() && QFileInfo(mAutoSessionPath).isFile()) {
        QLOG_INFO() << "Loading Auto Session script" << QStringLiteral("\"%1\"").arg(mAutoSessionPath);
        VAutoSessionRunner* session = nullptr;
        QString error;
        // With no loader, or a loader that returns false, nothing is recorded and no box is shown;
        // a loader that succeeds without making a session records its error, or a default text, as
        // the load failure.
        if (mAutoSessionLoader && mAutoSessionLoader(mAutoSessionPath, this, &session, &error)) {
            mAutoSession = session;
            if (mAutoSession) {
                QLOG_INFO() << "Auto Session instantiated:" << mAutoSession->caption();
            } else {
                mAutoSessionLoadFailure = error.isEmpty() ? QStringLiteral("the session file was not loaded.") : error;
                showStopMessage(QObject::tr("Failed to instantiate auto session. Error: %1").arg(error));
            }
        }
    } else if (!mAutoSessionPath.isEmpty()) {
        QLOG_ERROR() << "Auto Session script" << mAutoSessionPath << "specified, but script was not found.";
        mAutoSessionLoadFailure = QStringLiteral("the session file was not found.");
        showStopMessage(QObject::tr("Auto Session script \"%1\" specified, but script was not found.")
                            .arg(mAutoSessionPath));
    } else {
        QLOG_INFO() << "No auto session script loaded.";
    }
    // Always true: a failed auto session is recorded in mAutoSessionLoadFailure and told by a box,
    // and the start-up goes on.
    return true;
}

QString VApplication::autoSessionPathToLoad() const
{
    if (!mAutoSessionPath.isEmpty())
        return mAutoSessionPath;
    return VAppSettings::applicationValue(QStringLiteral("AutoSessionFilePath")).toString();
}

void VApplication::showStopMessage(const QString& text)
{
    VMessageBox::showMessageBox(text, VMessageBox::StopIcon, false, false);
}

QString VApplication::appSpecificPath(ApplicationPathType_t) const
{
    return QString();
}

bool VApplication::createAppSpecificPath(ApplicationPathType_t) const
{
    return false;
}

bool VApplication::dataCleanup(bool)
{
    return true;
}

int VApplication::applicationType() const
{
    return 4;
}

void VApplication::addBackgroundTask(VBackgroundTask*) {}

VBackgroundTask* VApplication::backgroundTask(BackgroundTaskType_t)
{
    return nullptr;
}

bool VApplication::openObjectStore(const QString&)
{
    return true;
}

bool VApplication::openNamedObjectStore(const QString& path)
{
    return openObjectStore(path);
}

bool VApplication::closeObjectStore(const QString&)
{
    return true;
}

QString VApplication::hmacSecret() const
{
    return QString();
}

void VApplication::registerModuleType(const char* type, ModuleFactory factory)
{
    mModuleFactories.insert(type, std::move(factory));
}

void VApplication::setModulesReadyHook(ModulesReadyHook hook)
{
    mModulesReadyHook = std::move(hook);
}

void VApplication::setAutoSessionLoader(AutoSessionLoader loader)
{
    mAutoSessionLoader = std::move(loader);
}

VModule* VApplication::instantiateModule(const char* type, QWidget* parent)
{
    // Keyed by the pointer: an equal text at another address is another type.
    const auto it = mModuleFactories.constFind(type);
    // Unknown types give null, which initializeApplication() logs and skips.
    return it == mModuleFactories.constEnd() ? nullptr : (*it)(mModuleManager, parent);
}

bool VApplication::startAutoSession()
{
    if (!mAutoSession) {
        QLOG_TRACE() << "No Auto Session found.";
        return false;
    }
    // Running a session turns on full trace logging, whatever the launch chose.
    app->enableLogging(true);
    const bool enabled = mAutoSession->isEnabled();
    if (!enabled) {
        QLOG_INFO() << "VApplication::startAutoSession(): the auto session is not enabled.";
    }
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        // Queued: a session whose tasks all finish at once asks to quit
        // before the event loop runs, and a quit then would be lost.
        connect(mAutoSession, &VAutoSessionRunner::quitApp, window, &VApplicationWindow::quitApplication,
                Qt::QueuedConnection);
    QLOG_TRACE() << "VApplication::startAutoSession(): session found, will start it.";
    // Records a quit asked synchronously inside start(); the connection is dropped right after, so
    // only quits asked during the start count.
    bool quitAsked = false;
    const QMetaObject::Connection asks =
        connect(mAutoSession, &VAutoSessionRunner::quitApp, this, [&quitAsked] { quitAsked = true; });
    connect(mAutoSession, &VAutoSessionRunner::ended, this, &VApplication::onAutoSessionEnded, Qt::UniqueConnection);
    // Lets onAutoSessionEnded() tell a failed end inside start() from one later on.
    mAutoSessionStarting = true;
    const bool started = mAutoSession->start();
    mAutoSessionStarting = false;
    disconnect(asks);
    // Runs nothing, and nothing of it will end the program: not enabled, or
    // ended at its start with a task that failed or did not run (one that
    // asks before it runs with nobody there to answer).
    mAutoSessionIdle = !quitAsked && (!enabled || (started && mAutoSessionEndedWithFailure));
    if (!started)
        return false;
    // The session's own log level replaces the trace level only when it started.
    const QString level = mAutoSession->logLevel();
    if (!level.isEmpty()) {
        mLogger.setLoggingLevel(QsLogging::parseLogLevel(level));
    }
    return true;
}

void VApplication::onAutoSessionEnded()
{
    // Only a failed end of a session that does not quit by itself, while no end is under way,
    // marks the failure.
    if (!mAutoSession || mEndRequested || mAutoSession->quitsWhenFinished() || !mAutoSession->hasFailed())
        return;
    mAutoSessionEndedWithFailure = true;
    // At its start the start-up ends the run; later, nobody would close the
    // window of a run without a user: it ends the same way.
    if (mAutoSessionStarting || !mAutoSession->runsUnattended())
        return;
    QLOG_ERROR() << qPrintable(autoSessionEndLine());
    // Queued, so the window quits from the event loop rather than inside the session's signal.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        QMetaObject::invokeMethod(window, &VApplicationWindow::quitApplication, Qt::QueuedConnection);
    else
        requestEnd();
}

// Three cases in order: not enabled, ended before any task started, or ended with failed or unrun
// tasks, whose outcome is appended.
QString VApplication::autoSessionEndLine() const
{
    const QString path = mAutoSessionPath;
    if (!mAutoSession || !mAutoSession->isEnabled())
        return QStringLiteral("The auto session \"%1\" was not run: it is not enabled.").arg(path);
    if (!mAutoSession->hasStartedTask())
        return QStringLiteral("The auto session \"%1\" was not run: it ended with tasks not run, and does not quit "
                              "by itself.")
            .arg(path);
    return QStringLiteral("The auto session \"%1\" ended with tasks that failed or did not run: %2; it does not quit "
                          "by itself.")
        .arg(path, mAutoSession->outcome());
}

void VApplication::closeModules()
{
    // Runs the modules' closing once; later calls and a run without modules do nothing.
    if (mModulesClosed || !mModuleManager)
        return;
    mModulesClosed = true;
    mModuleManager->closeAll();
}

void VApplication::requestEnd()
{
    // Logged once; the quit signals and the stop request of the worker threads are repeated on
    // each call.
    if (!mEndRequested) {
        QLOG_INFO() << "The program ends: its worker threads are asked to stop.";
    }
    mEndRequested = true;
    // From here a signal bounds the ending as a whole, read or not.
    VQuitSignals::programEnds();
    VWorkerThreads::requestStopAll();
}

void VApplication::quitOnSignal(int signal)
{
    // The first one ends the program; later ones find it ending.
    if (mQuitSignalled)
        return;
    mQuitSignalled = true;
    // Already ending (a quit went before): the ending goes on as it is.
    if (mEndRequested) {
        QLOG_INFO() << "The program received" << qPrintable(VQuitSignals::signalName(signal))
                    << "while it ends.";
        return;
    }
    QLOG_WARN() << "The program received" << qPrintable(VQuitSignals::signalName(signal))
                << "- it ends as on a quit.";
    // With a main window, its quit without a question does the whole ending; without one the end
    // is requested, the session stopped and the event loop left here.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget)) {
        window->quitWithoutAsking();
        return;
    }
    requestEnd();
    stopAutoSession();
    QCoreApplication::quit();
}

void VApplication::stopAutoSession()
{
    if (mAutoSession)
        mAutoSession->stop();
}

void VApplication::endStoppedAutoSessionTask()
{
    if (mAutoSession) {
        // Stops the session, then ends the task that the stop left.
        mAutoSession->stop();
        mAutoSession->endStopped();
    }
}

bool VApplication::autoSessionFailed() const
{
    // A session that was named and did not load has not run either.
    return !mAutoSessionLoadFailure.isEmpty() || (mAutoSession && mAutoSession->hasFailed());
}

VObjectStoreModule* VApplication::objectStoreModule()
{
    return mModuleManager ? qobject_cast<VObjectStoreModule*>(mModuleManager->module(VObjectStoreModule::kModuleType))
                          : nullptr;
}

// Same lookup as the non-const overload.
const VObjectStoreModule* VApplication::objectStoreModule() const
{
    return mModuleManager ? qobject_cast<VObjectStoreModule*>(mModuleManager->module(VObjectStoreModule::kModuleType))
                          : nullptr;
}

QString VApplication::logFilePath() const
{
    return mLogger.currentLogFilePath();
}

void VApplication::enableLogging(bool on)
{
    // Acts on the global app's logger, not necessarily this one; nothing when there is no app.
    if (app)
        app->mLogger.setLoggingLevel(on ? QsLogging::TraceLevel : QsLogging::ErrorLevel);
}

namespace
{
// The level asked for on a verbose launch, errors only otherwise.
QsLogging::Level launchLevel(QsLogging::Level level, bool verbose)
{
    if (!verbose)
        return QsLogging::ErrorLevel;
    // Levels numbered above 5 are taken as the trace level.
    return int(level) > 5 ? QsLogging::TraceLevel : level;
}
} // namespace

void VApplication::initLogging(const QString& path, QsLogging::Level level, bool verbose,
                               const QString& excludeFilters)
{
    mLogger.init(path, launchLevel(level, verbose), 102400, excludeFilters);
}

void VApplication::initStandardErrorLogging(QsLogging::Level level, bool verbose, const QString& excludeFilters)
{
    mLogger.initStandardErrorOnly(launchLevel(level, verbose), excludeFilters);
}

QString VApplication::majorApplicationVersion() const
{
    // Drops the last dot and what follows: "2.4.1" gives "2.4", and "7" with no dot stays "7".
    const QString version = applicationVersion();
    const int dot = version.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? version : version.left(dot);
}

QString VApplication::httpUserAgentString() const
{
    return VNetworkUtils::applicationUserAgent();
}

QString VApplication::getUserTranslationsDirectoryPath() const
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           + QStringLiteral("/Translations"));
}

QList<VApplication::Location_t> VApplication::externalFileLocations(const QString& name) const
{
    return VAppSettings::programFileLocations(name);
}

// The first candidate that exists wins, in the order the settings list them; an empty name or none
// found gives an empty string.
QString VApplication::findExternalFile(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    for (const Location_t& location : externalFileLocations(name)) {
        const QString candidate = location.resolvedPath();
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

void VApplication::addObjectsToDeleteList(const QList<VObject*>& objects)
{
    for (VObject* object : objects) {
        // Reparented to the application, so each object lives until the application is deleted,
        // and is also listed in mDeleteList.
        object->setParent(this);
        mDeleteList.append(object);
    }
}

VBenchmarker* VApplication::benchmarker(bool create)
{
    // Made on demand from the settings' configuration path; startBenchmark() always creates one,
    // while stopping and reporting do nothing without one.
    if (!mBenchmarker && create)
        mBenchmarker = new VBenchmarker(VAppSettings::applicationValue(QStringLiteral("BenchmarkConfigPath")).toString(),
                                        this);
    return mBenchmarker;
}

void VApplication::startBenchmark(const QString& name)
{
    benchmarker(true)->start(name);
}

void VApplication::stopBenchmark(const QString& name)
{
    if (mBenchmarker)
        mBenchmarker->stop(name);
}

void VApplication::saveBenchmarkReport()
{
    if (mBenchmarker)
        mBenchmarker->writeReport();
}

bool VApplication::runningAutoSession(const QString& taskType) const
{
    return mAutoSession && mAutoSession->isRunning(taskType);
}

void VApplication::finishCurrentAutoSessionTask(const QString& taskType)
{
    if (mAutoSession && mAutoSession->isRunning(taskType))
        mAutoSession->finishCurrentTask();
}

bool VApplication::autoSessionTaskRunning() const
{
    // Parameter reads below reach the session only while a task is current and running; otherwise
    // they set ok to false and return the default or an empty string.
    return mAutoSession && !mAutoSession->isEmpty() && mAutoSession->hasCurrentTask()
        && mAutoSession->isRunning(QString());
}

qint64 VApplication::autoSessionParameterValueLong(const QString& name, qint64 defaultValue, bool* ok) const
{
    if (autoSessionTaskRunning())
        return mAutoSession->currentTaskParameterValueLong(name, defaultValue, ok);
    if (ok)
        *ok = false;
    return defaultValue;
}

int VApplication::autoSessionParameterValueInteger(const QString& name, int defaultValue, bool* ok) const
{
    if (autoSessionTaskRunning())
        return mAutoSession->currentTaskParameterValueInteger(name, defaultValue, ok);
    if (ok)
        *ok = false;
    return defaultValue;
}

bool VApplication::autoSessionParameterValueBoolean(const QString& name, bool defaultValue, bool* ok) const
{
    if (autoSessionTaskRunning())
        return mAutoSession->currentTaskParameterValueBoolean(name, defaultValue, ok);
    if (ok)
        *ok = false;
    return defaultValue;
}

QString VApplication::autoSessionParameterPath(const QString& name, bool* ok) const
{
    if (autoSessionTaskRunning())
        return mAutoSession->currentTaskParameterPath(name, ok);
    if (ok)
        *ok = false;
    return QString();
}

QString VApplication::autoSessionParameterValue(const QString& name, bool* ok) const
{
    if (autoSessionTaskRunning())
        return mAutoSession->currentTaskParameterValue(name, ok);
    if (ok)
        *ok = false;
    return QString();
}

void VApplication::logAutoSessionTest(const QString& test) const
{
    // Nothing is logged without a current task.
    if (!mAutoSession || mAutoSession->isEmpty() || !mAutoSession->hasCurrentTask())
        return;
    QLOG_TRACE() << qPrintable(
        autoSessionTestLine(mAutoSession->currentTaskType(), mAutoSession->currentTaskCaption(), test));
}

QString VApplication::autoSessionTestLine(const QString& type, const QString& caption, const QString& test)
{
    // Example: type "Import", no caption, test "x" gives "***AS_TEST*** type=Import, test=x"; an
    // empty caption or test adds no field.
    QString line = QStringLiteral("***AS_TEST*** type=%1").arg(type);
    if (!caption.isEmpty())
        line += QStringLiteral(", caption=%1").arg(caption);
    if (!test.isEmpty())
        line += QStringLiteral(", test=%1").arg(test);
    return line;
}

void VApplication::onMainWidgetStateChanged(MainWindowStateChange_t change)
{
    emit mainWidgetStateChanged(change);
}
