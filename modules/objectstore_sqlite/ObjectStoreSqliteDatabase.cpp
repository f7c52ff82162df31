/*
 * Opens a SQLite file through Qt's SQL module, checks its four tables, reads the version row from
 * the mirrowscape table and adds the newer movie columns when that version is old. openDatabase
 * fixes the order: openConnection, verifyTableStructure (which may add a missing system table and
 * normalises braced uids), a rebuild only for a file without user data, loadMirrowscapeTable, then
 * migrateDatabase. The helpers share the one connection in mConnection and keep the last valid SQL
 * error in mLastSqlError. mVersion is set by loadMirrowscapeTable and migrateDatabase and read by
 * saveSystemTable; mLibraryPath is the path written to the system row and searched during
 * migration.
 */
#include "ObjectStoreSqliteDatabase.h"

#include <QsLog.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

const char ObjectStoreSqliteDatabase::DATABASE_ADAPTER[] = "QSQLITE";
// Used as the Qt connection name as well: openConnection adds and closeConnection removes the
// connection under this one name, so one open database at a time is held under it.
const char ObjectStoreSqliteDatabase::DATABASE_NAME[] = "Travlen";
const char ObjectStoreSqliteDatabase::DATABASE_USER[] = "root";
const char ObjectStoreSqliteDatabase::DATABASE_USER_PASSWORD[] = "";

namespace
{
// The movies table made here already has storage_location and filename, and createTableStructure
// writes kCurrentVersion with it, so a freshly built file needs no migration.
const char kCreateMovies[] =
    "CREATE TABLE movies(created_on datetime,updated_on datetime,destroyed_on datetime,imported_on datetime,"
    "uid varchar (33),storage_location varchar (2048),filename varchar (512),name varchar (512),"
    "description text,flagged int,location varchar (255),latitude float,longitude float,"
    "signature varchar (50),tags varchar (255),star_time_offset float,stop_time_offset float)";
const char kCreateEvents[] =
    "CREATE TABLE events(created_on datetime,updated_on datetime,destroyed_on datetime,uid varchar (33),"
    "name varchar (512),description text,picture_uid varchar (33),location varchar (255),latitude float,"
    "longitude float,altitude float,movies_start_on datetime,movies_count int,tags varchar (255))";
const char kCreateEventMovies[] = "CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))";
// Holds the version and library path; saveSystemTable deletes every row before inserting, so the
// row it writes is the only one.
const char kCreateSystem[] = "CREATE TABLE mirrowscape(dbversion int,path varchar(2048))";

// Turns identifiers kept between braces into the bare lower-case form.
QString normaliseUidStatement(const char* table, const char* column)
{
    // Example: '{ABC-12}' has length 8, so SUBSTR from 2 for 6 characters gives 'ABC-12', lowered
    // to 'abc-12'. Values not both starting with '{' and ending with '}' are untouched, so running
    // it again changes nothing.
    return QStringLiteral("UPDATE `%1` SET `%2`=LOWER(SUBSTR(`%2`, 2, LENGTH(`%2`) - 2)) "
                          "WHERE SUBSTR(`%2`, 1, 1)='{' AND SUBSTR(`%2`, LENGTH(`%2`), 1)='}'")
        .arg(QLatin1String(table), QLatin1String(column));
}
} // namespace

// The order matters: verifyTableStructure takes the last entry as the system table, and
// createTableStructure drops the tables in this order.
ObjectStoreSqliteDatabase::ObjectStoreSqliteDatabase()
    : mTableNames{QStringLiteral("movies"), QStringLiteral("events"), QStringLiteral("event_movies"),
                  QStringLiteral("mirrowscape")}
{
}

ObjectStoreSqliteDatabase::~ObjectStoreSqliteDatabase()
{
    // Also removes the named connection, so no connection of this name outlives the object.
    closeConnection();
}

bool ObjectStoreSqliteDatabase::isOpen() const
{
    // mConnection is empty after closeConnection or a failed open, so every helper that checks
    // this gives up.
    return mConnection && mConnection->isOpen();
}

// Only a valid error replaces the kept one, so a later call without an error does not wipe an
// earlier message.
void ObjectStoreSqliteDatabase::keepError(const QSqlError& error)
{
    if (error.isValid())
        mLastSqlError = error;
}

