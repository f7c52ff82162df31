#include "ApplicationWindow.h"

#include "DeviceMovie.h"
#include "DevicesTask.h"
#include "ImportTaskView.h"
#include "InfoPaneWidget.h"
#include "LeftMenuWidget.h"
#include "LibraryLists.h"
#include "MainStackedWidget.h"
#include "MirrowscapeApplication.h"
#include "ObjectActionEnablers.h"
#include "ShareExportCleanup.h"
#include "VApplication.h"
#include "VMessageBox.h"

#include <ApplicationUpdater.h>
#include <CameraList.h>
#include <QsLog.h>
#include <UiStrings.h>
#include <UploadDialog.h>
#include <UploadModule.h>
#include <UploadTaskList.h>
#include <VAppSettings.h>
#include <VAutoSessionRunner.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>
#include <VUiUtils.h>
#include <VUpdaterList.h>
#include <VUser.h>

#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QSpacerItem>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>

namespace
{
const char* const kWindowGroup = "MAINWINDOW";

// The program's own updater in the queue of updaters, if one was queued.
ApplicationUpdater* applicationUpdater()
{
    for (VUpdater* updater : VUpdaterList::getUpdaterList()->updaters()) {
        if (auto* application = qobject_cast<ApplicationUpdater*>(updater))
            return application;
    }
    return nullptr;
}
const int kLeftPaneWidth = 221;
const int kMaximumExtent = 16777215;

QString appTitle()
{
    const QString name = app ? app->appDisplayName() : QString();
    return name.isEmpty() ? UiStrings::getUiStrings()->appName : name;
}

bool showCaptionsPreference()
{
    return VAppSettings::userPreferenceValue(QStringLiteral("showMovieCaptions"), true).toBool();
}
} // namespace

ApplicationWindow::ApplicationWindow(QWidget* parent) : VApplicationWindow(parent)
{
    // The import, export and camera-scan threads send these through queued
    // signals.
    qRegisterMetaType<VEvent*>("VEvent*");
    qRegisterMetaType<VMovie*>("VMovie*");
    qRegisterMetaType<DeviceMovie*>("DeviceMovie*");
    qRegisterMetaType<QList<VObject*>>("QList<VObject*>");
    qRegisterMetaType<ObjectListUpdateType_t>("ObjectListUpdateType_t");
    qRegisterMetaType<HandleObjectType_t>("HandleObjectType_t");
    qRegisterMetaType<MainViewType_t>("MainViewType_t");
    qRegisterMetaType<SubViewType_t>("SubViewType_t");
    qRegisterMetaType<ObjectType_t>("ObjectType_t");
    qRegisterMetaType<MetadataLocation_t>("MetadataLocation_t");
    qRegisterMetaType<MetadataPathType_t>("MetadataPathType_t");
    qRegisterMetaType<MainWindowStateChange_t>("MainWindowStateChange_t");
}

ApplicationWindow::~ApplicationWindow()
{
    // The views are deleted after this destructor has run, by the widget base;
    // what they report then (the player view's last clip state, for one) must
    // not reach slots of this half-destroyed window.
    if (myMainStackedWidget)
        myMainStackedWidget->disconnect(this);
    if (mMenuWidget)
        mMenuWidget->disconnect(this);
    // The queue window has no parent.
    delete mImportTaskView;
}

void ApplicationWindow::init()
{
    mUi.setupUi(this);
    setMinimumSize(996, 680);
    mCameraMenu = new QMenu(this);
    mClipboard = QApplication::clipboard();

    buildShell();
    connectActions();
    applySharingSwitches();

    QTimer::singleShot(1, this, &ApplicationWindow::startStartupProcesses);

    ObjectActionEnablers::registerOn(this, mUi, ObjectActionEnablers::FormRows);

    if (!VAppSettings::applicationValue(QStringLiteral("ShowDeleteGps"), false).toBool())
        mUi.actionDeleteGPS->setVisible(false);
    if (!VAppSettings::applicationValue(QStringLiteral("ShowMovieTracks"), false).toBool())
        mUi.actionListMovieTracks->setVisible(false);

    onGlobalListUpdated(kObjectType_Movie, kObjectListUpdate_Flag);

    // The first start's size, fitted to a small screen (with the window's
    // frame too, once it is framed); a stored place replaces it. Given before
    // the window is shown, so that the window manager maps the window at the
    // size it keeps instead of the form's.
    resize(1024, 700);
    VUiUtils::fitOnScreen(this);
    VUiUtils::loadWindowPosition(this, QString::fromLatin1(kWindowGroup), true);
    show();

    setCameraMenuEnabled(false);
    mUi.actionShowTitles->setChecked(showCaptionsPreference());
    VMessageBox::mParentWidget = this;

    mImportTaskView = new ImportTaskView();
    mUploadDialog = new UploadDialog(UiStrings::getUiStrings()->chooseMovieFiles, false, this, Qt::WindowFlags());
    mUploadDialog->init(QString(), true);

    myMainStackedWidget->openView(MainViewMovies, nullptr, nullptr);
    setAppWindowTitle();

    applyTestMenu();
    QLOG_INFO() << "Main window built";
}

