// The main window's commands on the GPS track of library movies: import,
// align, delete and export of the track, and the listing of a movie file's
// tracks.

#include "ApplicationWindow.h"

#include "LibraryLists.h"
#include "MainStackedWidget.h"
#include "VApplication.h"
#include "VMessageBox.h"

#include <ExportGpsDialog.h>
#include <GPSEditorDialog.h>
#include <MediaModule.h>
#include <MovieMedia.h>
#include <QsLog.h>
#include <UiStrings.h>
#include <VEventTracker.h>
#include <VGpsTrack.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VMovieList.h>

#include <QMessageBox>
#include <QScopedPointer>

namespace
{
// Name of the automated session task under which onImportGPS takes its movie from the session's
// "movie" parameter rather than from the selection.
const char* const kImportGpsTask = "ImportGpsTrack";

// The movies selected in the current main view, in the view's order.
QList<VMovie*> selectedMovies(MainStackedWidget* stack)
{
    // With no stack the list stays empty, and selected objects that are not VMovie are dropped, so
    // callers may get fewer movies than were selected.
    QList<VObject*> objects;
    if (stack)
        stack->selectedObjects(objects, kObjectType_Movie);
    QList<VMovie*> movies;
    for (VObject* object : qAsConst(objects)) {
        if (auto* movie = qobject_cast<VMovie*>(object))
            movies.append(movie);
    }
    return movies;
}

// A duration in seconds for the listing: 0 for a time scale of 0.
QString realSeconds(qint64 units, qint64 timeScale)
{
    // Fractional seconds with up to six significant digits, e.g. 3003 units at time scale 30000
    // give "0.1001".
    const double seconds = timeScale != 0 ? double(units) / double(timeScale) : 0.0;
    return QString::number(seconds, 'g', 6);
}

QString wholeSeconds(qint64 units, qint64 timeScale)
{
    // Integer division truncates, e.g. 2999 units at time scale 1000 give "2"; unlike realSeconds,
    // no fraction is shown.
    return QString::number(timeScale != 0 ? units / timeScale : 0);
}
} // namespace

// Falls back to the shared application name when there is no app object or its display name is
// empty.
QString ApplicationWindow::displayTitle()
{
    const QString name = app ? app->appDisplayName() : QString();
    return name.isEmpty() ? UiStrings::getUiStrings()->appName : name;
}

// Embedded GPS metadata is loaded only when no track is loaded yet; the answer is true only if at
// least one point is valid for export, so a loaded but empty or invalid track counts as none.
bool ApplicationWindow::hasGPSTrack(VMovie* movie)
{
    if (!movie)
        return false;
    if (!movie->gpsTrack())
        movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    const VGpsTrack* track = movie->gpsTrack();
    return track && track->validDataCount(ForExport) > 0;
}

// The usage counter is bumped only once the editor sub-view was actually obtained; mode is passed
// on as a GPSEditorDialog::DialogMode.
bool ApplicationWindow::openGpsEditor(VMovie* movie, int mode, const QString& counter)
{
    auto* editor = dynamic_cast<GPSEditorDialog*>(showSubView(SubViewGpsEditor, true, movie, nullptr));
    if (!editor)
        return false;
    VEventTracker::instance()->incrementCounter(counter, 1);
    editor->init(movie, displayTitle(), GPSEditorDialog::DialogMode(mode));
    return true;
}

bool ApplicationWindow::onImportGPS()
{
    VMovie* movie = nullptr;
    // In the automated session the movie comes from the library by file path, so the result does
    // not depend on what the window has selected.
    if (app && app->runningAutoSession(QLatin1String(kImportGpsTask))) {
        const QString path = app->autoSessionParameterPath(QStringLiteral("movie"), nullptr);
        VMovieList* movies = LibraryLists::movies();
        // The library's movie of that file, however the session names it.
        movie = movies && !path.isEmpty() ? qobject_cast<VMovie*>(movies->objectByFile(path)) : nullptr;
    } else {
        // value(0) yields null on an empty selection, which the check below turns into a logged
        // failure.
        movie = selectedMovies(myMainStackedWidget).value(0);
    }
    if (!movie) {
        QLOG_ERROR() << "ApplicationWindow::onImportGPS(): no movie selected or specified.";
        return false;
    }
    return openGpsEditor(movie, GPSEditorDialog::ImportMode, QStringLiteral("GpsImportImport"));
}

void ApplicationWindow::onAlignGPS()
{
    const QList<VMovie*> movies = selectedMovies(myMainStackedWidget);
    // Aligning needs exactly one movie; with none or several the command does nothing.
    if (movies.size() != 1)
        return;
    VMovie* movie = movies.first();
    // A movie without a usable track opens in import mode, since there is nothing to align yet.
    const bool noTrack = !hasGPSTrack(movie);
    openGpsEditor(movie, noTrack ? GPSEditorDialog::ImportMode : GPSEditorDialog::AlignMode,
                  QStringLiteral("GpsImportAlign"));
}

