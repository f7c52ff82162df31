/*
 * Builds and reads SQLite library databases for tests through Qt SQL, using a connection of its
 * own whose name is unique per instance. The constructor registers and opens that connection. exec
 * prepares a statement and binds positional values, and the schema builders and row adders are all
 * made of exec calls chained with &&, so they stop at the first failing statement. rows, texts and
 * columns run plain statements and hand the results back as lists. close, which the destructor
 * also runs, closes and unregisters the connection and then clears its name, so a second close
 * returns at once.
 */
#include "OldLibraryFixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

// The connection name is "fixture-" plus a fresh UUID without braces, so two fixtures open on the
// same file, for example one that builds it and a later one that checks it, never share a
// connection name.
OldLibraryFixture::OldLibraryFixture(const QString& filePath)
    : mConnection(QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A failed open is only logged, because a constructor cannot return a result; the object is
    // still built and each later call reports its own result.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mConnection);
    db.setDatabaseName(filePath);
    if (!db.open())
        qWarning() << "fixture database does not open:" << db.lastError().text();
}

OldLibraryFixture::~OldLibraryFixture()
{
    close();
}

void OldLibraryFixture::close()
{
    // An empty name means close already ran, so the destructor can follow an explicit close
    // without touching Qt's connection list again.
    if (mConnection.isEmpty())
        return;
    {
        // The handle stays in its own block so it is destroyed before removeDatabase; Qt warns
        // about a connection that is still in use if a QSqlDatabase copy outlives the call. The
        // false argument fetches the connection without opening it.
        QSqlDatabase db = QSqlDatabase::database(mConnection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(mConnection);
    mConnection.clear();
}

// Values are bound in list order to the positional '?' placeholders. For example, exec("INSERT
// INTO mirrowscape VALUES(?, ?)", {200, path}) fills the first placeholder with 200 and the second
// with path. A prepare or exec failure logs the statement with the driver's error and returns
// false.
bool OldLibraryFixture::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(mConnection, false));
    if (!query.prepare(sql)) {
        qWarning() << "fixture:" << sql << query.lastError().text();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << "fixture:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

bool OldLibraryFixture::createCurrentSchema(int version, const QString& path)
{
    // The current movies table has 17 columns, including storage_location and filename, and events
    // has 14; the missing-database test in tst_sqlite_open checks these counts.
    bool ok = exec(QStringLiteral(
                  "CREATE TABLE movies(created_on datetime,updated_on datetime,destroyed_on datetime,imported_on datetime,"
                  "uid varchar (33),storage_location varchar (2048),filename varchar (512),name varchar (512),"
                  "description text,flagged int,location varchar (255),latitude float,longitude float,"
                  "signature varchar (50),tags varchar (255),star_time_offset float,stop_time_offset float)"))
              && exec(QStringLiteral(
                  "CREATE TABLE events(created_on datetime,updated_on datetime,destroyed_on datetime,uid varchar (33),"
                  "name varchar (512),description text,picture_uid varchar (33),location varchar (255),latitude float,"
                  "longitude float,altitude float,movies_start_on datetime,movies_count int,tags varchar (255))"))
              && exec(QStringLiteral("CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))"));
    // A negative version leaves out the system table entirely. The defect tests then add an empty
    // system table by hand.
    if (ok && version >= 0)
        ok = exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))"))
             && exec(QStringLiteral("INSERT INTO mirrowscape VALUES(?, ?)"), {version, path});
    return ok;
}

