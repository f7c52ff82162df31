#pragma once

#include "ObjectStoreSqliteDatabase.h"

#include <VObjectStore.h>

#include <QString>

class ObjectStoreSqliteModule;
class QSqlQuery;
class VEvent;
class VMovie;
class VObject;
class VObjectList;

// The store over an older library's SQLite database, used once to carry the
// library's movies and events over into side-car files. Opening checks the
// database, brings an older schema to the current one and sets a defective
// file aside under a free "travlen-DEFECT" name after warning the user; the
// lists then load every row and write each object's side-car.
class ObjectStoreSqlite : public VObjectStore
{
    Q_OBJECT

public:
    explicit ObjectStoreSqlite(ObjectStoreSqliteModule* module);
    ~ObjectStoreSqlite() override;

    bool objectControlledPersistence() const override { return false; }
    // path: the library folder; create: make a missing database file;
    // attempt: 0 for a first call, 1 for the store's own retry.
    bool open(const QString& path, bool create, int attempt) override;
    bool isOpen() const override;
    bool close() override;
    bool saveObject(VObject* object) override;
    bool loadObject(VObject* object) override;
    bool loadObjectList(VObjectList* list, bool clearFirst) override;
    bool deleteObject(VObject* object, bool deleteFiles) override;
    bool unDeleteObject(VObject* object) override;
    bool objectExists(const VObject* object) override;
    bool dataCleanup() override;
    QString metadataDatabasePath() const override;
    QString metadataDirPath() const override;
    bool finishedLoadingObjectLists() override { return true; }

    ObjectStoreSqliteDatabase& database() { return mDatabase; }

    bool loadMovie(VMovie* movie);
    bool loadEvent(VEvent* event, bool withMembers);
    bool loadMovieFromSqlQuery(VMovie* movie, QSqlQuery& query);
    bool loadEventFromSqlQuery(VEvent* event, QSqlQuery& query, bool withMembers);
    bool loadEventMovies(VEvent* event);
    int loadMirrowscapeTable() { return mDatabase.loadMirrowscapeTable(); }

    bool addObject(VObject* object);
    bool updateObject(VObject* object);
    bool saveObjectToSqlQuery(VObject* object, QSqlQuery& query);
    bool saveMovieToSqlQuery(const VMovie* movie, QSqlQuery& query);
    bool saveEventToSqlQuery(const VEvent* event, QSqlQuery& query);
    bool saveEventMovies(VEvent* event);

    // A latitude or longitude as kept: 0 and the unset value pass, values
    // out of range become the unset value.
    static double cleanPosition(double value, bool latitude);

private:
    // Copies the thumbnails of the oldest library layout into the data folder.
    void copyOldThumbnails() const;
    // Warns, sets the database aside and tries once more.
    bool setDefectiveDatabaseAside(const QString& path, bool create, int attempt);
    // Gives a movie whose file is named after its braced uid the movie's name.
    void repairFileName(VMovie* movie) const;
    // Writes the side-car of an object taken over from the database.
    void saveSideCar(VObject* object);
    bool bindMemberRows(const VEvent* event);

    ObjectStoreSqliteDatabase mDatabase;
};