bool ObjectStoreSqliteDatabase::openConnection(const QString& filePath)
{
    // The earlier connection is closed and removed first, so addDatabase never meets a connection
    // already held under the same name.
    closeConnection();
    mConnection.reset(new QSqlDatabase(
        QSqlDatabase::addDatabase(QLatin1String(DATABASE_ADAPTER), QLatin1String(DATABASE_NAME))));
    mConnection->setDatabaseName(filePath);
    mConnection->setUserName(QLatin1String(DATABASE_USER));
    mConnection->setPassword(QLatin1String(DATABASE_USER_PASSWORD));
    if (!mConnection->open()) {
        QLOG_ERROR() << "QSqlDatabase::open() failed. Reason:" << filePath;
        const QSqlError error = mConnection->lastError();
        if (error.isValid()) {
            mLastSqlError = error;
            QLOG_ERROR() << error.text();
        }
        // The failed connection is dropped so isOpen() reports false afterwards.
        closeConnection();
        return false;
    }
    QLOG_TRACE() << "QSqlDatabase::open() succeeded";
    return true;
}

void ObjectStoreSqliteDatabase::closeConnection()
{
    if (!mConnection)
        return;
    if (mConnection->isOpen())
        mConnection->close();
    // The held copy is released before removeDatabase, since Qt warns about removing a connection
    // whose handle is still in use.
    mConnection.reset();
    QSqlDatabase::removeDatabase(QLatin1String(DATABASE_NAME));
}

// Returns OpenDefective for any failure, OpenNewerVersion when the file's version is above
// kCurrentVersion, and OpenSucceeded once the file is at kCurrentVersion.
ObjectStoreSqliteDatabase::OpenResult ObjectStoreSqliteDatabase::openDatabase(const QString& filePath)
{
    if (!openConnection(filePath))
        return OpenDefective;

    // Structure. The tables are only made in place when the file holds no
    // table at all; a damaged database keeps its rows and is set aside by the
    // caller instead.
    if (verifyTableStructure()) {
        QLOG_TRACE() << "ObjectStoreSqlite::open(): verifyTableStructure() succeeded.";
    } else if (holdsNoTables()) {
        QLOG_ERROR() << "ObjectStoreSqlite::open(): will recreate the DB (structure).";
        if (!createTableStructure(true, true)) {
            QLOG_ERROR() << "createTableStructure() failed.";
            return OpenDefective;
        }
        QLOG_TRACE() << "ObjectStoreSqlite::open(): createTableStructure() succeeded.";
        if (!verifyTableStructure()) {
            QLOG_ERROR() << "verifyTableStructure() failed.";
            return OpenDefective;
        }
        QLOG_TRACE() << "ObjectStoreSqlite::open(): verifyTableStructure() succeeded.";
    } else {
        QLOG_ERROR() << "ObjectStoreSqlite::open(): the structure check failed on a database with contents; "
                        "it is kept as it is.";
        return OpenDefective;
    }

    // System row.
    if (loadMirrowscapeTable() != 0) {
        QLOG_ERROR() << "ObjectStoreSqlite::open(): loadMirrowscapeTable() failed.";
        bool moviesCounted = false;
        bool eventsCounted = false;
        const int movies = countRows(CountMovies, QString(), QVariantList(), &moviesCounted);
        const int events = countRows(CountEvents, QString(), QVariantList(), &eventsCounted);
        // A count that fails is taken as user data: nothing is rebuilt then.
        if (!moviesCounted || !eventsCounted || movies > 0 || events > 0)
            return OpenDefective;
        QLOG_ERROR() << "The database does not contain user data. It will be re-created.";
        if (!createTableStructure(true, true))
            return OpenDefective;
        QLOG_TRACE() << "ObjectStoreSqlite::open(): createTableStructure() succeeded.";
        if (!verifyTableStructure())
            return OpenDefective;
        QLOG_TRACE() << "ObjectStoreSqlite::open(): verifyTableStructure() succeeded.";
        if (loadMirrowscapeTable() != 0)
            return OpenDefective;
        QLOG_TRACE() << "ObjectStoreSqlite::open(): loadMirrowscapeTable() succeeded.";
    }

    // mVersion comes from the system row; a newer file is left untouched and reported with its own
    // result.
    if (mVersion > kCurrentVersion) {
        QLOG_ERROR() << "Database version greater then Mirrowscape version. Can't continue.";
        return OpenNewerVersion;
    }
    // On success migrateDatabase sets mVersion to kCurrentVersion.
    if (mVersion < kCurrentVersion && !migrateDatabase(mVersion))
        return OpenDefective;
    return OpenSucceeded;
}

// On failure the query's valid error is kept; the SQL text is logged either way.
bool ObjectStoreSqliteDatabase::prepareQuery(QSqlQuery& query, const QString& sql)
{
    if (query.prepare(sql)) {
        QLOG_TRACE() << qPrintable(QStringLiteral("ObjectStoreSqlite::prepareQuery(%1) succeeded").arg(sql));
        return true;
    }
    const QSqlError error = query.lastError();
    if (error.isValid()) {
        mLastSqlError = error;
        QLOG_ERROR() << error.text();
    }
    QLOG_ERROR() << qPrintable(QStringLiteral("ObjectStoreSqlite::prepareQuery(%1) failed.").arg(sql));
    return false;
}

