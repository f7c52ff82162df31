/*
 * Keeps movie and event records in an SQLite file in the library folder, through mDatabase, and
 * writes an XMP side-car for each object loaded from a list. open points mDatabase at the library,
 * copies old thumbnails, and opens the file. A defective file is renamed to a free name and the
 * open is retried once. loadObjectList turns each row into a VMovie or VEvent through the
 * load*FromSqlQuery helpers and drops unusable rows; loadMovie and loadEvent reload single objects
 * by key. saveObject inserts or updates rows through the save*ToSqlQuery helpers; event members
 * live in event_movies, one event per movie.
 */
#include "ObjectStoreSqlite.h"

#include "ObjectStoreSqliteModule.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VFileUtils.h>
#include <VGeoUtils.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectList.h>
#include <VObjectMetadata.h>
#include <VStringUtils.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>

namespace
{
// The old thumbnail folder at the library root. copyOldThumbnails copies it into the data folder.
const char kOldThumbnailFolderName[] = "ThumbnailImages";
// The subfolder of the data folder that receives the copied thumbnails.
const char kThumbnailFolderName[] = "Thumbnails";
// The destroyed_on text of an object that is not deleted. deletedValue writes it, toDateTime reads
// it back as an invalid date, and EVENT_SQL_FIND selects only rows holding it.
const char kNotDeleted[] = "nil";
// The marker for no coordinate. cleanPosition passes it through and puts it in place of values the
// check rejects.
const double kUnsetPosition = -9999.0;

// Row statements. Every value, the keys included, is bound.
const char EVENT_SQL_FIND[] =
    "select created_on, updated_on, destroyed_on, uid, name, description, picture_uid, location, latitude, "
    "longitude, altitude, movies_start_on, tags from events where destroyed_on = 'nil';";
// Matches by uid whatever destroyed_on holds, so loadEvent also finds a deleted event.
const char EVENT_SQL_FIND_BY_UID[] =
    "SELECT created_on, updated_on, destroyed_on, uid, name, description, picture_uid, location, latitude, "
    "longitude, altitude, movies_start_on, tags FROM events WHERE uid = :key;";
// saveEventToSqlQuery binds :movies_count as a null integer.
const char EVENT_SQL_CREATE[] =
    "insert into events(created_on, updated_on, destroyed_on, uid, name, description, picture_uid, location, "
    "latitude, longitude, altitude, movies_start_on, movies_count, tags ) values(:created_on, :updated_on, "
    ":destroyed_on, :uid, :name, :description, :picture_uid, :location, :latitude, :longitude, :altitude, "
    ":movies_start_on, :movies_count, :tags )";
// Keyed by uid. updateObject sets the updated time just before binding.
const char EVENT_SQL_UPDATE[] =
    "update events set updated_on  = :updated_on, destroyed_on    = :destroyed_on, name            = :name, "
    "description     = :description, picture_uid     = :picture_uid, location        = :location, "
    "latitude        = :latitude, longitude       = :longitude, altitude        = :altitude, "
    "movies_start_on = :movies_start_on, movies_count    = :movies_count, tags            = :tags where uid = :uid";
// The row id comes last so that a duplicate row can be removed alone.
const char MOVIE_SQL_FIND[] =
    "select created_on,  updated_on,  destroyed_on, imported_on, uid, storage_location, filename, name, "
    "description, flagged, location, latitude, longitude, signature, tags, star_time_offset, stop_time_offset, "
    "rowid from movies";
// The :flag placeholder fills the flagged column.
const char MOVIE_SQL_CREATE[] =
    "insert into movies(created_on, updated_on, destroyed_on, imported_on, uid, storage_location, filename, name, "
    "description, flagged, location, latitude, longitude, signature, tags, star_time_offset, stop_time_offset ) "
    "values(:created_on, :updated_on, :destroyed_on, :imported_on, :uid, :storage_location, :filename, :name, "
    ":description, :flag, :location, :latitude, :longitude, :signature, :tags, :star_time_offset, "
    ":stop_time_offset )";
// created_on is not in the list, so an update keeps the creation time set by the insert.
const char MOVIE_SQL_UPDATE[] =
    "update movies set updated_on = :updated_on, destroyed_on = :destroyed_on, imported_on = :imported_on, "
    "storage_location = :storage_location, filename = :filename, name = :name, description = :description, "
    "flagged = :flag, location = :location, latitude = :latitude, longitude = :longitude, signature = :signature, "
    "tags      = :tags, star_time_offset = :star_time_offset, stop_time_offset = :stop_time_offset where uid =:uid";
// The 0-based index of rowid, the eighteenth column of MOVIE_SQL_FIND.
const int kMovieRowIdColumn = 17;

// The database's file name from the settings. Only its name part counts, so
// that the file always lies in the library folder.
QString databaseFileName()
{
    // A setting of "sub/x.db" gives "x.db". A setting that yields an empty name, such as one
    // ending in a slash, or ".." falls back to the default.
    const QString name =
        QFileInfo(VAppSettings::applicationValue(QStringLiteral("MovieDatabaseFileName"), QStringLiteral("travlen.db"))
                      .toString())
            .fileName();
    return name.isEmpty() || name == QLatin1String("..") ? QStringLiteral("travlen.db") : name;
}

// Null, blank or kNotDeleted gives an invalid date. ISO with milliseconds is tried first; if that
// fails, every space is replaced by 'T' and the parse is tried again, which accepts a space
// between date and time.
QDateTime toDateTime(const QVariant& value)
{
    if (value.isNull())
        return QDateTime();
    QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String(kNotDeleted))
        return QDateTime();
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text.replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODateWithMs);
    return when;
}

