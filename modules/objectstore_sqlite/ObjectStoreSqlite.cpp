#include "ObjectStoreSqlite.h"

#include "ObjectStoreSqliteModule.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

namespace
{
const char kDataFolderName[] = "Mirrowscape-Data";
const char kOldThumbnailFolderName[] = "ThumbnailImages";
const char kThumbnailFolderName[] = "Thumbnails";

// The database's file name from the settings. Only its name part counts, so
// that the file always lies in the library folder.
QString databaseFileName()
{
    const QString name =
        QFileInfo(VAppSettings::applicationValue(QStringLiteral("MovieDatabaseFileName"), QStringLiteral("travlen.db"))
                      .toString())
            .fileName();
    return name.isEmpty() || name == QLatin1String("..") ? QStringLiteral("travlen.db") : name;
}
} // namespace

ObjectStoreSqlite::ObjectStoreSqlite(ObjectStoreSqliteModule* module) : QObject(module), mModule(module) {}

ObjectStoreSqlite::~ObjectStoreSqlite()
{
    if (isOpen())
        close();
}

void ObjectStoreSqlite::setPath(const QString& path)
{
    mPath = QDir::fromNativeSeparators(path);
    mDatabase.setLibraryPath(mPath);
}

bool ObjectStoreSqlite::isOpen() const
{
    return mDatabase.isOpen();
}

QString ObjectStoreSqlite::metadataDirPath() const
{
    return QDir(QFileInfo(mPath).absoluteFilePath()).filePath(QLatin1String(kDataFolderName));
}

QString ObjectStoreSqlite::metadataDatabasePath() const
{
    return QDir(QFileInfo(mPath).absoluteFilePath()).filePath(databaseFileName());
}

void ObjectStoreSqlite::copyOldThumbnails() const
{
    const QDir library(mPath);
    if (library.exists(QLatin1String(kDataFolderName)) || !library.exists(QLatin1String(kOldThumbnailFolderName)))
        return;
    const QString dataDir = library.absoluteFilePath(QLatin1String(kDataFolderName));
    if (!QDir().mkdir(dataDir)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error creating directory %1").arg(dataDir));
        return;
    }
    const QString thumbnails = QDir(dataDir).absoluteFilePath(QLatin1String(kThumbnailFolderName));
    if (!QDir().mkdir(thumbnails)) {
        QLOG_ERROR() << qPrintable(QStringLiteral("Error creating directory %1").arg(thumbnails));
        return;
    }
    VFileUtils::copyDir(library.absoluteFilePath(QLatin1String(kOldThumbnailFolderName)), thumbnails,
                        {QStringLiteral("*.jpg"), QStringLiteral("*.JPG"), QStringLiteral("*.THM")}, true, false);
}

bool ObjectStoreSqlite::open(const QString& path, bool create, int attempt)
{
    QLOG_TRACE() << "ObjectStoreSqlite::open() called.";
    setPath(path);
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

    switch (mDatabase.openDatabase(filePath)) {
    case ObjectStoreSqliteDatabase::OpenSucceeded:
        QLOG_TRACE() << "ObjectStoreSqlite::open(): migrateDatabase() succeeded.";
        return true;
    case ObjectStoreSqliteDatabase::OpenNewerVersion:
        setLatestError(tr("You are running an outdated version of Mirrowscape. Please upgrade."));
        return false;
    case ObjectStoreSqliteDatabase::OpenDefective:
        break;
    }
    if (attempt >= 1) {
        QLOG_ERROR() << "ObjectStoreSqlite::open() called for a second time. Giving up.";
        return false;
    }
    return setDefectiveDatabaseAside(path, create, attempt);
}

bool ObjectStoreSqlite::setDefectiveDatabaseAside(const QString& path, bool create, int attempt)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    tr("There was an error opening the movie database. Please re-import your movies again."),
                    QMessageBox::Ok, mModule ? mModule->parentWidget() : nullptr);
    VModalResponder::exec(box);

    // The file is closed before it moves, so nothing writes to it afterwards.
    mDatabase.closeConnection();
    const QString database = metadataDatabasePath();
    const QString target = VFileUtils::freeFilePath(mPath, QStringLiteral("travlen-DEFECT"), QStringLiteral("db"));
    // The free name is reserved by an empty file, which the rename replaces.
    if (target.isEmpty() || std::rename(QFile::encodeName(database).constData(), QFile::encodeName(target).constData()) != 0) {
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

bool ObjectStoreSqlite::close()
{
    QLOG_TRACE() << "ObjectStoreSqlite::close(): called.";
    mDatabase.closeConnection();
    QLOG_TRACE() << "ObjectStoreSqlite::close(): VObjectStore::close() succeeded.";
    return true;
}

bool ObjectStoreSqlite::dataCleanup()
{
    QLOG_TRACE() << "ObjectStoreSqlite::dataCleanup() called";
    return true;
}