bool OldLibraryFixture::createOldestSchema(bool withSystemTable, int version)
{
    // This movies table has 16 columns: one uri column takes the place of storage_location and
    // filename.
    bool ok = exec(QStringLiteral(
                  "CREATE TABLE movies(created_on datetime,updated_on datetime,destroyed_on datetime,imported_on datetime,"
                  "uid varchar (33),uri varchar (2048),name varchar (512),description text,flagged int,"
                  "location varchar (255),latitude float,longitude float,signature varchar (50),tags varchar (255),"
                  "star_time_offset float,stop_time_offset float)"))
              && exec(QStringLiteral(
                  "CREATE TABLE events(created_on datetime,updated_on datetime,destroyed_on datetime,uid varchar (33),"
                  "name varchar (512),description text,picture_uid varchar (33),location varchar (255),latitude float,"
                  "longitude float,altitude float,movies_start_on datetime,movies_count int,tags varchar (255))"))
              && exec(QStringLiteral("CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))"));
    // Only the version is bound here; the path in the system row is a fixed literal.
    if (ok && withSystemTable)
        ok = exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))"))
             && exec(QStringLiteral("INSERT INTO mirrowscape VALUES(?, '/Volumes/Old')"), {version});
    return ok;
}

bool OldLibraryFixture::addMovie(const QString& uid, const QString& folder, const QString& fileName,
                                 const QString& name, const QString& destroyedOn)
{
    // Timestamps, texts and flags are fixed. Latitude and longitude are -9999, and the five bound
    // values fill the five '?' in order: destroyedOn, uid, folder, fileName, name. destroyedOn is
    // stored as the given text.
    return exec(QStringLiteral("INSERT INTO movies(created_on, updated_on, destroyed_on, imported_on, uid, "
                               "storage_location, filename, name, description, flagged, location, latitude, longitude, "
                               "signature, tags, star_time_offset, stop_time_offset) "
                               "VALUES('2011-05-01T10:00:00', '2011-05-02T11:00:00', ?, '2011-05-01T10:05:00', ?, ?, ?, ?, "
                               "'', 0, '', -9999, -9999, '', '', 0, 0)"),
                {destroyedOn, uid, folder, fileName, name});
}

bool OldLibraryFixture::addEvent(const QString& uid, const QString& name, const QStringList& movieUids,
                                 const QString& destroyedOn)
{
    // movies_count is the number of uids passed, so it matches the link rows written below.
    bool ok = exec(QStringLiteral("INSERT INTO events(created_on, updated_on, destroyed_on, uid, name, description, "
                                  "picture_uid, location, latitude, longitude, altitude, movies_start_on, movies_count, tags) "
                                  "VALUES('2011-05-01T10:00:00', '2011-05-02T11:00:00', ?, ?, ?, '', '', '', 0, 0, 0, "
                                  "'2011-05-01T09:00:00', ?, '')"),
                   {destroyedOn, uid, name, movieUids.size()});
    // The link rows follow in list order. Once a step fails, ok && short-circuits, so no further
    // link rows are written.
    for (const QString& movie : movieUids)
        ok = ok && exec(QStringLiteral("INSERT INTO event_movies VALUES(?, ?)"), {uid, movie});
    return ok;
}

QList<QVariantList> OldLibraryFixture::rows(const QString& sql)
{
    QList<QVariantList> result;
    // No values are bound, so sql must be complete text.
    QSqlQuery query(QSqlDatabase::database(mConnection, false));
    if (!query.exec(sql)) {
        qWarning() << "fixture:" << sql << query.lastError().text();
        // A failing statement gives an empty list, the same as a statement with no rows; only the
        // warning tells the two apart.
        return result;
    }
    while (query.next()) {
        QVariantList row;
        // Each row holds every column of the record, in select order.
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QStringList OldLibraryFixture::texts(const QString& sql)
{
    QStringList result;
    for (const QVariantList& row : rows(sql)) {
        QStringList values;
        for (const QVariant& value : row)
            values << (value.isNull() ? QStringLiteral("NULL") : value.toString());
        result << values.join(QLatin1Char('|'));
    }
    return result;
}

QStringList OldLibraryFixture::columns(const QString& table)
{
    QStringList names;
    for (const QVariantList& row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << row.value(1).toString();
    return names;
}