// An empty sql means the caller has already prepared and bound the query, so only exec runs. With
// next set, a result without rows counts as a failure, and the query is left on its first row for
// value(). The fail lambda always returns false.
bool ObjectStoreSqliteDatabase::executeQuery(QSqlQuery& query, const QString& sql, bool next)
{
    const auto fail = [&](const char* stage) {
        const QSqlError error = query.lastError();
        if (error.isValid()) {
            mLastSqlError = error;
            QLOG_ERROR() << qPrintable(QStringLiteral("ObjectStoreSqlite::executeQuery(%1): sqlQuery.%2() failed; error=")
                                           .arg(sql, QLatin1String(stage)))
                         << error.text();
        } else {
            QLOG_ERROR() << qPrintable(
                QStringLiteral("ObjectStoreSqlite::executeQuery(%1): sqlQuery.%2() failed; unknown error")
                    .arg(sql, QLatin1String(stage)));
        }
        return false;
    };
    if (!sql.isEmpty() && !query.prepare(sql))
        return fail("prepare");
    if (!query.exec())
        return fail("exec");
    if (next && !query.next())
        return fail("next");
    QLOG_TRACE() << qPrintable(QStringLiteral("ObjectStoreSqlite::executeQuery(%1) succeeded").arg(sql));
    return true;
}

// Runs the statement on a fresh query over the open connection; returns false when closed.
bool ObjectStoreSqliteDatabase::executeQuery(const QString& sql)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::executeQuery(): database is closed; giving up.";
        return false;
    }
    QSqlQuery query(*mConnection);
    return executeQuery(query, sql, false);
}

// The ok flag is dropped, so a failed count returns 0 just like an empty table.
int ObjectStoreSqliteDatabase::objectCount(int type, const QString& condition, const QVariantList& values)
{
    bool ok = false;
    return countRows(type, condition, values, &ok);
}

// Example: CountMovies with condition "uid=?" and values {x} runs "SELECT COUNT(*) FROM movies
// WHERE uid=?" with x bound positionally. An unknown type, a closed database or a failed query
// return 0 with *ok false.
int ObjectStoreSqliteDatabase::countRows(int type, const QString& condition, const QVariantList& values, bool* ok)
{
    *ok = false;
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::objectCount(): database is closed; giving up.";
        return 0;
    }
    QString sql;
    if (type == CountMovies)
        sql = QStringLiteral("SELECT COUNT(*) FROM movies");
    else if (type == CountEvents)
        sql = QStringLiteral("SELECT COUNT(*) FROM events");
    else
        return 0;
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;

    QSqlQuery query(*mConnection);
    bool done = prepareQuery(query, sql);
    if (done) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        done = executeQuery(query, QString(), true);
    }
    if (!done) {
        QLOG_ERROR() << "ObjectStoreSqlite::objectCount() failed.";
        return 0;
    }
    *ok = true;
    return query.value(0).toInt();
}