void ApplicationWindow::buildShell()
{
    auto* central = new QFrame(this);
    mSplitter = new QSplitter(central);
    mSplitter->setChildrenCollapsible(false);
    mSplitter->setHandleWidth(1);
    auto* bottomBorder = new QLabel(central);
    bottomBorder->setObjectName(QStringLiteral("mBottomBorder"));
    bottomBorder->setFixedHeight(8);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setSpacing(0);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->addWidget(mSplitter);
    centralLayout->addWidget(bottomBorder);

    mLeftFrame = new QFrame(central);
    mLeftFrame->setObjectName(QStringLiteral("mLeftFrame"));
    mLeftFrame->setMinimumSize(0, 560);
    mLeftFrame->setMaximumSize(kLeftPaneWidth, kMaximumExtent);
    mLeftFrame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* leftLayout = new QVBoxLayout(mLeftFrame);
    leftLayout->setSpacing(0);
    leftLayout->setContentsMargins(0, 0, 0, 0);

    mMenuWidget = new LeftMenuWidget(mLeftFrame);
    mMenuWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mMenuWidget->setFocusPolicy(Qt::StrongFocus);
    mMenuWidget->setObjectName(QStringLiteral("mMenuWidget"));
    if (VMovieList* movies = LibraryLists::movies())
        mMenuWidget->setLastImportDate(movies->latestTimeStamp(kTimestampField_Imported).date());
    leftLayout->addWidget(mMenuWidget);

    if (VAppSettings::applicationValue(QStringLiteral("ShowInfoPane"), false).toBool()) {
        leftLayout->addItem(new QSpacerItem(1, 30, QSizePolicy::Expanding, QSizePolicy::Minimum));
        mInfoPaneWidget = new InfoPaneWidget(mLeftFrame);
        mInfoPaneWidget->setObjectName(QStringLiteral("mInfoPaneWidget"));
        leftLayout->addWidget(mInfoPaneWidget);
        leftLayout->addItem(new QSpacerItem(1, 48, QSizePolicy::Fixed, QSizePolicy::Minimum));
    }

    myMainStackedWidget = new MainStackedWidget(central);
    myMainStackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    myMainStackedWidget->setFocusPolicy(Qt::StrongFocus);
    myMainStackedWidget->setObjectName(QStringLiteral("myMainStackedWidget"));

    mSplitter->insertWidget(0, mLeftFrame);
    mSplitter->insertWidget(1, myMainStackedWidget);
    mSplitter->setStretchFactor(1, 1);
    setCentralWidget(central);
}

