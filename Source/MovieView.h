#pragma once

#include "VMainView.h"

class MovieListView;
class QPushButton;
class QToolButton;
class ToolBar;
class VEvent;

// A main view with a grid of movies and a bar of actions below it: one for
// each of Flagged, Last 12 Months, Latest Import, Last Date, Movies and Trash.
class MovieView : public VMainView
{
    Q_OBJECT

public:
    MovieView(MainViewType_t type, QWidget* parent);

    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    void selectedObjects(QList<VObject*>& out, ObjectType_t type) override;
    void showCaptions(bool show) override;
    void selectAll(bool select) override;
    void load(bool flag) override;
    void opened() override;

    void cutCopyMovies(bool cut);
    MovieListView* grid() const { return mGrid; }
    ToolBar* bottomBar() const { return mBottomBar; }
    ToolBar* topBar() const { return mTopBar; }

public slots:
    void onObjectSelectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount,
                                  int flaggedCount) override;
    virtual void onTrashClicked();
    void onInformationClicked();
    void onFlagClicked();
    void onRestoreClicked();
    void onEmptyTrashClicked();
    void onPostOnlineClicked();
    void onGoBackClicked();
    void onObjectListUpdated();

private:
    void buildTopBar();
    void buildTrashBar();
    void buildMoviesBar();
    void handle(int operation);

    ToolBar* mBottomBar = nullptr;
    ToolBar* mTopBar = nullptr;
    MovieListView* mGrid = nullptr;
    QToolButton* mFlagButton = nullptr;
    QToolButton* mTrashButton = nullptr;
    QToolButton* mInfoButton = nullptr;
    QPushButton* mRestoreButton = nullptr;
    QPushButton* mEmptyTrashButton = nullptr;
    QPushButton* mGoBackButton = nullptr;
    QPushButton* mPostOnlineButton = nullptr;
};

// The movies of one event, with the event's title above the grid and a
// button back to the events.
class EventMovieView : public MovieView
{
    Q_OBJECT

public:
    explicit EventMovieView(QWidget* parent);

    void setEventObject(VEvent* event);
    VEvent* eventObject() const { return mEvent; }

private:
    VEvent* mEvent = nullptr;
};
