/*
 * Builds and runs a library movie view: a MovieListView grid over the library's movies, a title
 * bar for the EventMovies view only, and a bottom bar whose buttons depend on the kind (Restore
 * and Empty Trash for the Trash; trash, info, flag and share otherwise).
 * onObjectSelectionChanged() sets which buttons are enabled and whether the flag button flags or
 * unflags. Button clicks pass the grid's selection to the window's handleObjects() or call window
 * slots by name. EventMovieView keeps the shown event, which sets the title and is what the grid's
 * model loads.
 */
#include "MovieView.h"

#include "LibraryLists.h"
#include "MovieListView.h"
#include "MoviesViewDelegate.h"
#include "ToolBar.h"
#include "VApplication.h"
#include "VApplicationWindow.h"

#include <UiStrings.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VMovieList.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// Sharing stays hidden unless the application setting is explicitly false, since the default is
// true.
bool hideSharing()
{
    return VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true).toBool();
}

QWidget* spacer(QWidget* parent, QSizePolicy::Policy horizontal)
{
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(horizontal, QSizePolicy::Preferred);
    return widget;
}

// Dynamic property on the flag button: true means the next click flags the selection, false that
// it unflags.
const char* const kFlagState = "isFlagState";
} // namespace

MovieView::MovieView(MainViewType_t type, QWidget* parent) : VMainView(type, parent)
{
    mwInitLibraryGridResources();
    // The view and its grid both carry the kind's widget name; the grid compares its own name with
    // Trash to decide whether a double-click opens.
    setObjectName(widgetName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Only the EventMovies view gets a top bar; mTopBar stays null for every other kind.
    if (type == MainViewEventMovies) {
        buildTopBar();
        layout->addWidget(mTopBar);
    }
    mGrid = new MovieListView(this);
    mGrid->setObjectName(widgetName());
    layout->addWidget(mGrid);
    mBottomBar = new ToolBar(this);
    if (type == MainViewTrash)
        buildTrashBar();
    else
        buildMoviesBar();
    layout->addWidget(mBottomBar);

    // Any update of the library's movie list repaints this view; without installed lists or an
    // object store module no connection is made.
    if (VMovieList* movies = LibraryLists::movies())
        connect(movies, &VObjectList::updated, this, &MovieView::onObjectListUpdated);
}

void MovieView::buildTopBar()
{
    mTopBar = new ToolBar(this);
    mTopBar->setObjectName(QStringLiteral("EVENT_TOP_TOOLBAR"));
    mTopBar->setMinimumHeight(45);
    mTopBar->setMaximumHeight(45);
    mGoBackButton = mTopBar->makePushButton(QStringLiteral("mGoBackButton"),
                                            tr("< Events", "events view back button text"), false,
                                            tr("All Events", "tool tip text"), true);
    mGoBackButton->setFixedSize(126, 28);
    connect(mGoBackButton, &QPushButton::clicked, this, &MovieView::onGoBackClicked);
    mTopBar->addWidget(mGoBackButton);
    mTopBar->addWidget(spacer(mTopBar, QSizePolicy::Expanding));
    auto* title = new QLabel(mTopBar);
    title->setObjectName(QStringLiteral("EventTitleLabel"));
    mTopBar->addWidget(title);
    mTopBar->addWidget(spacer(mTopBar, QSizePolicy::Expanding));
}

void MovieView::buildTrashBar()
{
    mBottomBar->addWidget(spacer(mBottomBar, QSizePolicy::Expanding));
    mRestoreButton = mBottomBar->makePushButton(QStringLiteral("myRestoreButton"), tr("Restore"), false,
                                                tr("Restore to Movie Library"), false);
    connect(mRestoreButton, &QPushButton::clicked, this, &MovieView::onRestoreClicked);
    mBottomBar->addWidget(mRestoreButton);
    // A fixed 10-pixel gap separates Restore from Empty Trash.
    QWidget* gap = spacer(mBottomBar, QSizePolicy::Fixed);
    gap->setMinimumWidth(10);
    gap->resize(10, 5);
    mBottomBar->addWidget(gap);
    mEmptyTrashButton = mBottomBar->makePushButton(QStringLiteral("myEmptyTrashButton"), tr("Empty Trash"), false,
                                                   tr("Empty Trash"), false);
    connect(mEmptyTrashButton, &QPushButton::clicked, this, &MovieView::onEmptyTrashClicked);
    mBottomBar->addWidget(mEmptyTrashButton);
}

void MovieView::buildMoviesBar()
{
    mTrashButton = mBottomBar->makeToolButton(QStringLiteral("myTrashButton"),
                                              tr("Trash this movie", "tool tip text"), QString(), false);
    connect(mTrashButton, &QToolButton::clicked, this, &MovieView::onTrashClicked);
    mBottomBar->addWidget(mTrashButton);
    mInfoButton = mBottomBar->makeToolButton(QStringLiteral("myInfoButton"), tr("Tell Your Story", "tool tip text"),
                                             QString(), false);
    connect(mInfoButton, &QToolButton::clicked, this, &MovieView::onInformationClicked);
    mBottomBar->addWidget(mInfoButton);
    mFlagButton = mBottomBar->makeToolButton(QStringLiteral("myFlagButton"),
                                             UiStrings::getUiStrings()->flagSelectedMovies, QString(), false);
    // The button starts in flag mode, so a first click flags the selection.
    mFlagButton->setProperty(kFlagState, true);
    connect(mFlagButton, &QToolButton::clicked, this, &MovieView::onFlagClicked);
    mBottomBar->addWidget(mFlagButton);
    mBottomBar->addWidget(spacer(mBottomBar, QSizePolicy::Expanding));

    const QString share = tr("Share", "share button text");
    // Translations longer than five characters get three leading spaces: a seven-letter word
    // becomes ten characters, while the five-letter Share stays as it is.
    const QString text = share.size() > 5 ? QStringLiteral("   ") + share : share;
    mPostOnlineButton = mBottomBar->makePushButton(QStringLiteral("mPostOnlineButton"), text, true,
                                                   tr("Share Selected Movies"), false);
    connect(mPostOnlineButton, &QPushButton::clicked, this, &MovieView::onPostOnlineClicked);
    // With sharing hidden, the button is still created but never added to the bar.
    if (hideSharing())
        mPostOnlineButton->hide();
    else
        mBottomBar->addWidget(mPostOnlineButton);
}

void MovieView::selectedObjects(QList<VObject*>& out, ObjectType_t type)
{
    // Only movie or any-type requests receive the grid's selection, which is appended; other types
    // leave out untouched.
    if (type == kObjectType_Movie || type == kObjectType_Any)
        out += mGrid->selectedObjects();
}

// The flag is not used: the grid only lays out its geometries again.
void MovieView::showCaptions(bool)
{
    mGrid->onUpdateGeometries();
}

void MovieView::selectAll(bool select)
{
    if (select)
        mGrid->selectAll();
    else
        mGrid->clearSelection();
}

void MovieView::load(bool flag)
{
    mGrid->load(flag);
}

void MovieView::opened()
{
    VMainView::opened();
    mGrid->opened();
}

void MovieView::cutCopyMovies(bool cut)
{
    mGrid->cutCopyObjects(cut);
}

void MovieView::onObjectSelectionChanged(ObjectType_t, int selectedCount, int selectedFlaggedCount, int)
{
    const int s = selectedCount;
    const int f = selectedFlaggedCount;
    QList<QWidget*> buttons;
    mBottomBar->getChildren(buttons);
    // Each bar child is enabled only with a selection; the flag and Empty Trash buttons then
    // override that.
    for (QWidget* button : buttons) {
        button->setEnabled(s > 0);
        if (button == mFlagButton) {
            if (s == 0) {
                mFlagButton->setProperty(kFlagState, true);
                mFlagButton->setToolTip(UiStrings::getUiStrings()->flagSelectedMovies);
            }
            // With 3 selected and 1 flagged the button is disabled; none flagged offers flagging,
            // all flagged (f equal to s) offers unflagging.
            if (f >= 1 && f != s) {
                mFlagButton->setEnabled(false);
            } else if (f == 0) {
                mFlagButton->setProperty(kFlagState, true);
                mFlagButton->setToolTip(UiStrings::getUiStrings()->flagSelectedMovies);
            } else {
                mFlagButton->setProperty(kFlagState, false);
                mFlagButton->setToolTip(UiStrings::getUiStrings()->unflagSelectedMovies);
            }
        } else if (button == mEmptyTrashButton) {
            // Empty Trash depends on the Trash holding movies, not on the selection.
            mEmptyTrashButton->setEnabled(mGrid->trashedMoviesCount() > 0);
        }
    }
    // Share needs exactly one selected movie and is hidden again while sharing is off.
    if (mPostOnlineButton) {
        mPostOnlineButton->setEnabled(s == 1);
        if (hideSharing())
            mPostOnlineButton->hide();
    }
}

void MovieView::handle(int operation)
{
    QList<VObject*> objects = mGrid->selectedObjects();
    // The window does the work; without a window the click does nothing.
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->handleObjects(objects, HandleObjectType_t(operation), nullptr, QString());
}

void MovieView::onTrashClicked()
{
    handle(HandleObjectTrash);
}

void MovieView::onInformationClicked()
{
    handle(HandleObjectInfo);
}

void MovieView::onPostOnlineClicked()
{
    handle(HandleObjectShare);
}

void MovieView::onRestoreClicked()
{
    handle(HandleObjectRestore);
}

void MovieView::onFlagClicked()
{
    // The stored state picks the action and then flips: a click in flag mode flags the selection
    // and turns the tooltip to unflagging.
    const bool flag = mFlagButton->property(kFlagState).toBool();
    mFlagButton->setProperty(kFlagState, !flag);
    mFlagButton->setToolTip(flag ? UiStrings::getUiStrings()->unflagSelectedMovies
                                 : UiStrings::getUiStrings()->flagSelectedMovies);
    mGrid->flagSelectedObjects(flag);
}

void MovieView::onEmptyTrashClicked()
{
    // Invoked by name on the window; nothing happens if it has no such method.
    if (mainWidget)
        QMetaObject::invokeMethod(mainWidget, "onEmptyTrashTriggered");
}

void MovieView::onGoBackClicked()
{
    // Goes back through the window rather than straight to the stack, so the window handles the
    // step back.
    if (mainWidget)
        QMetaObject::invokeMethod(mainWidget, "openPreviousView");
}

void MovieView::onObjectListUpdated()
{
    update();
}

EventMovieView::EventMovieView(QWidget* parent) : MovieView(MainViewEventMovies, parent) {}

void EventMovieView::setEventObject(VEvent* event)
{
    mEvent = event;
    // Only the event view has this label; the title is the event's name or, for an unnamed event,
    // its creation date in short format, in upper case.
    if (auto* title = topBar()->findChild<QLabel*>(QStringLiteral("EventTitleLabel"))) {
        QString text = event ? event->name() : QString();
        if (event && text.isEmpty())
            text = event->createdOn().date().toString(VAppLocalizer::dateFormat(QLocale::ShortFormat));
        title->setText(text.toUpper());
    }
    // The reload makes the grid's model take the movies of the event just set.
    load(true);
}
