/*
 * Provides the movie grid and its model. The model lists the library's movies, except in the
 * EventMovies view, where it loads and admits only the movies of the event shown by the enclosing
 * EventMovieView. The grid loads through its model, and opens the selection on Return, Enter or a
 * double-click.
 */
#include "MovieListView.h"

#include "LibraryLists.h"
#include "MovieView.h"
#include "MoviesViewDelegate.h"
#include "VApplicationWindow.h"

#include <VEvent.h>
#include <VMovieList.h>

#include <QKeyEvent>

MoviesModel::MoviesModel(VMovieList* list, VObjectListView* view) : VObjectListModel(list, view, true) {}

namespace
{
// Null unless the grid sits in an EventMovieView, which may also have no event yet.
VEvent* shownEvent(const VObjectListView* grid)
{
    auto* view = grid ? qobject_cast<EventMovieView*>(grid->parentView()) : nullptr;
    return view ? view->eventObject() : nullptr;
}
} // namespace

bool MoviesModel::load()
{
    if (viewType() != MainViewEventMovies)
        return VObjectListModel::load();
    VEvent* event = shownEvent(view());
    // Without an event nothing is loaded and the load reports failure.
    if (!event)
        return false;
    appendObjects(event->movies(), false, true);
    return true;
}

bool MoviesModel::belongs(const VObject* object) const
{
    if (viewType() != MainViewEventMovies)
        return true;
    VEvent* event = shownEvent(view());
    if (!event || !object)
        return false;
    // Matched by uid, so another object for the same movie counts as belonging; the search is
    // linear in the event's movies.
    const QString uid = object->uid();
    for (const VObject* movie : event->movies()) {
        if (movie && movie->uid() == uid)
            return true;
    }
    return false;
}

MovieListView::MovieListView(VMainView* parentView) : VObjectListView(parentView, LibraryLists::movies())
{
    auto* model = new MoviesModel(LibraryLists::movies(), this);
    setItemDelegate(new MoviesViewDelegate(this));
    setObjectModel(model);
}

void MovieListView::load(bool)
{
    if (objectModel())
        objectModel()->load();
}

int MovieListView::trashedMoviesCount() const
{
    return objectModel() ? objectModel()->trashedObjectsCount() : 0;
}

void MovieListView::openSelected()
{
    handleSelected(HandleObjectOpen);
}

bool MovieListView::eventFilter(QObject* watched, QEvent* event)
{
    if (refuseFocus(watched, event))
        return true;
    // Double-click opens only when the grid is not named Trash; the cast gives the base-class
    // member pointer that watchDoubleClick() takes.
    watchDoubleClick(watched, event, objectName() != QLatin1String("Trash"),
                     static_cast<void (VObjectListView::*)()>(&MovieListView::openSelected));
    return VObjectListView::eventFilter(watched, event);
}

void MovieListView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        openSelected();
    // Every key is accepted and the base class's handler is never called, so no key goes on to it
    // or to the parent.
    event->accept();
}
