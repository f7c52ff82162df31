/*
 * Builds the player page: a top bar with the back button, the title edit and its edit button, the
 * Player, and a bottom bar with trash, information and share buttons. Keys pressed on the view go
 * through eventFilter to handleKey, and focus that lands on a child other than the title edit is
 * pulled back, so the keys keep arriving. Editing the title pauses a playing movie and resumes it
 * on Return; the movie's name updates keep the title in step, and clip-point changes go out
 * through clipPointsChangedSignal.
 */
#include "PlayerView.h"

#include "Player.h"
#include "PlayerLineEdit.h"
#include "ToolBar.h"
#include "VApplication.h"
#include "VApplicationWindow.h"

#include <MovieInformationDialog.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VUiUtils.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const char kOpenMovieTiming[] = "OpenMovie";

// With no such setting the default true applies and the share button stays hidden.
bool hideSharing()
{
    return VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool();
}

QWidget* expandingSpacer(QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

// Null when mainWidget is not a VApplicationWindow; the callers then return early.
VApplicationWindow* applicationWindow()
{
    return qobject_cast<VApplicationWindow*>(mainWidget);
}
} // namespace

// The pictures of the view's bars; outside any namespace, as the macro needs.
static void initPlayerViewResources()
{
    Q_INIT_RESOURCE(library_grid_resources);
    Q_INIT_RESOURCE(player_view_resources);
}

PlayerView::PlayerView(QWidget* parent) : VMainView(MainViewPlayer, parent)
{
    // The resources are loaded before the bars are built.
    initPlayerViewResources();
    setObjectName(widgetName());
    if (app)
        app->startBenchmark(QString::fromLatin1(kOpenMovieTiming));

    mBottomToolBar = new ToolBar(this);
    mTopToolBar = new ToolBar(this);
    mTopToolBar->setObjectName(QStringLiteral("PLAYER_TOP_TOOLBAR"));
    buildTopToolBar();
    buildToolBar();

    mPlayer = new Player(this);
    connect(mPlayer, &Player::currentClipPointsChangedSignal, this, &PlayerView::handleCurrentClipPointsChanged);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(mTopToolBar, 0);
    column->addWidget(mPlayer, 0);
    column->addWidget(mBottomToolBar, 0);

    // Key presses on the view go to eventFilter, and every focus change in the application reaches
    // handleFocusChanged.
    installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &PlayerView::handleFocusChanged);
}

PlayerView::~PlayerView()
{
    // The focus moves while the children go.
    disconnect(qApp, &QApplication::focusChanged, this, &PlayerView::handleFocusChanged);
    VUiUtils::disconnectChildren(this);
    // Tells listeners, as the view goes, that no clip exists.
    emit clipPointsChangedSignal(false);
}

void PlayerView::buildTopToolBar()
{
    // The bar's own height, below the 55 pixels of the other bars.
    mTopToolBar->setMinimumHeight(45);
    mTopToolBar->setMaximumHeight(45);

    auto* backHolder = new QWidget(mTopToolBar);
    backHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* backRow = new QHBoxLayout(backHolder);
    backRow->setContentsMargins(0, 0, 0, 0);
    mGoBackButton = mTopToolBar->makePushButton(QStringLiteral("mGoBackButton"),
                                                tr("< Videos", "player back button text"), false,
                                                tr("Return to the last movie view", "tool tip text"), false);
    mGoBackButton->setEnabled(true);
    connect(mGoBackButton, &QPushButton::clicked, this, &PlayerView::onBackClicked);
    backRow->addWidget(mGoBackButton);
    // The spacer pushes the back button to the left of its expanding holder, which grows like the
    // spacer after the edit button, so the title sits between two growing areas.
    backRow->addWidget(expandingSpacer(backHolder));
    mTopToolBar->addWidget(backHolder);

    mMovieTitleEdit = new PlayerLineEdit(mTopToolBar);
    mMovieTitleEdit->setObjectName(QStringLiteral("MovieTitleLabel"));
    mMovieTitleEdit->setAlignment(Qt::AlignCenter);
    mMovieTitleEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Fixed at 400 pixels wide, any height.
    mMovieTitleEdit->setMinimumSize(400, 0);
    mMovieTitleEdit->setMaximumSize(400, QWIDGETSIZE_MAX);
    mMovieTitleEdit->setProperty("editOnFocusOnly", true);
    connect(mMovieTitleEdit, &QLineEdit::returnPressed, this, &PlayerView::onMovieTitleEditReturnPressed);
    connect(mMovieTitleEdit, &PlayerLineEdit::focusIn, this, &PlayerView::onMovieTitleEditFocusIn);
    mTopToolBar->addWidget(mMovieTitleEdit);

    mEditTitleButton = mTopToolBar->makeToolButton(QStringLiteral("mEditTitleButton"),
                                                   tr("Edit the movie title", "tool tip text"), QString(), true);
    connect(mEditTitleButton, &QToolButton::clicked, this, &PlayerView::onMovieTitleEditButtonPressed);
    mTopToolBar->addWidget(mEditTitleButton);
    mTopToolBar->addWidget(expandingSpacer(mTopToolBar));
}

