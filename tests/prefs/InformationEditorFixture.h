#pragma once

// The application with its library store over a temporary library folder,
// fixture movies (with and without a GPS track) in it, the map services on
// the loopback server, and the boxes answered and recorded.

#include "../app/AppTestMain.h"
#include "../autosession/GpsMovieFixture.h"
#include "../autosession/LibraryTaskFixture.h"

#include <MapTestSupport.h>
#include <MediaFixtures.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VObjectMetadataXmp.h>
#include <VObjectStoreModule.h>

#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace EditorTest
{
// Answers every box with OK and keeps what was asked.
struct BoxRecorder
{
    BoxRecorder()
    {
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            kinds.append(request.kind);
            texts.append(request.text);
            return int(QMessageBox::Ok);
        });
    }
    ~BoxRecorder() { VModalResponder::clearResponder(); }
    QStringList kinds;
    QStringList texts;
};

// Every side-car write fails while it lives.
struct FailingSideCars
{
    FailingSideCars() { VObjectMetadataXmp::setFailWritesForTesting(true); }
    ~FailingSideCars() { VObjectMetadataXmp::setFailWritesForTesting(false); }
};

// The map services' settings with the look-up wait bound given (seconds).
inline void setLookupWait(MapTest::Services& services, int seconds)
{
    const QString path = services.dir.filePath(QStringLiteral("travlenSettings.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MapLookupWaitTimeout"), seconds);
        settings.sync();
    }
    VAppSettings::resetForTesting();
    VAppSettings::initApplicationSettings(QString(), path, nullptr);
}

// OK on an editor, and the editor's deletion that follows.
template <class Editor>
bool clickOk(QPointer<Editor> editor)
{
    QTest::mouseClick(editor->form.mInfoDoneButton, Qt::LeftButton);
    return QTest::qWaitFor([&] { return editor.isNull(); }, 5000);
}

// The program's library over a temporary folder; movies are added as copies
// of the two fixture files.
class Library
{
public:
    bool make(QWidget* window)
    {
        if (!fixtures.isValid() || !folder.isValid() || !MediaFixtures::ffmpegAvailable())
            return false;
        if (!SessionTest::initializeLibraryApplication(window))
            return false;
        if (!SessionTest::makeSoundGpsMovie(fixtures.filePath(QStringLiteral("gps.mov")), 47.0)
            || !MediaFixtures::makeVideo(fixtures.filePath(QStringLiteral("plain.mp4")), 10))
            return false;
        return reopen();
    }

    // Closes and opens the library again: its objects are read anew from
    // their side-cars.
    bool reopen() { return SessionTest::openOnlyLibrary(folder.path()); }

    // A new library movie over a copy of the GPS fixture or the plain one.
    VMovie* addMovie(const QString& name, bool withTrack)
    {
        const QString source = fixtures.filePath(withTrack ? QStringLiteral("gps.mov") : QStringLiteral("plain.mp4"));
        const QString path = folder.filePath(name + (withTrack ? QStringLiteral(".mov") : QStringLiteral(".mp4")));
        VMovie* movie = SessionTest::addLibraryMovie(source, path, name, QString());
        // A movie added this way has no identity yet; the library's scan
        // would give it one.
        if (movie && movie->uid().isEmpty()) {
            movie->setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
            movie->save();
        }
        return movie;
    }

    // The library's movie whose file is named so, after a reopen.
    static VMovie* movieNamed(const QString& fileName)
    {
        return qobject_cast<VMovie*>(app->objectStoreModule()->movies()->objectByFileName(fileName));
    }

    // A new library event of the movies.
    static VEvent* addEvent(const QList<VObject*>& movies)
    {
        return app->objectStoreModule()->events()->createEventFromMovies(movies, kEventOrigin_User);
    }

    QTemporaryDir fixtures;
    QTemporaryDir folder;
};
} // namespace EditorTest