void ApplicationWindow::connectActions()
{
    if (app)
        connect(this, &VApplicationWindow::stateChanged, app, &VApplication::onMainWidgetStateChanged);
    connect(mClipboard, &QClipboard::dataChanged, this, &ApplicationWindow::updatePasteMenuItem);

    connect(mMenuWidget, &LeftMenuWidget::selectionChangedSignal, this,
            &ApplicationWindow::onLeftMenuSelectionChanged);
    connect(mMenuWidget, &LeftMenuWidget::deviceRemoved, this, &ApplicationWindow::deviceRemoved);
    connect(mMenuWidget, &LeftMenuWidget::deviceAdded, this, &ApplicationWindow::deviceAdded);
    connect(mMenuWidget, &LeftMenuWidget::configureSelectedCamera, this, &ApplicationWindow::configureCamera);

    connect(myMainStackedWidget, &MainStackedWidget::importMovies, this, &ApplicationWindow::importMovies);
    connect(myMainStackedWidget, &MainStackedWidget::deviceMovieViewRemoving, this,
            &ApplicationWindow::dropPendingRelist);
    connect(myMainStackedWidget, &MainStackedWidget::clipPointsChangedSignal, this,
            &ApplicationWindow::handleClipPointsChanged);
    connect(this, &ApplicationWindow::showMovieCaptions, myMainStackedWidget, &MainStackedWidget::onShowMovieCaptions);

    const struct
    {
        QAction* action;
        void (ApplicationWindow::*slot)();
    } actionSlots[] = {
        {mUi.actionAdd_to_library, &ApplicationWindow::addMovieFilesIntoLibrary},
        {mUi.actionExportMovie, &ApplicationWindow::exportMovie},
        {mUi.action_Play, &ApplicationWindow::onPlayTriggered},
        {mUi.actionGet_Info, &ApplicationWindow::onInfoTriggered},
        {mUi.actionListMovieTracks, &ApplicationWindow::onListMovieTracks},
        {mUi.action_Move_To_Trash, &ApplicationWindow::onMoveToTrashTiggered},
        {mUi.actionShareToYouTube, &ApplicationWindow::onShareToYouTubeTriggered},
        {mUi.actionShowUploadWnd, &ApplicationWindow::onShowUploadWnd},
        {mUi.actionExportMovieGPS, &ApplicationWindow::onExportMovieGPS},
        {mUi.actionEmpty_Trash, &ApplicationWindow::onEmptyTrashTriggered},
        {mUi.action_Select_All, &ApplicationWindow::onSelectAll},
        {mUi.actionSelect_None, &ApplicationWindow::onUnselectAll},
        {mUi.actionCopy, &ApplicationWindow::copyMovie},
        {mUi.actionCut, &ApplicationWindow::cutMovies},
        {mUi.actionPaste, &ApplicationWindow::pasteMovies},
        {mUi.actionNew_Event_From_Selection, &ApplicationWindow::onCreateEventFromSelectedMovies},
        {mUi.actionNew_Event_From_Flagged_Movies, &ApplicationWindow::onEventFromFlaggedTriggered},
        {mUi.actionMerge_Events, &ApplicationWindow::onMergeEventsTriggered},
        {mUi.actionConfigure_Camera, &ApplicationWindow::configureCamera},
        {mUi.actionSetCameraTime, &ApplicationWindow::setCameraTime},
        {mUi.actionTestRegisterCameraCUID, &ApplicationWindow::sendCameraCuidTest},
        {mUi.actionAbout, &ApplicationWindow::aboutMirrowscape},
        {mUi.actionOnlineSupport, &ApplicationWindow::onOnlineSupportTriggered},
        {mUi.actionContact_Support, &ApplicationWindow::onContactSupportTriggered},
        {mUi.actionSendSupportInfo, &ApplicationWindow::onSendSupportInfo},
    };
    for (const auto& entry : actionSlots)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    connect(mUi.actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(mUi.actionPreferences, &QAction::triggered, this, [this]() { showPreferences(); });
    // The sign-out actions follow the sharing switch (applySharingSwitches).

    const struct
    {
        QAction* action;
        void (ApplicationWindow::*slot)();
    } laterSlots[] = {
        {mUi.actionShowTitles, &ApplicationWindow::onShowTitles},
        {mUi.actionRegisterCamera, &ApplicationWindow::onRegisterCamera},
        {mUi.actionExportVivazov, &ApplicationWindow::onExportVivazov},
        {mUi.actionAlignGPS, &ApplicationWindow::onAlignGPS},
        {mUi.actionDeleteGPS, &ApplicationWindow::onDeleteGPS},
        {mUi.actionCheckForUpdates, &ApplicationWindow::checkForUpdates},
    };
    for (const auto& entry : laterSlots)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    connect(mUi.actionImportGPS, &QAction::triggered, this, [this]() { onImportGPS(); });

    connect(mUi.menuFile, &QMenu::aboutToShow, this, &ApplicationWindow::onMenuFileAboutToShow);
    connect(mUi.menuTools, &QMenu::aboutToShow, this, &ApplicationWindow::onMenuToolsAboutToShow);

    if (ApplicationUpdater* updater = applicationUpdater())
        connect(updater, &VUpdater::restartAppForUpdate, this, &ApplicationWindow::restartAppForUpdate,
                Qt::QueuedConnection);
    // No upload of an earlier run is left to need its exported copy.
    ShareExportCleanup::removeStaleExports();
    if (UploadModule* upload = uploadModule()) {
        UploadTaskList* tasks = upload->taskList();
        connect(tasks, &UploadTaskList::taskProgressStatusChanged, this, &ApplicationWindow::setLoginOutEnabled);
        connect(tasks, &UploadTaskList::taskActiveStatusChanged, this, &ApplicationWindow::setLoginOutEnabled);
        connect(tasks, &UploadTaskList::taskListChanged, this, &ApplicationWindow::setLoginOutEnabled);
    }
    if (VMovieList* movies = LibraryLists::movies())
        connect(movies, &VObjectList::updated, this, &ApplicationWindow::onGlobalListUpdated);
    if (VObjectStoreModule* store = app ? app->objectStoreModule() : nullptr)
        connect(store, &VObjectStoreModule::objectStoreOpened, this, &ApplicationWindow::onObjectStoreOpened);
}

void ApplicationWindow::applySharingSwitches()
{
    const bool hideSharing = VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool();
    if (hideSharing) {
        mUi.actionShareToYouTube->setVisible(false);
        mUi.actionShowUploadWnd->setVisible(false);
        mUi.actionLogoutFromYouTube->setVisible(false);
        mUi.actionSignOutFromFacebook->setVisible(false);
    } else {
        connect(mUi.actionLogoutFromYouTube, &QAction::triggered, this, &ApplicationWindow::onLogoutFromYouTube);
        connect(mUi.actionSignOutFromFacebook, &QAction::triggered, this, &ApplicationWindow::onLogoutFromFacebook);
    }
    mUi.actionSendSupportInfo->setVisible(false);
}

void ApplicationWindow::applyTestMenu()
{
    QSettings* settings = VAppSettings::applicationSettings();
    const bool listed = settings && settings->contains(QStringLiteral("showTestMenu"));
    bool visible = listed && VAppSettings::applicationValue(QStringLiteral("showTestMenu"), false).toBool();
    // The user's own choice from the preferences outlives a restart.
    QSettings* user = VAppSettings::userApplicationSettings();
    if (user && user->contains(QStringLiteral("showTestMenu")))
        visible = VAppSettings::userValue(QStringLiteral("showTestMenu"), false).toBool();
    mUi.menuTest->menuAction()->setVisible(visible);
    connect(mUi.actionTestAddInsetToMovie, &QAction::triggered, this, &ApplicationWindow::onInsertVideoInsetTest);
    ObjectActionEnablers::registerOn(this, mUi, ObjectActionEnablers::TestRow);
    connect(mUi.actionTestRebootCamera, &QAction::triggered, this, &ApplicationWindow::onRebootCamera);
}

VUser* ApplicationWindow::user() const
{
    if (mUser)
        return mUser;
    return mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
}

UploadModule* ApplicationWindow::uploadModule() const
{
    if (mUploadModule)
        return mUploadModule;
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    return manager ? qobject_cast<UploadModule*>(manager->module(UploadModule::kModuleType)) : nullptr;
}

// --- start-up chain ---

void ApplicationWindow::startStartupProcesses()
{
    // Not again after a quit ran the steps already.
    if (!mStartupAuthorizationDone)
        connect(this, &ApplicationWindow::startupAuthorizationComplete, this,
                &ApplicationWindow::startupCheckForUpdates, Qt::UniqueConnection);
    QTimer::singleShot(10, this, &ApplicationWindow::onStartupAuthorization);
}

void ApplicationWindow::onStartupAuthorization()
{
    if (!mStartupAuthorizationDone) {
        mStartupAuthorizationDone = true;
        mUi.actionLogoutFromYouTube->setEnabled(false);
        mUi.actionSignOutFromFacebook->setEnabled(false);
        setLoginOutEnabled();
    }
    emit startupAuthorizationComplete();
}

void ApplicationWindow::startupCheckForUpdates()
{
    disconnect(this, &ApplicationWindow::startupAuthorizationComplete, this,
               &ApplicationWindow::startupCheckForUpdates);
    VUpdaterList::getUpdaterList()->startUpdates();
}

void ApplicationWindow::checkForUpdates()
{
    ApplicationUpdater::userCheckForUpdates();
}

void ApplicationWindow::restartAppForUpdate()
{
    // The updater that asked for the restart.
    auto* updater = qobject_cast<ApplicationUpdater*>(sender());
    if (!updater)
        updater = applicationUpdater();
    if (!updater)
        return;
    // Prepared while the program runs: the user sees what happens, and an
    // installer that cannot be installed leaves the program running.
    if (!updater->prepareUpdateInstall())
        return;
    if (!askToQuit(false)) {
        QLOG_INFO() << "The update waits for the next start: the program may not quit now.";
        updater->notifyInstallPostponed();
        return;
    }
    // The program the installer starts again comes up: this one takes no
    // hand-over from now on.
    if (app)
        app->setQuitting(true);
    // Nothing is closed before the installer runs: one that does not start
    // leaves the program open, and the user is told what becomes of it.
    if (!updater->startPreparedUpdateInstall()) {
        if (app)
            app->setQuitting(false);
        return;
    }
    closeAfterQuitAllowed();
    QCoreApplication::quit();
}

// --- shell ---

void ApplicationWindow::setAppWindowTitle()
{
    if (mBaseWindowTitle.isEmpty())
        mBaseWindowTitle = windowTitle();

    QSettings* settings = VAppSettings::applicationSettings();
    const QString host =
        settings ? settings->value(QStringLiteral("TravlenHostname")).toString() : QString();
    const QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
    const QString productionHost = builtIn.value(QStringLiteral("TravlenHostname")).toString();
    const bool decorated = host != productionHost
                           || VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool();
    if (!decorated)
        return;

    QString title = QStringLiteral("%1 - %2").arg(mBaseWindowTitle, host);
    if (VAppSettings::userApplicationSettings())
        VAppSettings::userApplicationSettings()->sync();
    if (VUser* account = user()) {
        account->loadPreferences(false);
        const QString email = account->email(QString());
        if (!email.isEmpty())
            title += QStringLiteral(" (%1)").arg(email);
    }
    QLOG_INFO() << QStringLiteral("Main window title: %1").arg(title);
    setWindowTitle(title);
}

// The flagged count leaves out the Trash: trashing, restoring, reloading or
// clearing the list changes it as much as flagging does.
void ApplicationWindow::onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType)
{
    if (objectType != kObjectType_Movie)
        return;
    switch (updateType) {
    case kObjectListUpdate_Contents:
    case kObjectListUpdate_Flag:
    case kObjectListUpdate_Deleted:
    case kObjectListUpdate_Undeleted:
    case kObjectListUpdate_Cleared:
        break;
    default:
        return;
    }
    VMovieList* movies = LibraryLists::movies();
    mUi.actionNew_Event_From_Flagged_Movies->setEnabled(movies && movies->count(QStringLiteral("flagged")) >= 1);
}

