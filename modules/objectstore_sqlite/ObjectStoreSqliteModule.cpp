#include "ObjectStoreSqliteModule.h"

#include <QsLog.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

ObjectStoreSqliteModule::ObjectStoreSqliteModule(VModuleManager* manager, QWidget* parent)
    : VObjectStoreModule(manager, parent)
{
}

bool ObjectStoreSqliteModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    Q_UNUSED(loadMetadata);
    const QString location = QDir::cleanPath(path);
    if (!prepareFolder(location, create))
        return false;
    const QString dbPath = QDir(location).absoluteFilePath(QStringLiteral("travlen.db"));
    const QString connection = QStringLiteral("migration-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbPath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok) {
        QLOG_ERROR() << "Older library database could not be read:" << dbPath;
        setLatestError(1);
        return false;
    }
    if (!mOpenPaths.contains(location))
        mOpenPaths.append(location);
    emit objectStoreOpened(location);
    return true;
}

void ObjectStoreSqliteModule::close()
{
    mOpenPaths.clear();
}