// A deleted object stores its deletion time; any other stores kNotDeleted.
QVariant deletedValue(const VObject* object)
{
    const QDateTime deleted = object->timeStamp(kTimestampField_Deleted);
    return deleted.isValid() ? QVariant(deleted) : QVariant(QString::fromLatin1(kNotDeleted));
}

// A fresh QUuid as text without braces.
QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

ObjectStoreSqlite::ObjectStoreSqlite(ObjectStoreSqliteModule* module) : VObjectStore(module) {}

// Closing here also runs the base store's close before the connection goes away.
ObjectStoreSqlite::~ObjectStoreSqlite()
{
    if (isOpen())
        close();
}

bool ObjectStoreSqlite::isOpen() const
{
    return mDatabase.isOpen();
}

QString ObjectStoreSqlite::metadataDirPath() const
{
    return QDir(QFileInfo(path()).absoluteFilePath()).filePath(dataFolderName());
}

QString ObjectStoreSqlite::metadataDatabasePath() const
{
    // The file always lies in the library folder, whatever the setting holds; see
    // databaseFileName.
    return QDir(QFileInfo(path()).absoluteFilePath()).filePath(databaseFileName());
}

// 0 and kUnsetPosition are returned unchecked. Any other value goes to VGeoUtils as latitude or
// longitude and becomes kUnsetPosition if the check fails.
double ObjectStoreSqlite::cleanPosition(double value, bool latitude)
{
    if (value == 0.0 || value == kUnsetPosition)
        return value;
    return VGeoUtils::validateGpsValue(latitude ? GpsFieldLatitude : GpsFieldLongitude, value, false) ? value : kUnsetPosition;
}

// ---- opening and closing -------------------------------------------------

