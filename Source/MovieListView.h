#pragma once

#include "VObjectListModel.h"
#include "VObjectListView.h"

class VMovieList;

// The rows of a movie grid. In the EventMovies view they are the movies of
// the event its main view shows.
class MoviesModel : public VObjectListModel
{
    Q_OBJECT

public:
    MoviesModel(VMovieList* list, VObjectListView* view);

    bool load() override;
    bool belongs(const VObject* object) const override;
};

// The thumbnail grid of every movie view. A double-click (or Return) opens
// the selected movies, except in the Trash view; the grid never keeps the
// keyboard focus.
class MovieListView : public VObjectListView
{
    Q_OBJECT

public:
    explicit MovieListView(VMainView* parentView);

    void load(bool flag) override;
    int trashedMoviesCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openSelected();
};
