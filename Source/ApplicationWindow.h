#pragma once

#include "DeviceMovie.h"
#include "Task.h"
#include "TravlenMainWindowForm.h"
#include "VApplicationWindow.h"

#include <UploadModule.h>
#include <VUser.h>

#include <VLibraryTypes.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class DeviceMovie;
class ImportTask;
class ImportTaskView;
class InfoPaneWidget;
class LeftMenuWidget;
class MainStackedWidget;
class QClipboard;
class QCloseEvent;
class QFrame;
class QMenu;
class QMessageBox;
class QSplitter;
class QThread;
class QTreeWidgetItem;
class UploadDialog;

class MovieMedia;
class QtFacebookLogin;
class VMovie;
class VObjectList;



// The program's main window: the form's menus and actions, the source list
// and information pane in the left column, the main view stack on the right.
// It opens views from the source list, hands the object commands of the
// menus and views to the library, runs the start-up steps once the event
// loop turns, and is the one place the program is quit through.
class ApplicationWindow : public VApplicationWindow
{
    Q_OBJECT

public:
    explicit ApplicationWindow(QWidget* parent = nullptr);
    ~ApplicationWindow() override;

    // Builds and wires the window and opens the movie view. Once.
    void init();

    void openMainView(MainViewType_t type, VObject* object, VMainView* view) override;
    VSubView* showSubView(SubViewType_t type, bool show, VObject* object, VMainView* view) override;
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation,
                       const QMap<QString, QVariant>* parameters, const QString& name) override;
    VSubView* subView(SubViewType_t type, bool create, const QString& page, VObject* object) override;
    using VApplicationWindow::subView;
    void setAppWindowTitle() override;

    // The movie files named by the clipboard's URLs, in order.
    QStringList clipboardMovieFilePaths() const;
    // The usage values recorded when the program closes.
    void saveAppClosingUsageData();

    Ui_Travlen_MainWindow& ui() { return mUi; }
    LeftMenuWidget* menuWidget() const { return mMenuWidget; }
    MainStackedWidget* mainStackedWidget() const { return myMainStackedWidget; }
    InfoPaneWidget* infoPaneWidget() const { return mInfoPaneWidget; }
    ImportTaskView* importTaskView() const { return mImportTaskView; }
    QFrame* leftFrame() const { return mLeftFrame; }
    QString currentCameraPath() const { return mCurrentCameraPath; }
    QStringList camerasUsed() const { return mCamerasUsed; }
    UploadDialog* uploadDialog() const { return mUploadDialog; }

    // The signed-in account and the upload module: the application's unless
    // others were given (tests).
    VUser* user() const;
    void setUser(VUser* user) { mUser = user; }
    UploadModule* uploadModule() const;
    void setUploadModule(UploadModule* module) { mUploadModule = module; }

signals:
    void showMovieCaptions(bool show);
    void startupAuthorizationComplete();
    void windowHiddenSignal();
    void windowShownSignal();
    void windowMovedSignal();