bool ObjectStoreSqliteDatabase::tableColumnExists(const QString& table, const QString& column)
{
    QLOG_TRACE() << "ObjectStoreSqlite::tableColumnExists() called.";
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::tableColumnExists(): database is closed; giving up.";
        return false;
    }
    QSqlQuery query(*mConnection);
    if (!executeQuery(query, QStringLiteral("PRAGMA table_info(%1);").arg(table), false)) {
        QLOG_ERROR() << "ObjectStoreSqlite::tableColumnExists() failed.";
        return false;
    }
    while (query.next()) {
        if (query.value(1).toString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Existing columns return true without an ALTER, so repeated migrations do not fail on columns
// already added.
bool ObjectStoreSqliteDatabase::insertTableColumn(const QString& table, const QString& column, const QString& type)
{
    QLOG_INFO() << qPrintable(
        QStringLiteral("ObjectStoreSqlite::insertTableColumn(%1, %2, %3) called.").arg(table, column, type));
    if (tableColumnExists(table, column)) {
        QLOG_INFO() << qPrintable(
            QStringLiteral("ObjectStoreSqlite::insertTableColumn(): table \"%1\" already contains column \"%2\".")
                .arg(table, column));
        return true;
    }
    if (!executeQuery(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, type))) {
        QLOG_ERROR() << "ObjectStoreSqlite::insertTableColumn() failed.";
        return false;
    }
    QLOG_INFO() << "ObjectStoreSqlite::insertTableColumn() succeeded.";
    return true;
}

// A version of -1 writes the current mVersion instead.
bool ObjectStoreSqliteDatabase::saveSystemTable(int version)
{
    QLOG_TRACE() << "ObjectStoreSqlite::saveSystemTable(): called.";
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::saveSystemTable(): database is closed; giving up.";
        return false;
    }
    if (version == -1)
        version = mVersion;
    if (!executeQuery(QStringLiteral("DELETE FROM mirrowscape"))) {
        QLOG_ERROR() << "ObjectStoreSqlite::saveSystemTable(): Failed to delete all rows in the mirrowscape table.";
        return false;
    }
    const QString sql = QStringLiteral("INSERT INTO mirrowscape (dbversion, path) VALUES (:dbversion, :path)");
    QSqlQuery query(*mConnection);
    if (!prepareQuery(query, sql)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("ObjectStoreSqlite::saveSystemTable(): prepareQuery(..,%1) failed!").arg(sql));
        return false;
    }
    QLOG_TRACE() << qPrintable(
        QStringLiteral("ObjectStoreSqlite::saveSystemTable(): prepareQuery(..., \"%1\") succeeded.").arg(sql));
    query.bindValue(QStringLiteral(":dbversion"), version);
    query.bindValue(QStringLiteral(":path"), mLibraryPath);
    return executeQuery(query, QString(), false);
}

// With drop false, CREATE TABLE fails on any existing table and the method returns false at that
// statement. With writeVersion the system row gets kCurrentVersion; statements already run stay
// applied when a later one fails.
bool ObjectStoreSqliteDatabase::createTableStructure(bool drop, bool writeVersion)
{
    QLOG_TRACE() << "ObjectStoreSqlite::createTableStructure() called";
    QStringList statements;
    if (drop) {
        for (const QString& table : qAsConst(mTableNames))
            statements << QStringLiteral("DROP TABLE IF EXISTS `%1`").arg(table);
    }
    statements << QLatin1String(kCreateMovies) << QLatin1String(kCreateEvents) << QLatin1String(kCreateEventMovies)
               << QLatin1String(kCreateSystem);
    for (const QString& sql : qAsConst(statements)) {
        if (!executeQuery(sql)) {
            QLOG_ERROR() << qPrintable(
                QStringLiteral("ObjectStoreSqlite::createTableStructure(): executeQuery(%1) failed.").arg(sql));
            return false;
        }
        QLOG_TRACE() << qPrintable(
            QStringLiteral("ObjectStoreSqlite::createTableStructure(): executeQuery(%1) succeeded.").arg(sql));
    }
    if (writeVersion && !saveSystemTable(kCurrentVersion)) {
        QLOG_ERROR() << "ObjectStoreSqlite::createTableStructure(): saveSystemTable() failed.";
        return false;
    }
    QLOG_TRACE() << "ObjectStoreSqlite::createTableStructure(): saveSystemTable() succeeded.";
    QLOG_TRACE() << "ObjectStoreSqlite::createTableStructure() succeeded.";
    return true;
}

// Only a missing system table is recreated, with version 0, so the version loaded next is 0 and
// goes to migrateDatabase whenever kCurrentVersion is above 0; any other missing table fails the
// check.
bool ObjectStoreSqliteDatabase::verifyTableStructure()
{
    QLOG_TRACE() << "ObjectStoreSqlite::verifyTableStructure() called";
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::verifyTableStructure(): database is closed; giving up.";
        return false;
    }
    // Table names are compared case-sensitively against those in mTableNames.
    const QStringList present = mConnection->tables(QSql::Tables);
    const QString systemTable = mTableNames.last();
    for (const QString& table : qAsConst(mTableNames)) {
        if (present.contains(table, Qt::CaseSensitive))
            continue;
        if (table == systemTable) {
            if (!executeQuery(QLatin1String(kCreateSystem)) || !saveSystemTable(0)) {
                QLOG_ERROR() << "ObjectStoreSqlite::verifyTableStructure() failed.";
                return false;
            }
            continue;
        }
        QLOG_ERROR() << qPrintable(QStringLiteral("ObjectStoreSqlite::verifyTableStructure(): table \"%1\" missing.").arg(table));
        return false;
    }
    // The results of these updates are ignored, so a failed normalisation does not fail the check;
    // they run on every successful verification.
    executeQuery(normaliseUidStatement("movies", "uid"));
    executeQuery(normaliseUidStatement("events", "uid"));
    executeQuery(normaliseUidStatement("event_movies", "event_uid"));
    executeQuery(normaliseUidStatement("event_movies", "movie_uid"));
    QLOG_TRACE() << "ObjectStoreSqlite::verifyTableStructure() succeeded";
    return true;
}

