#pragma once

#include <QItemSelection>
#include <QListView>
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

    // Appends the movie (the model owns it); the first one is selected.
    void addDeviceMovie(DeviceMovie* movie);
    void updateDeviceMovie(DeviceMovie* movie);
    void removeDeviceMovies(const QStringList& paths);
    void clearDeviceMovies();
    int deviceMoviesCount() const { return mModel.deviceMoviesCount(); }
    bool hasFilesChangedInPlace() const { return mModel.hasFilesChangedInPlace(); }
    QStringList selectedUriList(bool all) const;
    // The same movies, as the camera scan found their files.
    QList<DeviceMovieFile> selectedMovieFiles(bool all) const;
    // Selects the first movie when nothing is selected.
    void selectDeviceMovie();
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
};