void ObjectStoreSqlite::copyOldThumbnails() const
{
    // Runs only while the data folder is missing and the old folder exists. Once the data folder
    // has been made, even if a later step fails, it never runs again for this library.
    const QDir library(path());
    if (library.exists(dataFolderName()) || !library.exists(QLatin1String(kOldThumbnailFolderName)))
        return;
    const QString dataDir = library.absoluteFilePath(dataFolderName());
    if (!QDir().mkdir(dataDir)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error creating directory %1").arg(dataDir));
        return;
    }
    const QString thumbnails = QDir(dataDir).absoluteFilePath(QLatin1String(kThumbnailFolderName));
    if (!QDir().mkdir(thumbnails)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error creating directory %1").arg(thumbnails));
        return;
    }
    // Only *.jpg, *.JPG and *.THM files are copied.
    VFileUtils::copyDir(library.absoluteFilePath(QLatin1String(kOldThumbnailFolderName)), thumbnails,
                        {QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.THM")}, true, false);
}

// attempt is 0 from callers and 1 for the retry after a defective file was renamed; thumbnails are
// copied only on the first. Any earlier connection is closed before the file is opened again. A
// missing file without create fails at once.
bool ObjectStoreSqlite::open(const QString& path, bool create, int attempt)
{
    QLOG_TRACE() << "ObjectStoreSqlite::open() called.";
    setPath(path);
    mDatabase.setLibraryPath(this->path());
    if (attempt == 0)
        copyOldThumbnails();

    if (mDatabase.isOpen()) {
        QLOG_TRACE() << "ObjectStoreSqlite::open(): DB was already open; closing it now.";
    }
    mDatabase.closeConnection();

    const QString filePath = metadataDatabasePath();
    const bool exists = QFileInfo::exists(filePath);
    QLOG_INFO() << "Loading movie database from:" << filePath;
    if (!exists && !create) {
        QLOG_ERROR() << "ObjectStoreSqlite::open(): could not find" << filePath;
        return false;
    }

    const ObjectStoreSqliteDatabase::OpenResult result = mDatabase.openDatabase(filePath);
    // The version is recorded whatever the result.
    setVersion(mDatabase.version());
    switch (result) {
    case ObjectStoreSqliteDatabase::OpenSucceeded:
        QLOG_TRACE() << "ObjectStoreSqlite::open(): migrateDatabase() succeeded.";
        return VObjectStore::open(path, create, attempt);
    // The file is left in place, unrenamed, and no retry follows.
    case ObjectStoreSqliteDatabase::OpenNewerVersion:
        setLatestError(tr("You are running an outdated version of Mirrowscape. Please upgrade."));
        return false;
    case ObjectStoreSqliteDatabase::OpenDefective:
        break;
    }
    // With the retry limited to attempt 1, open runs at most twice.
    if (attempt >= 1) {
        QLOG_ERROR() << "ObjectStoreSqlite::open() called for a second time. Giving up.";
        return false;
    }
    return setDefectiveDatabaseAside(path, create, attempt);
}

// A modal warning is shown first. Then the connection closes, the file is renamed to a free name
// in the library folder, and open runs again with attempt + 1. Without create, that retry fails
// because the file is now gone.
bool ObjectStoreSqlite::setDefectiveDatabaseAside(const QString& path, bool create, int attempt)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    tr("There was an error opening the movie database. Please re-import your movies again."),
                    QMessageBox::Ok, module() ? module()->parentWidget() : nullptr);
    VModalResponder::exec(box);

    // The file is closed before it moves, so nothing writes to it afterwards.
    mDatabase.closeConnection();
    const QString database = metadataDatabasePath();
    const QString target = VFileUtils::freeFilePath(this->path(), QStringLiteral("travlen-DEFECT"), QStringLiteral("db"));
    // The free name is reserved by an empty file, which the rename replaces.
    if (target.isEmpty()
        || std::rename(QFile::encodeName(database).constData(), QFile::encodeName(target).constData()) != 0) {
        // Removes the reserved name only while it is still an empty file, so a file with content
        // is never deleted.
        if (!target.isEmpty() && QFileInfo(target).size() == 0)
            QFile::remove(target);
        QLOG_ERROR() << qPrintable(
            QStringLiteral("Failed to rename the defect database file from \"travlen.db\" to \"%1\". Giving up.").arg(target));
        return false;
    }
    QLOG_ERROR() << qPrintable(QStringLiteral("Renamed the defect database file from \"travlen.db\" to \"%1\"").arg(target));
    QLOG_ERROR() << "Now trying to recreate the database.";
    return open(path, create, attempt + 1);
}

// The connection closes even when the base close fails; the base result is returned.
bool ObjectStoreSqlite::close()
{
    QLOG_TRACE() << "ObjectStoreSqlite::close(): called.";
    const bool closed = VObjectStore::close();
    mDatabase.closeConnection();
    if (closed) {
        QLOG_TRACE() << "ObjectStoreSqlite::close(): VObjectStore::close() succeeded.";
    } else {
        QLOG_ERROR() << "ObjectStoreSqlite::close(): VObjectStore::close() failed.";
    }
    return closed;
}

// Every movie and then every event in the module's lists gets dataCleanup(false). The loops run
// over copies of the lists. Without a module nothing happens and the result is true.
bool ObjectStoreSqlite::dataCleanup()
{
    QLOG_TRACE() << "ObjectStoreSqlite::dataCleanup() called";
    VObjectStoreModule* owner = module();
    if (!owner)
        return true;
    for (VObject* movie : QList<VObject*>(owner->movies()->objects()))
        movie->dataCleanup(false);
    for (VObject* event : QList<VObject*>(owner->events()->objects()))
        event->dataCleanup(false);
    return true;
}

// ---- reading -------------------------------------------------------------