public slots:
    // Start-up and shell.
    void startStartupProcesses();
    void onStartupAuthorization();
    void startupCheckForUpdates();
    void checkForUpdates();
    void restartAppForUpdate();
    void setSplitterLeftPaneVisible(bool visible);
    void onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);
    bool quitApplication() override;
    void quitWithoutAsking() override;
    void aboutMirrowscape();
    void onShowTitles();
    void onMenuFileAboutToShow();
    void onMenuToolsAboutToShow();

    // Account, camera and support commands.
    void onLogin();
    void onLogoutFromYouTube();
    void onLogoutFromFacebook();
    void setLoginOutEnabled();
    bool showPreferences(QString page = QString()) override;
    void onShareToYouTubeTriggered();
    void onShareToVimeoTriggered();
    void onShareMovie(VMovie* inMovie, QString aMovieFilePath, QString movieUploadServiceName);
    void onShowUploadWnd();
    void onOnlineSupportTriggered();
    void onContactSupportTriggered();
    void onSendSupportInfo();
    void onRegisterCamera();
    void onRebootCamera();
    void setCameraTime();
    void configureCamera();
    void sendCameraCuidTest();
    void onInsertVideoInsetTest();
    void setCameraMenuEnabled(bool enabled);
    void deviceAdded(QString& inDeviceName, QString& inDeviceUri);
    void deviceRemoved(QString& inDeviceName, QString& inDeviceUri);

    // Library commands.
    void onOpenedMainView(MainViewType_t type) override;
    void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                  int flaggedCount) override;
    void onEmptyTrashTriggered();
    void onPlayTriggered();
    void pauseMovie();
    void onInfoTriggered();
    void onMoveToTrashTiggered();
    void onSelectAll();
    void onUnselectAll();
    void onCreateEventFromSelectedMovies();
    void onEventFromFlaggedTriggered();
    void onMergeEventsTriggered();
    void copyMovie();
    void cutMovies();
    void pasteMovies();
    void updatePasteMenuItem();
    void onLeftMenuSelectionChanged(QTreeWidgetItem* inSelectedItem);
    void handleClipPointsChanged(bool clipExists);
    void onObjectStoreOpened(const QString& path);
    // Back one view in the stack's history.
    void openPreviousView();

    // Import and export.
    QObject* importMovies(QStringList inSelectedMoviePaths, bool inMassStorageDevice) override;
    // Queues an import from a camera of the movies as its view showed them:
    // a file that is no longer the one shown (another card at the same
    // place) is not imported.
    void importCameraMovies(const QList<DeviceMovieFile>& shownMovies);
    void addMovieFilesIntoLibrary();
    void exportMovie();
    void onExportVivazov();
    void onMovieOnCameraFound(DeviceMovie* outImportMovie, QString outDeviceInstance);
    void onImportMovieFromCameraFinished(DeviceMovie* outImportMovie, QString outDeviceInstance);
    void onImportFromCameraFinished(QString outDeviceInstance);
    void duplicateMovie(VMovie* inMovie, bool* importAlreadyExisting, bool* outApplyAllFlag,
                        bool inMassStorageDevice);
    // inFailures: one line for each file that was not imported, with the reason.
    void importCompleted(QStringList movieUids, bool inMassStorageDevice, QStringList inImportedPaths,
                         bool allImported, QStringList inFailures = QStringList());
    void exportCompleted();
    void deleteOriginals(QStringList outDeletedPaths);
    void updateImportTaskStatus();
    // True from a queued task's start until its completion has been handled,
    // and while a clip export runs.
    bool isImporting() const override;

    // GPS commands.
    bool onImportGPS() override;
    void onAlignGPS();
    void onDeleteGPS();
    void onExportMovieGPS();
    void onListMovieTracks();

public:
    // Whether the movie has a GPS track with a fix valid for export; the
    // track is first read from the movie file when none is loaded.
    static bool hasGPSTrack(VMovie* movie);
    // The listing of the open movie's tracks that onListMovieTracks shows.
    static QString movieTracksText(MovieMedia& media);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildShell();
    void connectActions();
    void applySharingSwitches();
    void applyTestMenu();
    // The quit sequence up to the end of the event loop: false when the
    // program may not quit now (nothing closed); otherwise the modules are
    // closed and the window's state saved. With quitAfterImports a running
    // import does not wait for a click: the quit comes again once the
    // import queue has run empty; without it the user is told to wait.
    bool closeForQuit(bool quitAfterImports);
    // Its two halves: whether the program may quit now (the closing
    // statistics recorded, a running import and every module asked), and,
    // once that was allowed, the closing itself. Between them the program
    // is quitting: a later start is not handed over to it.
    bool askToQuit(bool quitAfterImports);
    void closeAfterQuitAllowed();
    bool handleTrashMovies(const QList<VObject*>& objects);
    // Moves the objects to the trash; told once when the library cannot keep that.
    void trashObjects(VObjectList* list, const QList<VObject*>& objects);
    // Takes the objects out of the trash; told once when the library cannot keep that.
    void restoreObjects(VObjectList* list, const QList<VObject*>& objects);
    bool handleMergeEvents(const QList<VObject*>& objects);
    bool handleNewEvent(const QList<VObject*>& objects);
    // The share road of a movie to a service (empty: YouTube).
    bool handleShareMovie(const QList<VObject*>& objects, const QString& serviceName);
    // The warning that the server of the service cannot be reached, or that
    // it answered with a failure of its own.
    void showCannotContactServer(const QString& service);
    bool askYesNo(const QString& text);
    // Set Camera Time is on while a connected camera is selected.
    void updateSetCameraTimeAction();
    // The application's display name, the title of the window's boxes.
    static QString displayTitle();
    bool openGpsEditor(VMovie* movie, int mode, const QString& counter);
    // Scans the card of the camera at path into its view.
    void startCameraScan(const QString& path);
    // Lists the camera's card anew when its view shows a movie whose file
    // changed since the scan (grown, rewritten); true when it does. While a
    // scan of the card that was stopped still runs, the card is listed again
    // once, by one new scan, when the last such scan has ended.
    bool relistChangedCamera(const QString& path);
    // The listing waiting for the stopped scans of the camera at path.
    void relistWhenScansEnded(const QString& path);
    // The camera's view at path goes: the listing that waited for it goes
    // with it.
    void dropPendingRelist(const QString& path);
    // Asks whether Facebook is signed in, unless a check is under way.
    void startFacebookCheck();

