#include "ApplicationWindow.h"
#include "MirrowscapeApplication.h"
#include "ProgramEnding.h"
#include "ProgramModules.h"
#include "Startup.h"
#include "VQuitSignals.h"
#include "VUrlOpener.h"
#include "VUsageTracking.h"
#include <VUpdaterList.h>
#include <VEventTracker.h>

#include <AuthenticationModule.h>
#include <AutoSessionModule.h>
#include <AutoUpdateModule.h>
#include <GenericAutoSession.h>
#include <CameraList.h>
#include <ConfigureCameraModule.h>
#include <GPSEditorDialogModule.h>
#include <GpsGraphModule.h>
#include <InfoPaneModule.h>
#include <MapWindowModule.h>
#include <MovieInterface.h>
#include <MoviePlayerModule.h>
#include <QsLog.h>
#include <SelectLanguageDlg.h>
#include <ScrubberModule.h>
#include <SupportInfoModule.h>
#include <ThumbnailPickerModule.h>
#include <UiStrings.h>
#include <UploadModule.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VNetworkUtils.h>
#include <VObjectStoreModule.h>
#include <VQsLogger.h>
#include <VSystemInfo.h>
#include <WebConnectModule.h>
#include <WizardDialogModule.h>

#include <QMessageBox>

#include <memory>

namespace
{
const char kOrganisation[] = "TRAVLEN";
const char kApplicationName[] = "Mirrowscape";
const char kApplicationVersion[] = MW_VERSION;
const char kSingleInstanceMessage[] = "mirrowscape";
const int kSingleInstanceTimeoutMs = 5000;
// What an instance that is ending may still do beyond its statistics upload
// (whose own guard adds 5 s to the response time-out): the end's own waits,
// each bounded (the library's loading tasks, 10 s for each of its two lists;
// the uploads' close, 5 s; the worker threads, 15 s), with room to spare.
// A later start waits that long for its answer or its end.
const int kQuittingInstanceMarginMs = 60000;
const char kBuiltInStyleSheet[] = ":StyleSheets/stylesheet.qss";

// The module types in the order the modules are made.
const char* const kModuleTypes[] = {
    VObjectStoreModule::kModuleType,  AuthenticationModule::kModuleType, UploadModule::kModuleType,
    WebConnectModule::kModuleType,    MapWindowModule::kModuleType,      GpsGraphModule::kModuleType,
    InfoPaneModule::kModuleType,      SupportInfoModule::kModuleType,    GPSEditorDialogModule::kModuleType,
    ScrubberModule::kModuleType,      AutoSessionModule::kModuleType,    MoviePlayerModule::kModuleType,
    ThumbnailPickerModule::kModuleType, ConfigureCameraModule::kModuleType, AutoUpdateModule::kModuleType,
    WizardDialogModule::kModuleType,
};
const int kModuleTypeCount = int(sizeof(kModuleTypes) / sizeof(kModuleTypes[0]));
// The exit code of a run whose auto session had a task that failed, or
// that did not run.
const int kAutoSessionFailedExitCode = 1;

// The exit code of an early end: a start that was to run a session tells
// its caller that the session did not run.
int endWithoutSession(const QString& sessionPath, const QString& reason)
{
    if (sessionPath.isEmpty())
        return 0;
    QLOG_ERROR() << qPrintable(QStringLiteral("The auto session \"%1\" was not run: %2").arg(sessionPath, reason));
    return kAutoSessionFailedExitCode;
}

int endWithoutSession(const QString& sessionPath, const char* reason)
{
    return endWithoutSession(sessionPath, QString::fromLatin1(reason));
}

const char kEndedDuringStart[] = "the program was asked to end during its start.";
const char kEndedUnanswered[] = "the program was asked to end and ended at once, without its ending.";
} // namespace

