#pragma once

#include "VObjectList.h"

class VEventList;

// The global list of the library's movies.
class VMovieList : public VObjectList
{
    Q_OBJECT

public:
    explicit VMovieList(QObject* parent = nullptr);

    ObjectType_t type() const override { return kObjectType_Movie; }
    int load(const QString& folder, bool clearFirst) override;
    bool dataCleanup(bool reload) override;
    bool markObjectDeleted(VObject* object, bool removeForGood, bool announce) override;
    // Besides the keys of the base: "flagged", "gps", "valid_gps",
    // "geolocation", "movie_signature" (the signature equals the value),
    // "movie_path" (the path equals it) and "movie_original_path" (the path
    // the movie was imported from equals it, both cleaned).
    QList<VObject*> filter(const QString& key, const QString& value) override;
    int count(const QString& key = QString(), const QString& value = QString()) override;
    VObject* instantiateObject() const override;
    void append(VObject* object, bool announce) override;

    // Whether a new movie file may take path in the library folder: no
    // listed movie holds it (one in the trash whose file went missing does),
    // and none of the metadata files a movie there would take exists in the
    // data folder beside it (VMovie::metadataNamesAreFree). A new movie under
    // such a name would load the other movie's details. Locks the list; may
    // be called from any thread.
    bool isFileNameFree(const QString& path);

    // Puts movies into today's import event, making it when there is none.
    void addToImportEvent(const QList<VObject*>& movies);

    // The event list the movies belong to: the one of the store module that
    // owns this list, unless another was set.
    VEventList* eventList() const;
    void setEventList(VEventList* events) { mEventList = events; }

protected:
    void onNewObjectsFound(const QList<VObject*>& objects) override;

private:
    bool matches(const VObject* object, const QString& key, const QString& value) const;
    static bool isMovieKey(const QString& key);

    VEventList* mEventList = nullptr;
};