// Below kStorageLocationVersion it adds storage_location and filename, then fills them from each
// movie's uri. Example: uri "/old/clip.mp4" gives "clip.mp4"; if that is a file in the library
// folder, the row gets the library path and "clip.mp4". A missing file is only logged and the loop
// goes on; a failed update stops it. The version row is written only when every step succeeded.
bool ObjectStoreSqliteDatabase::migrateDatabase(int fromVersion)
{
    QLOG_INFO() << "ObjectStoreSqlite::migrateDatabase() called";
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::migrateDatabase(): database is closed; giving up.";
        return false;
    }
    bool ok = true;
    if (fromVersion < kStorageLocationVersion) {
        ok = insertTableColumn(QStringLiteral("movies"), QStringLiteral("storage_location"), QStringLiteral("VARCHAR(2048)"))
             && insertTableColumn(QStringLiteral("movies"), QStringLiteral("filename"), QStringLiteral("VARCHAR(512)"));
        // This select stays active while update queries run on the same connection.
        QSqlQuery uris(*mConnection);
        if (ok)
            ok = executeQuery(uris, QStringLiteral("SELECT uri FROM movies"), false);
        const QDir library(mLibraryPath);
        while (ok && uris.next()) {
            const QString uri = uris.value(0).toString();
            const QString fileName = QFileInfo(uri).fileName();
            // Only a plain file directly in the library folder is taken over.
            const bool found = !fileName.isEmpty() && fileName != QLatin1String(".") && fileName != QLatin1String("..")
                               && QFileInfo(library.filePath(fileName)).isFile();
            if (!found) {
                QLOG_ERROR() << "ObjectStoreSqlite::migrateDatabase(): movie" << uri << "not found!";
                continue;
            }
            QLOG_TRACE() << "ObjectStoreSqlite::migrateDatabase(): movie" << uri << "found.";
            QSqlQuery update(*mConnection);
            ok = prepareQuery(update, QStringLiteral("UPDATE movies SET storage_location=:location,filename=:filename "
                                                     "WHERE uri=:uri"));
            if (ok) {
                update.bindValue(QStringLiteral(":location"), mLibraryPath);
                update.bindValue(QStringLiteral(":filename"), fileName);
                update.bindValue(QStringLiteral(":uri"), uri);
                ok = executeQuery(update, QString(), false);
            }
        }
    }
    if (ok) {
        QLOG_TRACE() << "ObjectStoreSqlite::migrateDatabase() succeeded.";
        if (saveSystemTable(kCurrentVersion)) {
            mVersion = kCurrentVersion;
            QLOG_INFO() << "ObjectStoreSqlite::migrateDatabase() succeeded";
            return true;
        }
        QLOG_ERROR() << "ObjectStoreSqlite::migrateDatabase(): saveSystemTable() failed; giving up.";
        return false;
    }
    QLOG_ERROR() << "ObjectStoreSqlite::migrateDatabase() failed; giving up.";
    return false;
}

// Only the first row is read; further rows are ignored.
int ObjectStoreSqliteDatabase::loadMirrowscapeTable()
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadMirrowscapeTable(): database is closed; giving up.";
        return 1;
    }
    QSqlQuery query(*mConnection);
    if (!query.exec(QStringLiteral("SELECT dbversion,path FROM mirrowscape"))) {
        keepError(query.lastError());
        QLOG_ERROR() << "Error loading the table 'mirrowscape'; reason:" << query.lastError().text();
        return 1;
    }
    // A row sets both the version and the stored path.
    if (query.next()) {
        mVersion = query.value(0).toInt();
        mSystemPath = query.value(1).toString();
        return 0;
    }
    // With no row, a valid error means the read failed (1); otherwise the table is simply empty
    // (2).
    const QSqlError error = query.lastError();
    if (error.isValid()) {
        mLastSqlError = error;
        QLOG_ERROR() << "Error loading the table 'mirrowscape'; reason:" << error.text();
        return 1;
    }
    QLOG_ERROR() << "Table 'mirrowscape' was found empty!";
    return 2;
}

// sqlite_master lists tables, indexes, views and triggers, so 0 means a file without any schema.
// Errors return false, so a failed check never leads openDatabase to rebuild the tables.
bool ObjectStoreSqliteDatabase::holdsNoTables()
{
    if (!isOpen())
        return false;
    QSqlQuery query(*mConnection);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !query.next()) {
        keepError(query.lastError());
        return false;
    }
    return query.value(0).toInt() == 0;
}