void ObjectStoreSqlite::repairFileName(VMovie* movie) const
{
    // Acts only on base names of 38 characters in braces, the length of a braced QUuid string.
    // Movies with no name, or a name starting with '{', are skipped. The new name is the movie
    // name with invalid characters replaced by '_', plus the old suffix.
    const QFileInfo file(movie->fileName());
    const QString base = file.completeBaseName();
    if (base.size() != 38 || !base.startsWith(QLatin1Char('{')) || !base.endsWith(QLatin1Char('}')))
        return;
    if (movie->name().isEmpty() || movie->name().startsWith(QLatin1Char('{')))
        return;
    const QString name =
        VFileUtils::replaceInvalidFileNameCharacters(movie->name(), QLatin1Char('_')) + QLatin1Char('.') + file.suffix();
    if (!movie->renameFile(name))
        QLOG_ERROR() << "ObjectStoreSqlite: the movie file" << movie->path() << "keeps its name:" << movie->latestError();
}

// A missing metadata folder is set to the store's and created. The XMP metadata is requested
// before it is saved. A failed write is only logged, and loading goes on.
void ObjectStoreSqlite::saveSideCar(VObject* object)
{
    if (object->metadataDir().isEmpty())
        object->setMetadataDir(metadataDirPath());
    QDir().mkpath(object->metadataDir());
    object->metadata(kMetadataType_Xmp, true, true);
    if (!object->saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()))
        QLOG_ERROR() << "ObjectStoreSqlite: the side-car of" << object->uid() << "could not be written.";
}

// Only movie and event lists load. Movies should load first: event members are looked up in the
// module's movie list, and an event that finds none is deleted, files and row. Movie rows without
// a plain file name or an existing file are skipped, though their rows stay. Later rows with a
// path already in the list are deleted by rowid.
bool ObjectStoreSqlite::loadObjectList(VObjectList* list, bool clearFirst)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadObjectList(): database is closed; giving up.";
        return false;
    }
    if (!list)
        return false;
    if (clearFirst)
        list->clear();
    // Off unless the application setting turns it on.
    const bool renameFiles =
        VAppSettings::applicationValue(QStringLiteral("RenameWonkyMovieFileNames"), false).toBool();
    const bool events = list->type() == kObjectType_Event;
    if (!events && list->type() != kObjectType_Movie)
        return false;

    QSqlQuery query(*mDatabase.connection());
    if (!mDatabase.executeQuery(query, QLatin1String(events ? EVENT_SQL_FIND : MOVIE_SQL_FIND), false)) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadObjectList() failed.";
        return false;
    }
    // Guards against the list going away while events are processed (as in
    // a nested event loop: what runs there is not this load's work).
    const QPointer<VObjectList> guard(list);
    while (query.next()) {
        // Events are processed before and after each row. If the list goes away meanwhile, the
        // load stops and returns false.
        VModalResponder::processEvents();
        if (!guard)
            return false;
        VObject* kept = nullptr;
        if (events) {
            auto* event = new VEvent();
            loadEventFromSqlQuery(event, query, true);
            // moviesCount(false) counts the members found by loadEventMovies.
            if (event->moviesCount(false) < 1) {
                deleteObject(event, true);
                delete event;
            } else {
                list->append(event, false);
                kept = event;
            }
        } else {
            auto* movie = new VMovie();
            loadMovieFromSqlQuery(movie, query);
            if (!VFileUtils::isPlainFileName(movie->fileName()) || !QFileInfo(movie->path()).isFile()) {
                delete movie;
                continue;
            }
            if (renameFiles) {
                repairFileName(movie);
                movie->dataCleanup(false);
            }
            // The first row for a path wins. The later row is deleted by its rowid from the outer
            // query.
            if (list->objectByPath(movie->path())) {
                QLOG_ERROR() << qPrintable(QStringLiteral("Duplicated entry found in the DB for movie %1").arg(movie->path()));
                QSqlQuery remove(*mDatabase.connection());
                if (mDatabase.prepareQuery(remove, QStringLiteral("DELETE FROM movies WHERE rowid=:rowid"))) {
                    remove.bindValue(QStringLiteral(":rowid"), query.value(kMovieRowIdColumn));
                    mDatabase.executeQuery(remove, QString(), false);
                }
                delete movie;
                continue;
            }
            list->append(movie, false);
            kept = movie;
        }
        VModalResponder::processEvents();
        if (!guard)
            return false;
        if (kept)
            saveSideCar(kept);
    }
    // One update signal after all rows; an early return skips it.
    list->fireUpdatedSignal(kObjectListUpdate_Contents);
    return true;
}

