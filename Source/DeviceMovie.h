#pragma once

#include <VMovie.h>

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QThread>

class QFileInfo;

// A movie file on a card as the program saw it: its path, size and
// modification time, and the card it lay on. A card swapped for another of
// the same camera model holds other movies under the same names; deleting
// from a card compares the file at the path with what was seen, just before
// it deletes.
struct DeviceMovieFile
{
    QString path;
    // -1 when the file was never seen.
    qint64 size = -1;
    // Milliseconds since the epoch.
    qint64 modified = 0;
    // The file system and the file's number on it (0: not known). A file
    // changed in place (grown, rewritten) keeps them; another card's file at
    // the same path, or a file made anew, does not.
    quint64 device = 0;
    quint64 inode = 0;
    // The identity of the card (volume) that held the file, as the volume
    // watcher tells it (MassStorageWatcher::identityOfVolumeHolding); empty
    // when it was not known. The same card keeps it when its files are
    // rewritten, even as new files; another card put in has another.
    QString volume;

    // The file at the path now; unseen when there is none.
    static DeviceMovieFile of(const QString& path);
    static DeviceMovieFile of(const QFileInfo& file);
    bool wasSeen() const { return size >= 0; }
    // Whether the file now at the path is the one that was seen: the same
    // size and time, on the same card when the card was known.
    bool isStillThere() const;
    // Whether the file now at the path lies on the same card as the one
    // seen and has changed since: grown or rewritten in place, or written
    // anew under the same name. Without a known card only a file changed in
    // place counts, never one made anew.
    bool hasChangedOnSameCard() const;

private:
    bool isOnSameCard(const DeviceMovieFile& now) const;
};

// A movie file still on a camera's memory card. Its side-car folder is the
// "Mirrowscape-Data" folder beside it, and it knows the ".THM" picture the
// camera writes next to each movie; deleting the movie removes that too.
class DeviceMovie : public VMovie
{
    Q_OBJECT

public:
    // Sets path and original path to `path` when it is not empty; reads nothing.
    explicit DeviceMovie(const QString& path = QString(), QObject* parent = nullptr);

    // The movie's items, plus the camera-thumbnail item when the camera's
    // file exists; answers the number of items made.
    int instantiateMetadata(bool full) override;
    bool isOnCamera() const override { return true; }
    // Removes the movie file, the files inside the movie's own data folder
    // and the camera's THM file beside it; nothing else on the card. False
    // when any of them could not be removed.
    bool deleteAllObjectFiles() override;

    // The movie file as the camera scan found it; unseen for a movie made
    // for a path alone.
    DeviceMovieFile scannedFile() const { return mScannedFile; }
    void setScannedFile(const DeviceMovieFile& file) { mScannedFile = file; }

    // The camera scan that found the movie, while that scan object lives:
    // its thread may read the movie and make its picture until it has ended.
    // Null for a movie made otherwise.
    QThread* scan() const { return mScan.data(); }
    void setScan(QThread* scan) { mScan = scan; }

    // The data folder of a movie on a card: "Mirrowscape-Data" in the folder
    // that holds the movie.
    static QString dataFolderFor(const QString& moviePath);
    enum CardDeletion_t
    {
        CardDeleted,     // the movie's files are gone from the card
        CardNotDeleted,  // a file could not be removed
        CardGone,        // the folder that held the movie is gone: the camera is no longer connected
        CardChanged      // another file is at the movie's path: another card is in the camera
    };
    // Deletes one movie from a card with its THM file and side-cars, through
    // a device movie of its own, when the file at its path is still the one
    // seen. When the folder that held the movie is no longer there, or
    // another file (or one never seen) is at its path, nothing is created or
    // removed on the card. A movie already gone from a card still there
    // takes its THM file and side-cars with it.
    static CardDeletion_t deleteFromCard(const DeviceMovieFile& seen);

private:
    DeviceMovieFile mScannedFile;
    QPointer<QThread> mScan;
};

Q_DECLARE_METATYPE(DeviceMovie*)