void PlayerView::buildToolBar()
{
    mTrashButton = mBottomToolBar->makeToolButton(QStringLiteral("myTrashButton"), tr("Move to Trash", "tool tip text"),
                                                  QString(), true);
    connect(mTrashButton, &QToolButton::clicked, this, &PlayerView::onTrashClicked);
    mBottomToolBar->addWidget(mTrashButton);

    mInfoButton = mBottomToolBar->makeToolButton(QStringLiteral("myInfoButton"), tr("Tell Your Story", "tool tip text"),
                                                 QString(), true);
    connect(mInfoButton, &QToolButton::clicked, this, &PlayerView::showModalInfoDialog);
    mBottomToolBar->addWidget(mInfoButton);
    mBottomToolBar->addWidget(expandingSpacer(mBottomToolBar));

    const QString share = tr("Share", "share button text");
    // A translation longer than five characters gets three leading spaces: "Share" (5) stays as it
    // is, while a seven-letter word becomes ten characters.
    const QString text = share.size() > 5 ? QStringLiteral("   ") + share : share;
    mPostOnlineButton = mBottomToolBar->makePushButton(QStringLiteral("mPostOnlineButton"), text, true,
                                                       tr("Share Selected Movies", "tool tip text"), false);
    mPostOnlineButton->setEnabled(true);
    connect(mPostOnlineButton, &QPushButton::clicked, this, &PlayerView::onPostOnlineClicked);
    // A hidden button is still made and connected but never added to the bar;
    // setViewButtonsEnabled relies on it existing.
    if (hideSharing())
        mPostOnlineButton->hide();
    else
        mBottomToolBar->addWidget(mPostOnlineButton);
}

// The old movie's update link is dropped before the new one is made, so only the current movie
// drives the title. A null movie leaves the title as it was and emits no clip state.
void PlayerView::setMovieFile(VMovie* movie)
{
    if (mMovie)
        disconnect(mMovie, &VObject::updated, this, &PlayerView::onMovieUpdated);
    mMovie = movie;
    setMovieTitle();
    if (mMovie)
        connect(mMovie, &VObject::updated, this, &PlayerView::onMovieUpdated);
    mPlayer->setMovie(movie);
    if (movie)
        emit clipPointsChangedSignal(movie->hasOffsetSegment());
}

void PlayerView::pauseMovie()
{
    mPlayer->pauseMovie();
}

bool PlayerView::isPlaying()
{
    return mPlayer->isPlaying();
}

void PlayerView::setViewButtonsEnabled(bool enabled)
{
    mGoBackButton->setEnabled(enabled);
    mTrashButton->setEnabled(enabled);
    mInfoButton->setEnabled(enabled);
    mPostOnlineButton->setEnabled(enabled);
    // Hidden again on every call while sharing is hidden.
    if (hideSharing())
        mPostOnlineButton->hide();
}

void PlayerView::handleCurrentClipPointsChanged()
{
    signalClipPointsState();
}

void PlayerView::signalClipPointsState()
{
    if (mMovie)
        emit clipPointsChangedSignal(mMovie->hasOffsetSegment());
}

void PlayerView::selectedObjects(QList<VObject*>& objects, ObjectType_t type)
{
    // For kObjectType_Event and for the type value 2 nothing is added; for any other type the
    // current movie, if any, is appended to what objects already holds.
    if (type == kObjectType_Event || int(type) == 2)
        return;
    if (mMovie)
        objects.append(mMovie);
}

void PlayerView::reset()
{
    // Clears the title and closes the movie; the movie pointer and its update link stay.
    clearMovieTitle();
    mPlayer->closeMovie();
}

// ---- keys and focus ------------------------------------------------------------

bool PlayerView::handleKey(int key)
{
    // A return of true ends the key's delivery. Space plays or pauses, Tab is swallowed so the
    // focus stays on the view, Backspace and Delete trash the movie as the trash button does, and
    // Up and Down step the volume; other keys go on as usual.
    switch (key) {
    case Qt::Key_Space:
        if (mPlayer->isPlaying())
            mPlayer->pauseMovie();
        else
            mPlayer->playMovie();
        return true;
    case Qt::Key_Tab:
        return true;
    case Qt::Key_F:
        mPlayer->toggleFullScreenPlayer();
        return true;
    case Qt::Key_I:
        showModalInfoDialog();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        onTrashClicked();
        return true;
    case Qt::Key_Up:
        mPlayer->stepVolume(true);
        return true;
    case Qt::Key_Down:
        mPlayer->stepVolume(false);
        return true;
    default:
        return false;
    }
}

bool PlayerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event)->key());
    return VMainView::eventFilter(watched, event);
}

void PlayerView::handleFocusChanged(QWidget*, QWidget* now)
{
    // A null widget means no widget has the focus; nothing to do.
    if (!now || now == this)
        return;
    // The edit button hides while the title is edited and shows again when Return commits it.
    if (now == mMovieTitleEdit) {
        mEditTitleButton->hide();
        return;
    }
    // Focus on any other child is pulled back so keys reach the view; focus outside the view is
    // left alone.
    if (findChildren<QWidget*>().contains(now))
        setFocus(Qt::OtherFocusReason);
}

