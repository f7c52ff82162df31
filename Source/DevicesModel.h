#pragma once

#include "DeviceMovie.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QStringList>

// The movies of one camera card, one row per movie in the order the scan
// reported them. Owns the movies appended to it (they become its children);
// removing only takes them out of the list. Clearing the list, or the end
// of the model, lets the movies go: a scan that still runs keeps the ones it
// found until its thread has ended (DevicesTask::releaseMovie).
class DevicesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Whether the movie's picture is ready to be painted (bool): true once
    // the scan has reported it, as the scan may still be making it before.
    static constexpr int ThumbnailReadyRole = Qt::UserRole + 1;

    explicit DevicesModel(QObject* parent = nullptr);
    ~DevicesModel() override;

    void appendDeviceMovies(DeviceMovie* movie);
    // The movie's thumbnail is ready.
    void updateDeviceMovies(DeviceMovie* movie);
    // For each path the first movie with exactly that path leaves the list.
    void removeDeviceMovies(const QStringList& paths);
    // Takes every movie out of the list and lets it go.
    void clearDeviceMovies();
    int deviceMoviesCount() const { return mMovies.size(); }
    // Whether a listed movie's file has changed on the card since the scan
    // saw it (grown, rewritten, written anew): the list no longer shows the
    // card.
    bool hasFilesChangedOnCard() const;
    // With all, every movie's path in list order; else the paths of the
    // movies at the indexes' rows, in the indexes' order.
    QStringList selectedUriList(const QList<QModelIndex>& indexes, bool all) const;
    // The same movies, as the camera scan found their files.
    QList<DeviceMovieFile> selectedMovieFiles(const QList<QModelIndex>& indexes, bool all) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<const DeviceMovie*> selectedMovies(const QList<QModelIndex>& indexes, bool all) const;

    QList<DeviceMovie*> mMovies;
    QSet<const DeviceMovie*> mReady;
};
