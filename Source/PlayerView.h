#pragma once

#include "VMainView.h"

#include <VLibraryTypes.h>
#include <VMovie.h>

#include <QPointer>

class Player;
class PlayerLineEdit;
class QPushButton;
class QToolButton;
class ToolBar;
class VObject;

// The main view of kind PlayerWidget: the player page between a top bar with
// the back button and the editable movie title and a bottom bar with the
// trash, information and share buttons. The main view stack makes it once and
// hands it each movie to play. The view keeps the keyboard focus on itself
// (except while the title is edited) and turns its keys into player commands.
class PlayerView : public VMainView
{
    Q_OBJECT

public:
    explicit PlayerView(QWidget* parent = nullptr);
    ~PlayerView() override;

    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    void selectedObjects(QList<VObject*>& objects, ObjectType_t type) override;
    void load(bool) override {}

    // The movie to play, handed to the page; it opens when the page is shown.
    void setMovieFile(VMovie* movie);
    void pauseMovie();
    void setViewButtonsEnabled(bool enabled);
    void signalClipPointsState();
    void reset();

    VMovie* movie() const { return mMovie; }
    Player* player() const { return mPlayer; }
    PlayerLineEdit* titleEdit() const { return mMovieTitleEdit; }
    QToolButton* editTitleButton() const { return mEditTitleButton; }
    QPushButton* backButton() const { return mGoBackButton; }
    QPushButton* shareButton() const { return mPostOnlineButton; }
    QToolButton* trashButton() const { return mTrashButton; }
    QToolButton* infoButton() const { return mInfoButton; }
    ToolBar* topToolBar() const { return mTopToolBar; }
    ToolBar* bottomToolBar() const { return mBottomToolBar; }

signals:
    void clipPointsChangedSignal(bool clipExists);

public slots:
    void onPostOnlineClicked();
    void onTrashClicked();
    void showModalInfoDialog();

protected slots:
    void handleCurrentClipPointsChanged();
    void onBackClicked();
    bool isPlaying();
    void onMovieTitleEditReturnPressed();
    void onMovieTitleEditButtonPressed();
    void onMovieTitleEditFocusIn();
    void onMovieTitleLabelChanged(QString text);
    void onMovieUpdated(VObject* object, ObjectListUpdateType_t updateType);
    void handleFocusChanged(QWidget* old, QWidget* now);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildTopToolBar();
    void buildToolBar();
    void setMovieTitle();
    // Gives the movie a new name; told when the library cannot keep it.
    void renameMovie(const QString& name);
    void clearMovieTitle();
    bool handleKey(int key);

    ToolBar* mBottomToolBar = nullptr;
    ToolBar* mTopToolBar = nullptr;
    Player* mPlayer = nullptr;
    QPointer<VMovie> mMovie;
    QPushButton* mGoBackButton = nullptr;
    QPushButton* mPostOnlineButton = nullptr;
    QToolButton* mTrashButton = nullptr;
    QToolButton* mInfoButton = nullptr;
    PlayerLineEdit* mMovieTitleEdit = nullptr;
    QToolButton* mEditTitleButton = nullptr;
    bool mResumePlaying = false;
};