void PlayerView::resizeEvent(QResizeEvent* event)
{
    VMainView::resizeEvent(event);
    // The title is set again from the movie's name on every resize.
    setMovieTitle();
}

void PlayerView::showEvent(QShowEvent* event)
{
    VMainView::showEvent(event);
    // Keys reach the filter only while the view itself has the focus.
    setFocus(Qt::OtherFocusReason);
}

void PlayerView::hideEvent(QHideEvent* event)
{
    VMainView::hideEvent(event);
    // The movie pauses whenever the page is hidden.
    if (mPlayer)
        mPlayer->pauseMovie();
}

// ---- title -----------------------------------------------------------------------

void PlayerView::setMovieTitle()
{
    if (mMovie)
        mMovieTitleEdit->setText(mMovie->name());
}

void PlayerView::clearMovieTitle()
{
    mMovieTitleEdit->clear();
}

void PlayerView::onMovieTitleEditButtonPressed()
{
    // While the title is being edited the button commits it, as Return does; otherwise it starts
    // the edit.
    if (mMovieTitleEdit->hasFocus())
        onMovieTitleEditReturnPressed();
    else
        mMovieTitleEdit->setFocus(Qt::OtherFocusReason);
}

void PlayerView::onMovieTitleEditFocusIn()
{
    // Only a movie this edit paused is marked, so Return resumes nothing the user had stopped.
    if (mPlayer->isPlaying()) {
        mResumePlaying = true;
        mPlayer->pauseMovie();
    }
}

void PlayerView::onMovieTitleEditReturnPressed()
{
    // Without a movie the text is not saved; the edit button comes back, a paused movie resumes,
    // and the focus returns to the view, which ends the edit.
    if (mMovie)
        renameMovie(mMovieTitleEdit->text());
    mEditTitleButton->show();
    if (mResumePlaying) {
        mResumePlaying = false;
        mPlayer->resumeMovie();
    }
    setFocus(Qt::OtherFocusReason);
}

void PlayerView::onMovieTitleLabelChanged(QString text)
{
    if (!mMovie)
        return;
    renameMovie(text);
}

void PlayerView::renameMovie(const QString& name)
{
    // mMovie must be non-null; both callers check it. An unchanged name is neither set nor saved.
    const QString old = mMovie->name();
    if (name == old)
        return;
    mMovie->setName(name);
    // The name lives in the side-car XML alone.
    if (mMovie->saveXmp())
        return;
    // The library could not keep the new name: the title shows the name
    // that stays, and the user is told.
    QLOG_WARN() << "PlayerView: the new name of" << mMovie->path() << "could not be saved";
    const QPointer<VMovie> movie = mMovie;
    movie->setName(old);
    setMovieTitle();
    VMessageBox::changesNotSaved(QList<const VObject*>{movie.data()});
}

void PlayerView::onMovieUpdated(VObject*, ObjectListUpdateType_t updateType)
{
    // Only name updates touch the title.
    if (updateType == kObjectListUpdate_Name)
        setMovieTitle();
}

// ---- buttons ---------------------------------------------------------------------

void PlayerView::onTrashClicked()
{
    VApplicationWindow* window = applicationWindow();
    if (!window || !mMovie)
        return;
    QList<VObject*> objects{mMovie.data()};
    // When handleObjects returns false the page keeps the movie; otherwise the title is cleared,
    // the movie closed and the movies view opened.
    if (!window->handleObjects(objects, HandleObjectTrash, nullptr, QString()))
        return;
    clearMovieTitle();
    mPlayer->closeMovie();
    window->openMainView(MainViewMovies, nullptr, nullptr);
}

void PlayerView::showModalInfoDialog()
{
    // The movie pauses before the modal dialog; without a movie the dialog gets an empty list.
    mPlayer->pauseMovie();
    MovieInformationDialog dialog(false, this);
    QList<VObject*> objects;
    if (mMovie)
        objects.append(mMovie);
    dialog.setMovies(objects);
    dialog.showMovieInformation();
    dialog.readSettings();
    VModalResponder::exec(dialog);
}

void PlayerView::onPostOnlineClicked()
{
    // The pause comes before the checks, so the movie stops even when nothing can be shared.
    mPlayer->pauseMovie();
    VApplicationWindow* window = applicationWindow();
    if (!window || !mMovie)
        return;
    QList<VObject*> objects{mMovie.data()};
    window->handleObjects(objects, HandleObjectShare, nullptr, QString());
}

void PlayerView::onBackClicked()
{
    clearMovieTitle();
    mPlayer->closeMovie();
    // The previous view is opened by method name; QMetaObject::invokeMethod does nothing and
    // returns false when mainWidget has no such invokable method.
    if (mainWidget)
        QMetaObject::invokeMethod(mainWidget, "openPreviousView");
}
