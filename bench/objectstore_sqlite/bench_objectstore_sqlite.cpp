// The one-time migration of an older library: opening a database of the
// oldest schema with N movies (and an event for every ten of them), which
// converts the schema, loads every row and writes every side-car.
#include <benchmark/benchmark.h>

#include <ObjectStoreSqliteDatabase.h>
#include <ObjectStoreSqliteModule.h>
#include <QsLog.h>
#include <VModuleManager.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

namespace
{
// Writes one small placeholder file per movie into folder. It then creates, at databasePath,
// tables of the layout below plus a version row. For movie i it adds a movies row, an event_movies
// link to event i/10, and, when i is a multiple of ten, that event's row. 25 movies give three
// events, and event-2 holds movies 20 to 24.
bool buildOldestLibrary(const QString& folder, const QString& databasePath, int movies)
{
    for (int i = 0; i < movies; ++i) {
        QFile file(QDir(folder).filePath(QStringLiteral("Movie %1.mov").arg(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write("not really a movie") <= 0)
            return false;
    }
    // The inner scope destroys the QSqlQuery and QSqlDatabase before removeDatabase runs, so the
    // named connection is no longer in use when it is removed.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fixture"));
        db.setDatabaseName(databasePath);
        ok = db.open();
        QSqlQuery query(db);
        ok = ok && query.exec(QStringLiteral(
                 "CREATE TABLE movies(created_on datetime,updated_on datetime,destroyed_on datetime,imported_on datetime,"
                 "uid varchar (33),uri varchar (2048),name varchar (512),description text,flagged int,"
                 "location varchar (255),latitude float,longitude float,signature varchar (50),tags varchar (255),"
                 "star_time_offset float,stop_time_offset float)"))
             && query.exec(QStringLiteral(
                 "CREATE TABLE events(created_on datetime,updated_on datetime,destroyed_on datetime,uid varchar (33),"
                 "name varchar (512),description text,picture_uid varchar (33),location varchar (255),latitude float,"
                 "longitude float,altitude float,movies_start_on datetime,movies_count int,tags varchar (255))"))
             && query.exec(QStringLiteral("CREATE TABLE event_movies(event_uid varchar (33),movie_uid varchar (33))"))
             && query.exec(QStringLiteral("CREATE TABLE mirrowscape(dbversion int,path varchar(2048))"))
             && query.exec(QStringLiteral("INSERT INTO mirrowscape VALUES(50, '/Volumes/Old')"));
        // All rows go in one transaction, committed at the end.
        ok = ok && db.transaction();
        // Because ok is part of the loop condition, the first failed insert ends the loop and the
        // failure reaches the return value.
        for (int i = 0; ok && i < movies; ++i) {
            const QString uid = QStringLiteral("movie-%1").arg(i);
            ok = query.prepare(QStringLiteral("INSERT INTO movies(created_on, destroyed_on, uid, uri, name, latitude, "
                                              "longitude) VALUES('2011-05-01T10:00:00', 'nil', ?, ?, ?, 47.1, 8.5)"));
            query.addBindValue(uid);
            query.addBindValue(QStringLiteral("/Volumes/Old/Movie %1.mov").arg(i));
            query.addBindValue(QStringLiteral("Movie %1").arg(i));
            ok = ok && query.exec();
            // The event name is worked out for every movie, because every movie needs its link
            // row. The events row itself is inserted only for the first movie of each ten.
            const QString event = QStringLiteral("event-%1").arg(i / 10);
            if (ok && i % 10 == 0) {
                ok = query.prepare(QStringLiteral("INSERT INTO events(created_on, destroyed_on, uid, name) "
                                                  "VALUES('2011-05-01T10:00:00', 'nil', ?, ?)"));
                query.addBindValue(event);
                query.addBindValue(QStringLiteral("Event %1").arg(i / 10));
                ok = ok && query.exec();
            }
            ok = ok && query.prepare(QStringLiteral("INSERT INTO event_movies VALUES(?, ?)"));
            query.addBindValue(event);
            query.addBindValue(uid);
            ok = ok && query.exec();
        }
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-fixture"));
    return ok;
}

// The fixture is built once. The template database lives in its own temporary folder, outside the
// library. Before each timed open, the untimed part restores the library database from the
// template and removes the Mirrowscape-Data folder, so every iteration migrates from the same
// starting point.
void BM_MigrateOldestLibrary(benchmark::State& state)
{
    const int movies = int(state.range(0));
    QTemporaryDir library;
    QTemporaryDir templates;
    const QString original = templates.filePath(QStringLiteral("travlen.db"));
    if (!buildOldestLibrary(library.path(), original, movies)) {
        state.SkipWithError("fixture not built");
        return;
    }
    // This copy inside the library folder is the one the module opens, so it is replaced before
    // every iteration.
    const QString database = QDir(library.path()).filePath(QStringLiteral("travlen.db"));
    VModuleManager manager;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(database);
        QDir(QDir(library.path()).filePath(QStringLiteral("Mirrowscape-Data"))).removeRecursively();
        QFile::copy(original, database);
        state.ResumeTiming();

        // Construction, opening, closing and deletion of the module are all measured.
        auto* module = new ObjectStoreSqliteModule(&manager, nullptr);
        if (!module->openObjectStore(library.path(), false, false))
            state.SkipWithError("migration failed");
        module->close();
        delete module;
    }
    // Throughput is counted in movies migrated.
    state.SetItemsProcessed(state.iterations() * movies);
}
BENCHMARK(BM_MigrateOldestLibrary)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The schema conversion alone: the part of the migration spent in SQLite.
void BM_ConvertOldestSchema(benchmark::State& state)
{
    const int movies = int(state.range(0));
    QTemporaryDir library;
    QTemporaryDir templates;
    const QString original = templates.filePath(QStringLiteral("travlen.db"));
    if (!buildOldestLibrary(library.path(), original, movies)) {
        state.SkipWithError("fixture not built");
        return;
    }
    const QString database = QDir(library.path()).filePath(QStringLiteral("travlen.db"));
    // Only the database file is restored here.
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(database);
        QFile::copy(original, database);
        state.ResumeTiming();

        // The library path is set before the database is opened.
        ObjectStoreSqliteDatabase db;
        db.setLibraryPath(library.path());
        // Any result other than OpenSucceeded counts as a failed conversion.
        if (db.openDatabase(database) != ObjectStoreSqliteDatabase::OpenSucceeded)
            state.SkipWithError("conversion failed");
        db.closeConnection();
    }
    state.SetItemsProcessed(state.iterations() * movies);
}
BENCHMARK(BM_ConvertOldestSchema)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::FatalLevel);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