void ApplicationWindow::onMenuFileAboutToShow()
{
    const QTreeWidgetItem* item = mMenuWidget ? mMenuWidget->currentItem() : nullptr;
    VMovieList* movies = LibraryLists::movies();
    const bool inTrash = item && item->data(0, Qt::UserRole).toString() == QLatin1String("Trash");
    mUi.actionEmpty_Trash->setEnabled(inTrash && movies && movies->count(QStringLiteral("deleted")) != 0);
}

void ApplicationWindow::onMenuToolsAboutToShow()
{
    updateSetCameraTimeAction();
}

void ApplicationWindow::updateSetCameraTimeAction()
{
    mUi.actionSetCameraTime->setEnabled(CameraList::getCameraList()->count() > 0 && !mCurrentCameraPath.isEmpty());
}

void ApplicationWindow::setSplitterLeftPaneVisible(bool visible)
{
    if (mLeftFrame)
        mLeftFrame->setMaximumSize(visible ? kLeftPaneWidth : 0, kMaximumExtent);
    // The splitter keeps its children's widths when a limit changes: hand
    // the freed width to the views (and take it back) explicitly.
    if (mSplitter && mSplitter->count() == 2) {
        const int left = visible ? kLeftPaneWidth : 0;
        mSplitter->setSizes({left, qMax(0, mSplitter->width() - left - mSplitter->handleWidth())});
    }
}