// Reads columns in the order of MOVIE_SQL_FIND. The stored location is always replaced by the
// store's path, so movie files are expected in the library folder. Coordinates pass through
// cleanPosition. The loaded time is set to now.
bool ObjectStoreSqlite::loadMovieFromSqlQuery(VMovie* movie, QSqlQuery& query)
{
    movie->setTimeStamp(toDateTime(query.value(0)), kTimestampField_Created);
    movie->setTimeStamp(toDateTime(query.value(1)), kTimestampField_Updated);
    movie->setTimeStamp(toDateTime(query.value(2)), kTimestampField_Deleted);
    movie->setTimeStamp(toDateTime(query.value(3)), kTimestampField_Imported);
    movie->setUid(query.value(4).toString());
    QString folder = query.value(5).toString();
    if (folder != path())
        folder = path();
    movie->setStoragePath(folder);
    movie->setFileName(query.value(6).toString());
    movie->setName(query.value(7).toString());
    movie->setDescription(query.value(8).toString());
    movie->setFlagged(query.value(9).toBool(), false);
    movie->setLocation(query.value(10).toString());
    movie->setLatitude(cleanPosition(query.value(11).toFloat(), true));
    movie->setLongitude(cleanPosition(query.value(12).toFloat(), false));
    movie->setMd5(query.value(13).toString());
    movie->setTags(query.value(14).toString());
    movie->setStartTimeOffset(query.value(15).toFloat());
    movie->setStopTimeOffset(query.value(16).toFloat());
    movie->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Loaded);
    return true;
}

// Reads columns in the order of the event find statements. The storage path and metadata folder
// come from the store, not from the row. Unlike for movies, coordinates are not cleaned. Members
// are loaded only with withMembers.
bool ObjectStoreSqlite::loadEventFromSqlQuery(VEvent* event, QSqlQuery& query, bool withMembers)
{
    event->setStoragePath(path());
    event->setMetadataDir(metadataDirPath());
    event->setTimeStamp(toDateTime(query.value(0)), kTimestampField_Created);
    event->setTimeStamp(toDateTime(query.value(1)), kTimestampField_Updated);
    event->setTimeStamp(toDateTime(query.value(2)), kTimestampField_Deleted);
    event->setUid(query.value(3).toString());
    event->setName(query.value(4).toString());
    event->setDescription(query.value(5).toString());
    event->setFrameMovieUid(query.value(6).toString());
    event->setLocation(query.value(7).toString());
    event->setLatitude(query.value(8).toFloat());
    event->setLongitude(query.value(9).toFloat());
    event->setAltitude(query.value(10).toFloat());
    event->setMoviesStartOn(toDateTime(query.value(11)));
    event->setTags(query.value(12).toString());
    if (withMembers)
        loadEventMovies(event);
    event->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Loaded);
    return true;
}

// Each uid in event_movies is looked up in the module's movie list; unknown uids are logged and
// skipped. If none is found, dataCleanup runs over all movies and events. Only a query failure
// returns false.
bool ObjectStoreSqlite::loadEventMovies(VEvent* event)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadEventMovies(): database is closed; giving up.";
        return false;
    }
    QSqlQuery query(*mDatabase.connection());
    bool ok = mDatabase.prepareQuery(query, QStringLiteral("SELECT movie_uid FROM event_movies WHERE event_uid = :uid;"));
    if (ok) {
        query.bindValue(QStringLiteral(":uid"), event->uid());
        ok = mDatabase.executeQuery(query, QString(), false);
    }
    if (!ok) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadEventMovies() failed.";
        return false;
    }
    VMovieList* movies = module() ? module()->movies() : nullptr;
    int added = 0;
    while (query.next()) {
        const QString uid = query.value(0).toString();
        auto* movie = movies ? qobject_cast<VMovie*>(movies->objectByUid(uid)) : nullptr;
        if (movie) {
            event->addMovie(movie, false);
            ++added;
        } else {
            QLOG_ERROR() << qPrintable(
                QStringLiteral("Event \"%1\" did not find movie ID =\"%2\"").arg(event->name(), uid));
        }
    }
    // An event with zero members still returns true; the caller checks moviesCount.
    if (added == 0) {
        QLOG_ERROR() << "Events with no movies found!";
        dataCleanup();
    }
    return true;
}

