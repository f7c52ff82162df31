#pragma once

#include <QList>
#include <QStringList>

#include "DeviceMovie.h"

#include "VMainView.h"

class DeviceMovieListView;
class QToolButton;
class ToolBar;

// The main view of one connected camera: the grid of the movies on its card,
// filled by the camera scan, and a bar to import all or the selected movies
// or to delete the selected ones from the card.
class DeviceMovieView : public VMainView
{
    Q_OBJECT

public:
    explicit DeviceMovieView(QWidget* parent = nullptr);

    ObjectType_t contentObjectType() const override { return kObjectType_Movie; }
    // Device movies are not library objects: adds nothing.
    void selectedObjects(QList<VObject*>& out, ObjectType_t type) override;
    void selectAll(bool select) override;
    // The scan fills the view.
    void load(bool) override {}

    void addDeviceMovie(DeviceMovie* movie);
    void updateDeviceMovie(DeviceMovie* movie);
    // The scan has ended.
    void hideProgressIndicator();
    void removeDeviceMovies(const QStringList& paths);
    void selectDeviceMovie();
    void clearDeviceMovies();
    // Whether a movie shown has changed on the card since the scan listed
    // it (grown, rewritten, written anew): the card is to be listed anew.
    bool listsChangedFiles() const;
    // Empties the view for a new scan of the card, which fills it again;
    // the movies selected now are selected again as it lists them.
    void startListing();

    DeviceMovieListView* grid() const { return mGrid; }

public slots:
    void moviesSelectionChanged(bool inActionEnableFlag);
    void onImportAllClicked();
    void onImportSelectClicked();
    void onDeleteSelectClicked();

private:
    void importMovies(const QList<DeviceMovieFile>& movies);
    void enableImportAll(bool enable);

    ToolBar* mToolBar;
    QToolButton* mTrashButton;
    DeviceMovieListView* mGrid;
};