void ApplicationWindow::onShowTitles()
{
    const bool show = !showCaptionsPreference();
    VAppSettings::setUserPreferenceValue(QStringLiteral("showMovieCaptions"), show);
    mUi.actionShowTitles->setChecked(show);
    emit showMovieCaptions(show);
}

void ApplicationWindow::aboutMirrowscape()
{
    QMessageBox box(QMessageBox::NoIcon, appTitle(),
                    tr("<b>%1</b><br><br>Version %2")
                        .arg(appTitle().toHtmlEscaped(), QCoreApplication::applicationVersion().toHtmlEscaped()),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    VModalResponder::exec(box);
}

void ApplicationWindow::showEvent(QShowEvent* event)
{
    VApplicationWindow::showEvent(event);
    emit windowShownSignal();
}

void ApplicationWindow::hideEvent(QHideEvent* event)
{
    VApplicationWindow::hideEvent(event);
    emit windowHiddenSignal();
}

void ApplicationWindow::moveEvent(QMoveEvent* event)
{
    VApplicationWindow::moveEvent(event);
    emit windowMovedSignal();
}

void ApplicationWindow::closeEvent(QCloseEvent* event)
{
    if (quitApplication())
        event->accept();
    else
        event->ignore();
}

bool ApplicationWindow::quitApplication()
{
    // Nobody is there to be told to wait for a running import, or the quit
    // is the session's own, asked after its last task: the program quits
    // once the import is complete. A user's quit is told to wait.
    const bool sessionAsked = app && app->autoSession() && sender() == app->autoSession();
    if (!closeForQuit(sessionAsked || VModalResponder::isUnattended()))
        return false;
    QCoreApplication::quit();
    return true;
}

void ApplicationWindow::quitWithoutAsking()
{
    // Not built yet (the start-up's first steps): nothing of the window to
    // save or close.
    if (!mMenuWidget) {
        VApplicationWindow::quitWithoutAsking();
        return;
    }
    // A box or dialog open now (a quit's own wait among them) is left by
    // the quit of the event loops below.
    mQuitWhenImportsDone = false;
    // Decided: no worker goes on while the quit closes the program.
    if (app)
        app->requestEnd();
    saveAppClosingUsageData();
    if (app)
        app->setQuitting(true);
    closeAfterQuitAllowed();
    QCoreApplication::quit();
}

bool ApplicationWindow::closeForQuit(bool quitAfterImports)
{
    if (!askToQuit(quitAfterImports))
        return false;
    // Decided: no worker goes on (a camera's scan writing pictures to its
    // card) while the quit closes the program.
    if (app) {
        app->requestEnd();
        app->setQuitting(true);
    }
    closeAfterQuitAllowed();
    return true;
}

bool ApplicationWindow::askToQuit(bool quitAfterImports)
{
    // A quit in the event loop's first turn (a session that quits at once)
    // comes before the start-up steps' timers: they run now, once, so the
    // updaters start as in any other run.
    if (mMenuWidget && !mStartupAuthorizationDone) {
        connect(this, &ApplicationWindow::startupAuthorizationComplete, this,
                &ApplicationWindow::startupCheckForUpdates, Qt::UniqueConnection);
        onStartupAuthorization();
    }
    saveAppClosingUsageData();

    if (isImporting()) {
        // Asked to quit: the session starts no further task, and its task
        // that runs ends stopped, whether the quit waits for the import or
        // is refused.
        if (app)
            app->stopAutoSession();
        if (quitAfterImports) {
            // The quit is asked again once the queue has run empty.
            QLOG_INFO() << "ApplicationWindow::quitApplication(): Movies are being imported to the Travlen library; "
                           "the application quits when the import is complete.";
            mQuitWhenImportsDone = true;
            return false;
        }
        QMessageBox box(QMessageBox::Information, UiStrings::getUiStrings()->appName,
                        tr("<b>Movies are being imported to the Travlen library.</b><br><br>Please wait for "
                           "import to complete."),
                        QMessageBox::Ok, this);
        // Open while the import runs: once it is complete the box closes
        // and the quit goes on. Closed by the user first, it refuses the
        // quit: the window stays.
        mImportWaitBox = &box;
        mImportWaitOver = false;
        // A start while the box is open waits for this instance's end
        // rather than being handed over to it; refused, the quit hands
        // those starts over again.
        if (app)
            app->setQuitting(true);
        VModalResponder::exec(box);
        mImportWaitBox = nullptr;
        if (!mImportWaitOver || isImporting()) {
            if (app && !app->endRequested())
                app->setQuitting(false);
            return false;
        }
        QLOG_INFO() << "ApplicationWindow::quitApplication(): the import is complete; the quit goes on.";
    }
    if (mImportTaskView && mImportTaskView->isVisible())
        mImportTaskView->close();

    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    if (manager && manager->askShutdown() != 0) {
        QLOG_WARN() << "ApplicationWindow::quitApplication() was called, but the module manager won't let the app quit.";
        return false;
    }
    return true;
}

void ApplicationWindow::closeAfterQuitAllowed()
{
    if (app) {
        // Remembered: a quit inside a nested event loop, or before the main
        // loop runs, ends the run all the same.
        app->requestEnd();
        // No task of the session runs once the modules are closed.
        app->stopAutoSession();
    }
    if (app)
        app->closeModules();
    if (VEventList* events = LibraryLists::events())
        events->removeDeletedObjects();
    VUiUtils::saveWindowPosition(this, QString::fromLatin1(kWindowGroup));
    if (QSettings* settings = VAppSettings::userApplicationSettings())
        settings->sync();
    if (app)
        app->saveBenchmarkReport();
    // The process may still send its statistics for a while: no window of a
    // program whose modules are closed stays on the screen to be used.
    hide();
}

void ApplicationWindow::quitIfImportsDone()
{
    if (mImportWaitBox && !isImporting()) {
        // What the user's quit waited for is over.
        mImportWaitOver = true;
        mImportWaitBox->done(QMessageBox::Ok);
    }
    if (!mQuitWhenImportsDone || isImporting())
        return;
    mQuitWhenImportsDone = false;
    // After the completion being handled has unwound.
    QTimer::singleShot(0, this, [this] { quitApplication(); });
}

void ApplicationWindow::saveAppClosingUsageData()
{
    VEventTracker* tracker = VEventTracker::instance();
    VMovieList* movies = LibraryLists::movies();
    VEventList* events = LibraryLists::events();
    quint64 sizeMb = 0;
    int count = 0;
    int deleted = 0;
    int withGeo = 0;
    int flagged = 0;
    int withClip = 0;
    if (movies) {
        for (VObject* object : movies->objects()) {
            auto* movie = qobject_cast<VMovie*>(object);
            if (!movie)
                continue;
            ++count;
            const QFileInfo file(movie->path());
            if (file.exists())
                sizeMb += quint64(file.size()) / 1048576u;
            deleted += movie->isDeleted() ? 1 : 0;
            withGeo += movie->haveValidGeoLocation() ? 1 : 0;
            flagged += movie->flagged() ? 1 : 0;
            withClip += movie->hasOffsetSegment() ? 1 : 0;
        }
    }
    // The tracker keeps 32-bit unsigned values.
    tracker->setValue(QStringLiteral("MoviesSizeMB"), uint(qMin<quint64>(sizeMb, 0xffffffffu)));
    tracker->setValue(QStringLiteral("NumberOfMovies"), count);
    tracker->setValue(QStringLiteral("NumOfDeletedMovies"), deleted);
    tracker->setValue(QStringLiteral("NumOfMoviesWithGeo"), withGeo);
    tracker->setValue(QStringLiteral("NumOfFlaggedMovies"), flagged);
    tracker->setValue(QStringLiteral("NumOfMoviesWithVivazov"), withClip);
    tracker->setValue(QStringLiteral("NumOfEvents"), events ? events->objects().size() : 0);
    tracker->setValue(QStringLiteral("ForceQuicktime"),
                      VAppSettings::userPreferenceValue(QStringLiteral("FORCEQUICKTIMEUSE"), false).toBool());
    bool defaultLibrary = false;
    if (app) {
        defaultLibrary = QDir::cleanPath(app->appSpecificPath(ApplicationPathLibraryLocation))
                         == QDir::cleanPath(app->appSpecificPath(ApplicationPathDefaultLibrary));
    }
    tracker->setValue(QStringLiteral("UsesDefaultLibPath"), defaultLibrary);
    tracker->setValue(QStringLiteral("HasUsername"),
                      !VAppSettings::userCommonValue(QStringLiteral("username")).toString().isEmpty());
    tracker->setValue(QStringLiteral("NumOfCameras"), mCamerasUsed.size());
    for (int i = 0; i < 3 && i < mCamerasUsed.size(); ++i)
        tracker->setValue(QStringLiteral("CameraUsed%1").arg(i + 1), mCamerasUsed.at(i));
}