public:
    // Queues an export of the movies (an empty path: for sharing, into the
    // temporary folder).
    void exportMovies(const QList<VObject*>& movies, const QString& exportPath, const QString& serviceName);
    // Starts the task queued after the running one; closes the queue window
    // when none is left.
    Task* runImportOrExportTask();

private:
    // The queued task that has started and whose completion has not been
    // handled yet; the queue starts no other task meanwhile.
    QPointer<Task> mBusyTask;
    // Whether a task of the queue's present run (since it was last empty)
    // ended with failures: the window keeps their rows in sight.
    bool mQueueRunFailed = false;
    bool mClipExporting = false;
    // A clip being written into the library folder: its own import lists
    // it, so the folder's sync waits.
    bool mClipIntoLibrary = false;
    // Turns the library folder's sync back on unless an import copies into
    // the folder or a clip is written there; true when it did.
    bool resumeMovieSync();
    // Appends the import to the queue, shows the queue and starts the task
    // when none runs.
    void queueImport(ImportTask* task, bool inMassStorageDevice);
    // A quit asked by an auto session while the queue was busy; it is asked
    // again once the queue has run empty (quitIfImportsDone).
    bool mQuitWhenImportsDone = false;
    void quitIfImportsDone();
    // The box of a user's quit that tells to wait for the running import,
    // while it is open; it closes itself once the queue has run empty, and
    // the quit then goes on (mImportWaitOver).
    QPointer<QMessageBox> mImportWaitBox;
    bool mImportWaitOver = false;

    Ui_Travlen_MainWindow mUi;
    QMenu* mCameraMenu = nullptr;
    LeftMenuWidget* mMenuWidget = nullptr;
    InfoPaneWidget* mInfoPaneWidget = nullptr;
    MainStackedWidget* myMainStackedWidget = nullptr;
    ImportTaskView* mImportTaskView = nullptr;
    UploadDialog* mUploadDialog = nullptr;
    QClipboard* mClipboard = nullptr;
    QStringList mCamerasUsed;
    QSplitter* mSplitter = nullptr;
    QFrame* mLeftFrame = nullptr;
    bool mStartupAuthorizationDone = false;
    bool mAuthenticating = false;
    QString mBaseWindowTitle;
    QString mCurrentCameraPath;
    // Per camera path, a listing of the card that waits for the stopped
    // scans of its view to end, and the view it is for (the one on screen
    // when it was asked; it goes with that view).
    struct PendingRelist
    {
        QPointer<QObject> view;
        QList<QPointer<QThread>> scans;
    };
    QHash<QString, PendingRelist> mPendingRelists;
    QPointer<VUser> mUser;
    QPointer<UploadModule> mUploadModule;
    // The Facebook check under way, and the count of sign-outs that makes an
    // older check's answer stale.
    QPointer<QtFacebookLogin> mFacebookCheck;
    int mFacebookCheckGeneration = 0;
};
