#pragma once

#include "ObjectStoreSqliteDatabase.h"

#include <QObject>
#include <QString>

class ObjectStoreSqliteModule;

// The store over an older library's SQLite database. Opening checks the
// database, brings an older schema to the current one and sets a defective
// file aside under a free "travlen-DEFECT" name after warning the user.
class ObjectStoreSqlite : public QObject
{
    Q_OBJECT

public:
    explicit ObjectStoreSqlite(ObjectStoreSqliteModule* module);
    ~ObjectStoreSqlite() override;

    virtual bool objectControlledPersistence() const { return false; }
    // path: the library folder; create: make a missing database file;
    // attempt: 0 for a first call, 1 for the store's own retry.
    virtual bool open(const QString& path, bool create, int attempt);
    virtual bool isOpen() const;
    virtual bool close();
    virtual bool dataCleanup();
    virtual QString metadataDatabasePath() const;
    virtual QString metadataDirPath() const;
    virtual bool finishedLoadingObjectLists() { return true; }

    QString path() const { return mPath; }
    void setPath(const QString& path);
    int version() const { return mDatabase.version(); }
    QString latestError() const { return mLatestError; }
    void setLatestError(const QString& error) { mLatestError = error; }
    ObjectStoreSqliteModule* module() const { return mModule; }

    ObjectStoreSqliteDatabase& database() { return mDatabase; }

private:
    // Copies the thumbnails of the oldest library layout into the data folder.
    void copyOldThumbnails() const;
    // Warns, sets the database aside and tries once more.
    bool setDefectiveDatabaseAside(const QString& path, bool create, int attempt);

    ObjectStoreSqliteModule* mModule;
    ObjectStoreSqliteDatabase mDatabase;
    QString mPath;
    QString mLatestError;
};
