#pragma once

#include <VMovie.h>

#include <QMetaType>
#include <QString>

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

    // The data folder of a movie on a card: "Mirrowscape-Data" in the folder
    // that holds the movie.
    static QString dataFolderFor(const QString& moviePath);
    enum CardDeletion_t
    {
        CardDeleted,     // the movie's files are gone from the card
        CardNotDeleted,  // a file could not be removed
        CardGone         // the folder that held the movie is gone: the camera is no longer connected
    };
    // Deletes one movie from a card with its THM file and side-cars, through
    // a device movie of its own. When the folder that held the movie is no
    // longer there, nothing is created or removed at its path.
    static CardDeletion_t deleteFromCard(const QString& moviePath);
};

Q_DECLARE_METATYPE(DeviceMovie*)
