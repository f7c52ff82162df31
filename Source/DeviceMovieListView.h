#pragma once

#include <QItemSelection>
#include <QListView>
#include <QSet>
#include <QStringList>

#include "DevicesModel.h"
#include "ProgressIndicator.h"

class DeviceMovie;

// The grid of a camera card's movies, with a wait animation over it while
// the scan of the card runs.
class DeviceMovieListView : public QListView, public ProgressIndicator
{
    Q_OBJECT

public:
    explicit DeviceMovieListView(QWidget* parent = nullptr);

    // Appends the movie (the model owns it); the first one is selected,
    // except while the card is listed anew.
    void addDeviceMovie(DeviceMovie* movie);
    void updateDeviceMovie(DeviceMovie* movie);
    void removeDeviceMovies(const QStringList& paths);
    void clearDeviceMovies();
    int deviceMoviesCount() const { return mModel.deviceMoviesCount(); }
    bool hasFilesChangedOnCard() const { return mModel.hasFilesChangedOnCard(); }
    QStringList selectedUriList(bool all) const;
    // The same movies, as the camera scan found their files.
    QList<DeviceMovieFile> selectedMovieFiles(bool all) const;
    // Selects the first movie when nothing is selected (not while the card
    // is listed anew).
    void selectDeviceMovie();
    // Empties the grid for a new scan of the same card. The movies selected
    // now are selected again as the scan lists them (by path), and no other:
    // the user's choice stands, also for a movie whose file changed. A
    // selection the user makes meanwhile replaces it.
    void startRelisting();
    // The scan has listed the card: movies found later are no longer
    // selected on the old choice.
    void endRelisting();
    void showProgressIndicator() { showAnimation(); }
    void hideProgressIndicator() { hideAnimation(); }

signals:
    void moviesSelectionChanged(bool outActionEnableFlag);

public slots:
    void movieSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void doubleClicked(const QModelIndex& index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QModelIndexList selectedInGridOrder() const;

    DevicesModel mModel;
    bool mRelisting = false;
    // The paths selected when the card was listed anew.
    QSet<QString> mKeptSelection;
    // True while the grid itself changes the selection.
    bool mSelectingKept = false;
};
