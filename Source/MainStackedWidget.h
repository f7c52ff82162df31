#pragma once

#include "PlayerView.h"
#include "VApplicationWindow.h"
#include "VMainView.h"

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

class DeviceMovie;
class DeviceMovieView;
class VObject;

// The right-hand pane of the main window: holds every main view opened so
// far, shows one of them, makes views on demand by kind and name, keeps the
// back history and one camera-card view per connected camera, and passes the
// window's commands to the current view. Views are found by their object
// name: the widget name of their kind, or the camera's root path for a
// camera-card view. The window is reached through mainWidget.
class MainStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    // Earlier views the history keeps.
    static const int kHistoryMaximum = 10;

    explicit MainStackedWidget(QWidget* parent = nullptr);
    ~MainStackedWidget() override;

    // The view of that kind and name (the kind's widget name when empty; a
    // kind of 13 is taken from the name), made and appended when missing and
    // create is set. created, when given, tells whether none existed. Null
    // for a kind without a view class.
    VMainView* view(MainViewType_t type, QString name, bool create, bool* created = nullptr);
    // Makes the view of that kind current (the event for the event-movies
    // view). The third argument is not used.
    void openView(MainViewType_t type, VObject* object, VMainView* unused = nullptr);
    VMainView* currentView() const;
    MainViewType_t currentViewType() const;
    VMainViewHistory& history() { return mHistory; }
    // The player page; null until it was first needed.
    PlayerView* playerView() const { return mPlayerView; }

    void selectedObjects(QList<VObject*>& out, ObjectType_t type);
    void selectAll(bool select);
    // Cuts or copies the selected movies of the current movie grid to the
    // clipboard; nothing in the Trash or a view without a movie grid.
    void cutCopyMovies(bool cut);
    // Opens a movie in the player or pauses the player; false for anything
    // the window has to handle itself.
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t handling);
    void addMovies(const QList<VObject*>& movies, const QString& viewName, bool unused);

    // The camera-card views, named by the camera's root path.
    // Shows the camera's view; false when it was just made (empty).
    bool insertDeviceMovieView(const QString& cameraName, const QString& viewName);
    void removeDeviceMovieView(const QString& cameraName, const QString& viewName);
    void addDeviceMovie(DeviceMovie* movie, const QString& viewName);
    void updateDeviceMovie(DeviceMovie* movie, const QString& viewName);
    void hideProgressIndicator(const QString& viewName);
    void removeDeviceMovies(const QString& viewName, const QStringList& paths);
    // Whether the camera's view shows a movie whose file has changed on the
    // card since it was listed; then startDeviceListing() empties the view
    // for a new scan.
    bool deviceMoviesChanged(const QString& viewName);
    void startDeviceListing(const QString& viewName);

public slots:
    void onShowMovieCaptions(bool show);
    // Back one view; null when the history has none.
    VMainView* openPreviousView();

signals:
    void clipPointsChangedSignal(bool clipExists);
    void importMovies(QStringList paths, bool fromCamera);
    // A camera's view is about to be deleted: whoever scans that camera's
    // card stops the scan now, on this call.
    void deviceMovieViewRemoving(const QString& viewName);

private:
    VMainView* createView(MainViewType_t type);
    DeviceMovieView* deviceMovieView(const QString& viewName);
    // Whether the view is still one of the stack's (not a removed camera view).
    bool isShown(VMainView* view) const;
    static void setLeftPaneVisible(bool visible);
    static void announceOpened(MainViewType_t type);

    VMainViewHistory mHistory;
    QPointer<PlayerView> mPlayerView;
};