void ApplicationWindow::onDeleteGPS()
{
    // Only the first selected movie is handled, even when several are selected.
    VMovie* movie = selectedMovies(myMainStackedWidget).value(0);
    if (!movie)
        return;
    // Loaded before the check so that the question reflects the track stored in the file, not only
    // one already in memory; without valid data and without an unread reason the delete runs
    // unasked.
    movie->loadMetadata(kMetadataType_Gps, kMetadataLocation_Embedded, QString());
    // A track the movie file holds but that is not shown (past the bounds of
    // a GPS track, or damaged) is asked about as a shown one.
    if ((movie->haveValidGpsData(ValidField) || !movie->unreadGpsTrackReason().isEmpty())
        && VMessageBox::showYesNoMessageBox(tr("Are you sure you want to delete the GPS track of this movie? This "
                                               "action cannot be undone."))
               != QMessageBox::Yes)
        return;
    // The box says what happened: the movie and its side-cars agree on it.
    bool changed = false;
    // Success shows the info box; on failure, changed tells whether something was altered anyway,
    // choosing between "kept its track" and "deleted, but an error was reported".
    if (movie->deleteGpsTrack(&changed))
        VMessageBox::showMessageBox(tr("The GPS track was deleted successfully."), VMessageBox::InformationIcon, false,
                                    true);
    else if (!changed)
        VMessageBox::showMessageBox(tr("The GPS track was not deleted: %1 The movie keeps its track.")
                                        .arg(movie->latestError()),
                                    VMessageBox::StopIcon, false, true);
    else
        VMessageBox::showMessageBox(tr("The GPS track was deleted, but an error was reported: %1 Please check the "
                                       "movie.")
                                        .arg(movie->latestError()),
                                    VMessageBox::StopIcon, false, true);
}

void ApplicationWindow::onExportMovieGPS()
{
    const QList<VMovie*> movies = selectedMovies(myMainStackedWidget);
    // Each selected movie gets its own modal dialog or box in turn, so the user sees one per
    // movie.
    for (VMovie* movie : movies) {
        if (hasGPSTrack(movie)) {
            ExportGpsDialog dialog(displayTitle(), movie, this);
            VModalResponder::exec(dialog);
            continue;
        }
        // The movie's name is the user's text: shown as written, never as
        // markup.
        QMessageBox box(QMessageBox::Information, displayTitle(),
                        tr("The movie \"%1\" does not contain any valid GPS data.").arg(movie->name().toHtmlEscaped()),
                        QMessageBox::Ok, this);
        // Rich text with the escaped name, so characters such as "<" in the name appear literally.
        box.setTextFormat(Qt::RichText);
        VModalResponder::exec(box);
    }
}

// Builds HTML with one block for the whole movie and one per track, each duration given both in
// raw units and in seconds.
QString ApplicationWindow::movieTracksText(MovieMedia& media)
{
    const VMediaTime& time = media.mediaTime();
    QString text;
    text += QStringLiteral("Movie Duration: %1 (equals %2 seconds)<br>\n")
                .arg(QString::number(time.duration()), realSeconds(time.duration(), time.timeScale()));
    text += QStringLiteral("Movie Time Scale: %1<br>\n").arg(QString::number(time.timeScale()));
    const QList<MovieTrack> tracks = media.tracks();
    for (int i = 0; i < tracks.size(); ++i) {
        const MovieTrack& track = tracks.at(i);
        QString kind = MovieTrack::trackTypeToString(track.type());
        // An unrecognised track type gives a null name, which is replaced by the name of
        // TrackTypeNotSet.
        if (kind.isNull())
            kind = MovieTrack::trackTypeToString(TrackTypeNotSet);
        text += QStringLiteral("<br><br>\n\n");
        // Tracks are numbered from 1 for the reader while the list index starts at 0.
        text += QStringLiteral("<strong>Track #%1 (%2)</strong><br>\n").arg(i + 1).arg(kind);
        text += QStringLiteral("Duration: %1 (equals %2 seconds)<br>\n")
                    .arg(QString::number(track.duration()), wholeSeconds(track.duration(), track.timeScale()));
        text += QStringLiteral("Sample Duration: %1 (equals %2 seconds)<br>\n")
                    .arg(QString::number(track.sampleDuration()),
                         realSeconds(track.sampleDuration(), track.timeScale()));
        text += QStringLiteral("Time Scale: %1<br>\n").arg(QString::number(track.timeScale()));
    }
    return text;
}

void ApplicationWindow::onListMovieTracks()
{
    VMovie* movie = selectedMovies(myMainStackedWidget).value(0);
    if (!movie)
        return;
    const QString path = movie->path();
    QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media->open(path, false)) {
        QLOG_ERROR() << "ApplicationWindow::onListMovieTracks(): MovieMedia::open() returned false for" << path;
        return;
    }
    const QString text = movieTracksText(*media);
    // A failed close suppresses the listing even though the text was already built.
    if (!media->close()) {
        QLOG_ERROR() << "ApplicationWindow::onListMovieTracks(): MovieMedia::close() returned false for" << path;
        return;
    }
    // The style sheet's dark background carries the box's white text.
    VMessageBox::showMessageBox(text, VMessageBox::InformationIcon, false, true);
}