// The key is the uid if set, otherwise the file name, otherwise the signature. With none of them
// there is no query and the call fails. The column is one of three fixed names; the key itself is
// bound.
bool ObjectStoreSqlite::loadMovie(VMovie* movie)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadMovie(): database is closed; giving up.";
        return false;
    }
    QString column;
    QString key;
    if (!movie->uid().isEmpty()) {
        column = QStringLiteral("uid");
        key = movie->uid();
    } else if (!movie->fileName().isEmpty()) {
        column = QStringLiteral("filename");
        key = movie->fileName();
    } else if (!movie->md5().isEmpty()) {
        column = QStringLiteral("signature");
        key = movie->md5();
    }
    QSqlQuery query(*mDatabase.connection());
    bool ok = !column.isEmpty()
              && mDatabase.prepareQuery(query, QLatin1String(MOVIE_SQL_FIND) + QStringLiteral(" where %1 = :key").arg(column));
    if (ok) {
        query.bindValue(QStringLiteral(":key"), key);
        ok = mDatabase.executeQuery(query, QString(), true);
    }
    if (!ok) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadMovie() failed with SQL error.";
        return false;
    }
    loadMovieFromSqlQuery(movie, query);
    // Runs after the row is read, on the values just set.
    movie->dataCleanup(false);
    return true;
}

bool ObjectStoreSqlite::loadEvent(VEvent* event, bool withMembers)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadEvent(): database is closed; giving up.";
        return false;
    }
    QSqlQuery query(*mDatabase.connection());
    bool ok = mDatabase.prepareQuery(query, QLatin1String(EVENT_SQL_FIND_BY_UID));
    if (ok) {
        query.bindValue(QStringLiteral(":key"), event->uid());
        ok = mDatabase.executeQuery(query, QString(), true);
    }
    if (!ok) {
        QLOG_ERROR() << "ObjectStoreSqlite::loadEvent() failed.";
        return false;
    }
    loadEventFromSqlQuery(event, query, withMembers);
    return true;
}

// Picks the loader by the object's class. Metadata loads only after the row loaded.
bool ObjectStoreSqlite::loadObject(VObject* object)
{
    bool loaded = false;
    if (auto* movie = qobject_cast<VMovie*>(object))
        loaded = loadMovie(movie);
    else if (auto* event = qobject_cast<VEvent*>(object))
        loaded = loadEvent(event, true);
    else
        return false;
    return loaded && VObjectStore::loadObjectMetadata(object);
}

// ---- writing -------------------------------------------------------------

bool ObjectStoreSqlite::objectExists(const VObject* object)
{
    // Only movies and events are looked up, by the count of rows with that uid that mDatabase
    // reports.
    if (!object || (object->type() != kObjectType_Movie && object->type() != kObjectType_Event))
        return false;
    return mDatabase.objectCount(object->type(), QStringLiteral("uid=?"), {object->uid()}) > 0;
}

// A storage path is required. An object without a uid gets a new one and is inserted; one with a
// uid is updated if its row exists, otherwise inserted. Metadata is saved only after the row is
// written.
bool ObjectStoreSqlite::saveObject(VObject* object)
{
    if (!object)
        return false;
    if (object->storagePath().isEmpty()) {
        QLOG_ERROR() << "Saving object failed, because the object has no storage path set.";
        return false;
    }
    bool saved = false;
    if (object->uid().isEmpty()) {
        object->setUid(newUid());
        saved = addObject(object);
    } else {
        saved = objectExists(object) ? updateObject(object) : addObject(object);
    }
    return saved && VObjectStore::saveObjectMetadata(object);
}

bool ObjectStoreSqlite::addObject(VObject* object)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::addObject(): database is closed; giving up.";
        return false;
    }
    // The metadata folder is always reset to the store's. For a movie, the thumbnail is copied and
    // embedded GPS is read before binding. A missing uid or creation time is filled in.
    object->setMetadataDir(metadataDirPath());
    QString sql;
    if (auto* movie = qobject_cast<VMovie*>(object)) {
        movie->copyOriginalThumbnail();
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
        sql = QLatin1String(MOVIE_SQL_CREATE);
    } else if (qobject_cast<VEvent*>(object)) {
        sql = QLatin1String(EVENT_SQL_CREATE);
    } else {
        QLOG_ERROR() << "ObjectStoreSqlite::addObject(): unknown object type.";
        return false;
    }
    if (object->uid().isEmpty())
        object->setUid(newUid());
    if (!object->timeStamp(kTimestampField_Created).isValid())
        object->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Created);

    QSqlQuery query(*mDatabase.connection());
    if (!mDatabase.prepareQuery(query, sql))
        return false;
    if (!saveObjectToSqlQuery(object, query) || !mDatabase.executeQuery(query, QString(), false)) {
        QLOG_ERROR() << "ObjectStoreSqlite::addObject() failed with SQL error.";
        return false;
    }
    return true;
}

