#pragma once

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class QSqlDatabase;
class QSqlQuery;

// The older library database "travlen.db": its one named connection, its four
// tables, the schema version in the system table and the conversion of older
// schemas to the current one. The store over it (ObjectStoreSqlite) reads and
// writes rows through the query helpers here.
//
// Every value that reaches a statement is bound; table and column names are
// fixed texts of this class.
class ObjectStoreSqliteDatabase
{
public:
    static const char DATABASE_ADAPTER[];
    static const char DATABASE_NAME[];
    static const char DATABASE_USER[];
    static const char DATABASE_USER_PASSWORD[];

    // The schema this program writes; newer databases are refused.
    static constexpr int kCurrentVersion = 200;
    // From this version on the movies table holds folder and file name.
    static constexpr int kStorageLocationVersion = 100;

    // Outcome of opening the database file.
    enum OpenResult
    {
        OpenSucceeded,
        // The file could not be opened, checked, read or migrated.
        OpenDefective,
        // Written by a newer program.
        OpenNewerVersion
    };

    enum ObjectCountType
    {
        CountMovies = 0,
        CountEvents = 1
    };

    ObjectStoreSqliteDatabase();
    ~ObjectStoreSqliteDatabase();

    ObjectStoreSqliteDatabase(const ObjectStoreSqliteDatabase&) = delete;
    ObjectStoreSqliteDatabase& operator=(const ObjectStoreSqliteDatabase&) = delete;

    // The library folder; written into the system row.
    QString libraryPath() const { return mLibraryPath; }
    void setLibraryPath(const QString& path) { mLibraryPath = path; }
    int version() const { return mVersion; }
    void setVersion(int version) { mVersion = version; }
    // The library path the system row recorded (empty until it was read).
    QString systemPath() const { return mSystemPath; }
    QSqlError lastSqlError() const { return mLastSqlError; }
    QStringList tableNames() const { return mTableNames; }

    // A connection is held and its database is open.
    bool isOpen() const;
    QSqlDatabase* connection() const { return mConnection.get(); }

    // Registers the connection for the file and opens it (the driver makes
    // a missing file). False when it could not be opened; no connection is
    // held then.
    bool openConnection(const QString& filePath);
    // Closes and releases the connection and removes it from Qt's registry.
    void closeConnection();

    // Opens the file and brings it to the current schema: structure check,
    // system row, version check and migration. The connection stays held
    // whatever the outcome; closeConnection() releases it.
    OpenResult openDatabase(const QString& filePath);

    bool prepareQuery(QSqlQuery& query, const QString& sql);
    // Prepares sql when it is not empty, runs the statement with the values
    // bound to it and, with next, moves to the first row.
    bool executeQuery(QSqlQuery& query, const QString& sql, bool next);
    bool executeQuery(const QString& sql);
    // Rows of movies or events meeting the condition (SQL text with "?"
    // placeholders for the values); 0 for other types and on failure.
    int objectCount(int type, const QString& condition = QString(), const QVariantList& values = QVariantList());
    bool tableColumnExists(const QString& table, const QString& column);
    bool insertTableColumn(const QString& table, const QString& column, const QString& type);
    // Replaces the system row; -1 writes the current version of this object.
    bool saveSystemTable(int version);
    bool createTableStructure(bool drop, bool writeVersion);
    bool verifyTableStructure();
    bool migrateDatabase(int fromVersion);
    // 0 the row was read, 1 the statement failed, 2 the table is empty.
    int loadMirrowscapeTable();

    // The database holds no table at all (a new or empty file). False when
    // that cannot be told, as for a file that is no database.
    bool holdsNoTables();

private:
    // As objectCount(), with ok telling a failure apart from no rows.
    int countRows(int type, const QString& condition, const QVariantList& values, bool* ok);
    void keepError(const QSqlError& error);

    std::unique_ptr<QSqlDatabase> mConnection;
    QSqlError mLastSqlError;
    QStringList mTableNames;
    QString mLibraryPath;
    QString mSystemPath;
    int mVersion = 0;
};