namespace Startup
{
const char* const* moduleTypes(int* count)
{
    if (count)
        *count = kModuleTypeCount;
    return kModuleTypes;
}

QString organisationName()
{
    return QString::fromLatin1(kOrganisation);
}

QString applicationName()
{
    return QString::fromLatin1(kApplicationName);
}

QString applicationVersion()
{
    return QString::fromLatin1(kApplicationVersion);
}

void installQuitSignals(int argc, char* argv[])
{
    // Read as the application object reads it, which is not made yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString sessionPath = VApplication::autoSessionPathFromArguments(arguments);
    if (sessionPath.isEmpty()) {
        VQuitSignals::installHandlers(0);
        return;
    }
    // Later, a signal that is not answered in time ends the run without its
    // ending: whatever the session did, it did not run through.
    VQuitSignals::installHandlers(
        kAutoSessionFailedExitCode,
        QStringLiteral("The auto session \"%1\" was not run: %2").arg(sessionPath, QLatin1String(kEndedDuringStart)).toUtf8(),
        QStringLiteral("The auto session \"%1\" did not run through: %2")
            .arg(sessionPath, QLatin1String(kEndedUnanswered))
            .toUtf8());
}

int run(MirrowscapeApplication* application)
{
    // A log-out, a shutdown or a Ctrl+C ends the program as a quit does,
    // through the one ending, from the first step of the start on.
    auto* quitSignals = new VQuitSignals(application);
    QObject::connect(quitSignals, &VQuitSignals::received, application, &VApplication::quitOnSignal);
    const QString sharedSettingsPath = VAppSettings::sharedSettingsFilePath();
    VAppSettings::initApplicationSettings(QString(), sharedSettingsPath, application);
    // An ending a signal asked for, or that a signal came during, is over
    // within the time a later start waits for it; one that is not (held by a
    // display gone silent) ends at once.
    VQuitSignals::setEndingBound([] { return VNetworkUtils::statisticsResponseTimeoutMs() + kQuittingInstanceMarginMs; });
    // The user's proxy (or the system's) carries every request from the first on.
    VNetworkUtils::applyProxySettings();
    const QString logFilePath = VAppSettings::applicationValue(QStringLiteral("logFilePath")).toString();
    const QString excludeFilters = VAppSettings::applicationValue(QStringLiteral("logExcludeFilters")).toString();
    // Each new version logs fully for its first "LoggingLaunches" launches.
    const int launches = VQsLogger::verboseLaunchCount();
    const int versionNumber = Startup::applicationVersionNumber(QCoreApplication::applicationVersion());
    auto logStartLines = [&sharedSettingsPath]() {
        QLOG_INFO() << qPrintable("Settings initialized.  Settings path is: " + sharedSettingsPath);
        QLOG_INFO() << qPrintable(QStringLiteral("TravlenMirrowscape built with Qt %1 running on %2")
                                      .arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())));
    };

    // A session without its user interface runs unattended from the first
    // line of the start on: no box before the session starts (the language,
    // an update, the library) waits for a click either. The session holds
    // its own scope once it has started.
    const QString sessionPath = application->autoSessionPathToLoad();
    std::unique_ptr<VModalResponder::Unattended> unattended;
    if (GenericAutoSession::fileRunsUnattended(sessionPath))
        unattended = std::make_unique<VModalResponder::Unattended>();

    // The log file belongs to the instance that stays: until the
    // single-instance check has decided, lines go to standard error only and
    // no verbose launch is counted, so a start that hands over leaves the
    // running instance's log (the one a failed upload sends) as it is.
    application->initStandardErrorLogging(QsLogging::TraceLevel, Startup::launchWouldBeVerbose(versionNumber, launches),
                                          excludeFilters);
    if (application->isRunning()) {
        logStartLines();
        // An instance that is quitting (sending its statistics, waiting for
        // its workers) takes no hand-over, and may not answer at all while
        // its end waits: this start waits for its answer or its end, as long
        // as its end may take, and then runs itself.
        // A log-out, a shutdown or a Ctrl+C ends the wait at once: the signal
        // is read below, and the start ends as the ending does.
        application->setWaitInterruption(&VQuitSignals::pending);
        application->sendMessage(QString::fromLatin1(kSingleInstanceMessage), kSingleInstanceTimeoutMs,
                                 VNetworkUtils::statisticsResponseTimeoutMs() + kQuittingInstanceMarginMs);
        application->setWaitInterruption(nullptr);
        if (application->waitInterrupted()) {
            quitSignals->readNow();
            if (application->endRequested())
                return endWithoutSession(sessionPath, kEndedDuringStart);
        }
        if (application->isRunning()) {
            QLOG_INFO() << "Another instance of Mirrowscape is running.  Switching to it.";
            // The running program does not run this start's session.
            return endWithoutSession(sessionPath, "another instance of Mirrowscape is running for this user.");
        }
    }

    // The only instance: a settings lock a killed run left behind is nobody's.
    VAppSettings::removeAbandonedSettingsLocks();
    const bool verbose = Startup::nextLaunchIsVerbose(versionNumber, launches);
    QCoreApplication::processEvents();
    application->initLogging(logFilePath, QsLogging::TraceLevel, verbose, excludeFilters);
    logStartLines();

    QString styleSheetPath = application->findExternalFile(QStringLiteral("stylesheet.qss"));
    if (styleSheetPath.isEmpty())
        styleSheetPath = QString::fromLatin1(kBuiltInStyleSheet);

    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    localizer->init(application, QStringLiteral("mirrowscape"), application->getUserTranslationsDirectoryPath(),
                    QString());
    const bool askLanguage = !VAppLocalizer::isLanguageKeyPreference()
        || VAppSettings::applicationValue(QStringLiteral("AlwaysShowLanguageDialog"), false).toBool();
    if (askLanguage && localizer->availableLanguages().size() >= 2 && VModalResponder::isUnattended()) {
        // Nobody is there to choose: the run keeps the language it has, and
        // the question waits for a start with a user.
        QLOG_INFO() << "Language dialog not shown, the program runs unattended; the language is"
                    << localizer->currentLanguageKey();
    } else if (askLanguage && localizer->availableLanguages().size() >= 2) {
        SelectLanguageDlg dialog(nullptr, localizer->currentLanguageKey(), styleSheetPath);
        if (VModalResponder::exec(dialog) != QDialog::Accepted) {
            // A log-out or a Ctrl+C closes the dialog too: the start ended.
            return endWithoutSession(sessionPath, application->endRequested() ? kEndedDuringStart
                                                                              : "the language dialog was cancelled.");
        }
        const QString key = dialog.selectedLangKey();
        VAppLocalizer::setUserLanguageKeyPreference(key);
        localizer->loadTranslator(key);
    }

    VUsageTracking::initUsageTracking();
    VEventTracker* tracker = VEventTracker::instance();
    tracker->setValue(QStringLiteral("ApplicationID"), QString::fromLatin1(kApplicationName));
    tracker->setValue(QStringLiteral("ApplicationVersion"), QCoreApplication::applicationVersion());
    tracker->setValue(QStringLiteral("OSVersion"), VSystemInfo::osVersionString());
    tracker->incrementCounter(QStringLiteral("ApplicationLaunches"), 1);
    tracker->setValue(QStringLiteral("Language"), localizer->currentLanguageKey());

    application->startBenchmark(QStringLiteral("InitReelvane"));
    if (!QuickTime::MovieInterface::initReelvane()) {
        QMessageBox box(QMessageBox::Information, UiStrings::getUiStrings()->appName,
                        QObject::tr("Travlen Mirrowscape can not initialize the movie player."), QMessageBox::Ok);
        VModalResponder::exec(box);
        return endWithoutSession(sessionPath, "the movie engine could not be loaded.");
    }
    application->stopBenchmark(QStringLiteral("InitReelvane"));

    CameraList::getCameraList()->init();
    CameraList::getCameraList()->writeCameraListToLog();

    // Pages and files open through the desktop's opener, whose failure is told.
    VUrlOpener::useDesktopOpener();
    auto* window = new ApplicationWindow();
    mainWidget = window;
    ProgramModules::registerWith(application);
    if (!application->initializeApplication(UiStrings::getUiStrings()->appName, window, styleSheetPath, kModuleTypes,
                                            kModuleTypeCount))
        return endWithoutSession(sessionPath, "the application could not be initialised.");
    // A run without a user that was to run a session which did not load
    // has nothing to do: nobody would close its window.
    if (VModalResponder::isUnattended() && !application->autoSessionLoadFailure().isEmpty())
        return endWithoutSession(sessionPath,
                                 QStringLiteral("it could not be loaded: %1").arg(application->autoSessionLoadFailure()));

    // A signal read during the start-up so far ends it here: nothing is
    // installed, no window shows.
    if (application->endRequested())
        return endWithoutSession(sessionPath, kEndedDuringStart);
    // The installer takes over: this run ends before its session.
    if (startupCheckForUpdatesAvailable())
        return endWithoutSession(sessionPath, "a waiting update installer was started.");

    QLOG_INFO() << "sending startup info.";
    VUsageTracking::uploadNoOptUsageTracking();
    QLOG_INFO() << "sent startup info.";
    if (application->endRequested())
        return endWithoutSession(sessionPath, kEndedDuringStart);

    window->init();
    window->show();

    VObjectStoreModule* store = application->objectStoreModule();
    if (!store || !store->init()) {
        QMessageBox box(QMessageBox::Critical, QObject::tr("Travlen"),
                        QObject::tr("The application's library storage system could not be intialized."),
                        QMessageBox::Ok);
        VModalResponder::exec(box);
        application->cancelPendingUploads();
        return endWithoutSession(sessionPath, "the library storage system could not be initialised.");
    }
    // A quit asked while the start-up runs (the user closed the window as
    // soon as it showed) opens no library and runs no session.
    if (application->endRequested())
        return endWithoutSession(sessionPath, "the program was quit during its start.");
    // Without a library the user chose to quit.
    if (!application->openLibraryAtStartup()) {
        application->cancelPendingUploads();
        return endWithoutSession(sessionPath, "no movie library could be opened.");
    }
    if (application->endRequested())
        return endWithoutSession(sessionPath, "the program was quit during its start.");
    application->startAutoSession();
    // A run without a user whose session will not run, or ended at its start
    // with a task that failed or did not run, has nothing to do either:
    // nobody would close its window.
    if (VModalResponder::isUnattended() && application->autoSessionIdle()) {
        QLOG_ERROR() << qPrintable(application->autoSessionEndLine());
        return kAutoSessionFailedExitCode;
    }
    unattended.reset();

    int result = 0;
    // A quit asked before the main loop runs (inside a session task's wait
    // at the start) is not lost: the loop is not entered.
    if (application->endRequested()) {
        QLOG_INFO() << "The program quits before its event loop runs.";
    } else {
        result = application->exec();
        QLOG_INFO() << "Event loop ended with" << result;
    }
    // The ending begins, whatever ended the loop.
    VQuitSignals::programEnds();
    // The run is over: no worker goes on (a camera's scan writing pictures
    // to its card) while the statistics are sent.
    ProgramEnding::askWorkersToStop();
    // A caller of an unattended session learns that a task failed.
    if (result == 0 && application->autoSessionFailed())
        result = kAutoSessionFailedExitCode;
    VUpdaterList::getUpdaterList()->stop();

    // Launches of the maker's other programs, left in the shared user settings.
    const char* const siblingKeys[][2] = {
        {"ConfigureApplicationLaunchedWithCameras", "ApplicationLaunchesConfig"},
        {"ConfigureApplicationLaunchedWithNoCameras", "ApplicationLaunchesConfigNoCameras"},
        {"UploadApplicationLaunched", "ApplicationLaunchesUpload"},
    };
    int siblingCounts[3];
    for (int i = 0; i < 3; ++i) {
        siblingCounts[i] = VAppSettings::userCommonValue(QString::fromLatin1(siblingKeys[i][0]), 0).toInt();
        VAppSettings::setUserCommonValue(QString::fromLatin1(siblingKeys[i][0]), 0);
    }
    for (int i = 0; i < 3; ++i)
        tracker->incrementCounter(QString::fromLatin1(siblingKeys[i][1]), siblingCounts[i]);
    VUsageTracking::uploadUsageTracking();
    // A check-in still unanswered must not be at work on its network thread
    // while the process ends.
    application->cancelPendingUploads();
    return result;
}
} // namespace Startup