bool ObjectStoreSqlite::updateObject(VObject* object)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::updateObject(): database is closed; giving up.";
        return false;
    }
    QString sql;
    if (qobject_cast<VMovie*>(object))
        sql = QLatin1String(MOVIE_SQL_UPDATE);
    else if (qobject_cast<VEvent*>(object))
        sql = QLatin1String(EVENT_SQL_UPDATE);
    else
        return false;
    // The updated time is set to now before binding, so the row receives it. The object keeps that
    // time even if the write fails.
    object->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Updated);
    QSqlQuery query(*mDatabase.connection());
    if (!mDatabase.prepareQuery(query, sql))
        return false;
    if (!saveObjectToSqlQuery(object, query) || !mDatabase.executeQuery(query, QString(), false)) {
        QLOG_ERROR() << "ObjectStoreSqlite::updateObject() failed with SQL error.";
        return false;
    }
    return true;
}

bool ObjectStoreSqlite::saveObjectToSqlQuery(VObject* object, QSqlQuery& query)
{
    if (auto* movie = qobject_cast<VMovie*>(object))
        return saveMovieToSqlQuery(movie, query);
    if (auto* event = qobject_cast<VEvent*>(object))
        return saveEventToSqlQuery(event, query);
    return false;
}

// Coordinates are cleaned again on writing. The flag is stored as 1 or 0.
bool ObjectStoreSqlite::saveMovieToSqlQuery(const VMovie* movie, QSqlQuery& query)
{
    query.bindValue(QStringLiteral(":created_on"), movie->timeStamp(kTimestampField_Created));
    query.bindValue(QStringLiteral(":updated_on"), movie->timeStamp(kTimestampField_Updated));
    query.bindValue(QStringLiteral(":imported_on"), movie->timeStamp(kTimestampField_Imported));
    query.bindValue(QStringLiteral(":destroyed_on"), deletedValue(movie));
    query.bindValue(QStringLiteral(":uid"), movie->uid());
    query.bindValue(QStringLiteral(":storage_location"), movie->storagePath());
    query.bindValue(QStringLiteral(":filename"), movie->fileName());
    query.bindValue(QStringLiteral(":name"), movie->name());
    query.bindValue(QStringLiteral(":description"), movie->description());
    query.bindValue(QStringLiteral(":flag"), movie->flagged() ? 1 : 0);
    query.bindValue(QStringLiteral(":location"), movie->location());
    query.bindValue(QStringLiteral(":latitude"), cleanPosition(movie->latitude(), true));
    query.bindValue(QStringLiteral(":longitude"), cleanPosition(movie->longitude(), false));
    query.bindValue(QStringLiteral(":signature"), movie->md5());
    query.bindValue(QStringLiteral(":tags"), movie->tags());
    query.bindValue(QStringLiteral(":star_time_offset"), movie->startTimeOffset());
    query.bindValue(QStringLiteral(":stop_time_offset"), movie->stopTimeOffset());
    return true;
}

bool ObjectStoreSqlite::saveEventToSqlQuery(const VEvent* event, QSqlQuery& query)
{
    query.bindValue(QStringLiteral(":created_on"), event->timeStamp(kTimestampField_Created));
    query.bindValue(QStringLiteral(":updated_on"), event->timeStamp(kTimestampField_Updated));
    // An event in the trash keeps its deletion time.
    query.bindValue(QStringLiteral(":destroyed_on"), deletedValue(event));
    query.bindValue(QStringLiteral(":uid"), event->uid());
    query.bindValue(QStringLiteral(":name"), event->name());
    query.bindValue(QStringLiteral(":description"), event->description());
    query.bindValue(QStringLiteral(":picture_uid"), event->frameMovieUid());
    query.bindValue(QStringLiteral(":location"), event->location());
    query.bindValue(QStringLiteral(":latitude"), event->latitude());
    query.bindValue(QStringLiteral(":longitude"), event->longitude());
    query.bindValue(QStringLiteral(":altitude"), event->altitude());
    query.bindValue(QStringLiteral(":movies_start_on"), event->moviesStartOn());
    // A null integer, not a member count.
    query.bindValue(QStringLiteral(":movies_count"), QVariant(QVariant::Int));
    query.bindValue(QStringLiteral(":tags"), event->tags());
    // Member rows are written while binding, before the event row's statement runs. If they fail,
    // the event row is not written.
    if (!bindMemberRows(event)) {
        QLOG_ERROR() << "ObjectStoreSqlite::saveEventToSqlQuery() failed.";
        return false;
    }
    return true;
}

