#pragma once

// The application object with its library store over temporary library
// folders, and a main window that records what the tasks ask of it.

#include "../ui/RecordingWindow.h"
#include "TaskTestSupport.h"

#include <VAppSettings.h>
#include <VApplication.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectStoreModule.h>

#include <QFile>
#include <QtTest>

namespace SessionTest
{
// Records the import, GPS import and share requests of the tasks.
class SessionWindow : public RecordingWindow
{
public:
    using RecordingWindow::RecordingWindow;
    ~SessionWindow() override { qDeleteAll(shared); }

    // Queues nothing: the import handed back ends when the test says so
    // (importEnded).
    QObject* importMovies(QStringList paths, bool fromCamera) override
    {
        log()->append(QStringLiteral("importMovies %1 %2").arg(paths.join(QLatin1Char('|'))).arg(int(fromCamera)));
        lastImport = new QObject(this);
        return lastImport;
    }
    // The real window reads the running task's "movie" through the
    // application; its editor, opened during a session, imports the session's
    // track and closes at once, finishing the running task as it closes.
    bool onImportGPS() override
    {
        bool found = false;
        const QString movie = app ? app->autoSessionParameterPath(QStringLiteral("movie"), &found) : QString();
        log()->append(QStringLiteral("onImportGPS %1 %2").arg(movie).arg(int(found)));
        if (!gpsEditorOpens)
            return false;
        if (app)
            app->finishCurrentAutoSessionTask(QStringLiteral("ImportGpsTrack"));
        return true;
    }
    // Whether onImportGPS finds the movie and opens its editor.
    bool gpsEditorOpens = true;
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation, const QMap<QString, QVariant>* options,
                       const QString& service) override
    {
        for (VObject* object : objects) {
            auto* movie = qobject_cast<VMovie*>(object);
            if (!movie)
                continue;
            shared.append(movie);
            log()->append(QStringLiteral("handleObjects %1 options=%2 service=\"%3\" path=%4 name=\"%5\" clip=%6 "
                                         "tags=\"%7\" location=\"%8\" story=\"%9\"")
                              .arg(int(operation))
                              .arg(options ? 1 : 0)
                              .arg(service, movie->path(), movie->name())
                              .arg(int(movie->uploadSegmentOnly()))
                              .arg(movie->tags(), movie->location(), movie->description()));
        }
        return true;
    }

    // The movies handed over for sharing; the window deletes them.
    QList<VObject*> shared;
    // The import the last importMovies queued.
    QObject* lastImport = nullptr;
    // An import or export of the queue is at work.
    bool importing = false;
    bool isImporting() const override { return importing; }
};

// Application values from the given "key=value" lines for the life of the
// scope (none: the built-in defaults).
struct ApplicationSettingsScope
{
    explicit ApplicationSettingsScope(const QByteArray& lines = QByteArray())
    {
        const QString path = dir.filePath(QStringLiteral("app.ini"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("[General]\n" + lines + "\n");
        file.close();
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), path, nullptr);
    }
    ~ApplicationSettingsScope() { VAppSettings::resetForTesting(); }
    QTemporaryDir dir;
};

// The application's modules: the library store only, the window as main window.
inline bool initializeLibraryApplication(QWidget* window)
{
    static const char* const kTypes[] = {VObjectStoreModule::kModuleType};
    return app && app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), window, QString(), kTypes, 1)
        && app->objectStoreModule();
}

// Closes every open library, then opens the folder as the one library and
// waits until its movies are listed.
inline bool openOnlyLibrary(const QString& folder)
{
    VObjectStoreModule* store = app->objectStoreModule();
    for (VObjectStore* open : store->objectStores())
        store->closeObjectStore(open);
    if (!app->openObjectStore(folder))
        return false;
    return QTest::qWaitFor([store] { return !store->movies()->isLoadingMetadata(); }, 30000);
}

// A copy of the movie file in the open library, listed under the name and
// description given (its side-car saved).
inline VMovie* addLibraryMovie(const QString& fixture, const QString& path, const QString& name,
                               const QString& description)
{
    if (!QFile::copy(fixture, path))
        return nullptr;
    auto* movie = new VMovie;
    if (!movie->load(path)) {
        delete movie;
        return nullptr;
    }
    movie->setName(name);
    movie->setDescription(description);
    if (!app->objectStoreModule()->addObject(movie, false))
        return nullptr;
    return movie;
}
} // namespace SessionTest