// For each non-null member, every event_movies row naming that movie is deleted first, whatever
// event it names; then (event, movie) is inserted. If movie M is in event A and event B is saved
// with M, A's row for M goes. Rows of movies no longer in the event stay. The first failure stops
// the loop; pairs already written remain.
bool ObjectStoreSqlite::bindMemberRows(const VEvent* event)
{
    for (const VObject* member : event->movies()) {
        if (!member)
            continue;
        QSqlQuery remove(*mDatabase.connection());
        bool ok = mDatabase.prepareQuery(remove, QStringLiteral("DELETE FROM event_movies WHERE movie_uid = :movie_uid"));
        if (ok) {
            remove.bindValue(QStringLiteral(":movie_uid"), member->uid());
            ok = mDatabase.executeQuery(remove, QString(), false);
        }
        QSqlQuery insert(*mDatabase.connection());
        ok = ok && mDatabase.prepareQuery(insert, QStringLiteral("INSERT INTO event_movies(event_uid,movie_uid) "
                                                                 "VALUES(:event_uid, :movie_uid)"));
        if (ok) {
            insert.bindValue(QStringLiteral(":event_uid"), event->uid());
            insert.bindValue(QStringLiteral(":movie_uid"), member->uid());
            ok = mDatabase.executeQuery(insert, QString(), false);
        }
        if (!ok)
            return false;
    }
    return true;
}

// Writes only the member rows, not the event's own row.
bool ObjectStoreSqlite::saveEventMovies(VEvent* event)
{
    if (!isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::saveEventMovies(): database is closed; giving up.";
        return false;
    }
    return bindMemberRows(event);
}

// Files go first when asked; if any is left, the row stays. A movie loses only its movies row, so
// event_movies rows naming it remain. An event loses its row and then its member rows. The first
// failing statement stops the rest.
bool ObjectStoreSqlite::deleteObject(VObject* object, bool deleteFiles)
{
    if (!object)
        return false;
    const bool movie = object->type() == kObjectType_Movie;
    if (!movie && object->type() != kObjectType_Event)
        return false;
    // An object whose files could not all be deleted keeps its row.
    if (deleteFiles && !object->deleteAllObjectFiles())
        return false;
    QStringList statements;
    if (movie)
        statements << QStringLiteral("DELETE FROM movies WHERE uid=:uid");
    else
        statements << QStringLiteral("DELETE FROM events WHERE uid=:uid")
                   << QStringLiteral("DELETE FROM event_movies WHERE event_uid=:uid");
    for (const QString& sql : qAsConst(statements)) {
        if (!isOpen()) {
            QLOG_ERROR() << "ObjectStoreSqlite::deleteObject() failed.";
            return false;
        }
        QSqlQuery query(*mDatabase.connection());
        bool ok = mDatabase.prepareQuery(query, sql);
        if (ok) {
            query.bindValue(QStringLiteral(":uid"), object->uid());
            ok = mDatabase.executeQuery(query, QString(), false);
        }
        if (!ok) {
            QLOG_ERROR() << "ObjectStoreSqlite::deleteObject() failed.";
            return false;
        }
    }
    return true;
}

bool ObjectStoreSqlite::unDeleteObject(VObject* object)
{
    if (!object)
        return false;
    // The deletion time is cleared in memory before the database is written, even when the write
    // later fails.
    object->setTimeStamp(QDateTime(), kTimestampField_Deleted);
    QString sql;
    // kNotDeleted puts the row back among those EVENT_SQL_FIND selects. Other object types fail.
    if (object->type() == kObjectType_Movie)
        sql = QStringLiteral("UPDATE movies SET destroyed_on='nil' WHERE uid=:uid");
    else if (object->type() == kObjectType_Event)
        sql = QStringLiteral("UPDATE events SET destroyed_on='nil' WHERE uid=:uid");
    if (sql.isEmpty() || !isOpen()) {
        QLOG_ERROR() << "ObjectStoreSqlite::unDeleteObject() failed.";
        return false;
    }
    QSqlQuery query(*mDatabase.connection());
    bool ok = mDatabase.prepareQuery(query, sql);
    if (ok) {
        query.bindValue(QStringLiteral(":uid"), object->uid());
        ok = mDatabase.executeQuery(query, QString(), false);
    }
    if (!ok)
        QLOG_ERROR() << "ObjectStoreSqlite::unDeleteObject() failed.";
    return ok;
}
