/*
 * Implements a C-style movie editing interface over records that carry a heap Compose::Movie, a
 * path, a start and end in seconds, and a payload. A movie is opened as one segment spanning its
 * whole file, or created empty, then edited in memory: ranges are cut, copied and inserted as
 * segments, pictures go onto picture tracks and hidden text becomes text samples. Nothing is
 * written until iCloseMovie renders the movie, adds its text tracks and replaces the file; only
 * then is the movie freed, while iDisposeMovie frees it unwritten. Error codes are returned, and
 * some paths also pass them to the callback through fail().
 */
#include "QCompose.h"

#include "ComposeMovie.h"
#include "ComposeRenderer.h"
#include "ComposeSave.h"
#include "ComposeSource.h"

#include <MovieEditor.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>

using Compose::Movie;
using Compose::toUnits;

namespace
{
Movie* movieOf(const QComposeRecord* record)
{
    // A null record gives a null movie, so callers need only test the result.
    return record ? static_cast<Movie*>(record->movie) : nullptr;
}

QString pathOf(const QComposeRecord* record)
{
    // A null record or null path gives an empty string, which callers treat as no path.
    return record && record->path ? QString::fromWCharArray(record->path) : QString();
}

// Hands the code to the callback when one is given and returns it unchanged, so callers can write
// return fail(...).
int fail(QComposeErrorCallback callback, int error)
{
    if (callback)
        callback(error);
    return error;
}

// A segment for the whole of a movie file.
bool wholeFile(const QString& path, Movie* movie)
{
    Compose::SourceInfo info;
    // A file that cannot be probed or reports no positive duration is refused.
    if (!Compose::probeSource(path, &info) || info.duration <= 0)
        return false;
    // The movie takes the source's time scale, so one segment of info.duration units covers the
    // whole file.
    movie->timeScale = info.timeScale;
    Compose::Segment segment;
    segment.source = QFileInfo(path).absoluteFilePath();
    segment.length = info.duration;
    segment.size = info.size;
    // Replaces any segments the movie already had.
    movie->segments = {segment};
    return true;
}

// Inserts a movie's segments into a target at the target record's start.
int insertInto(QComposeRecord* target, const QVector<Compose::Segment>& segments, qint64 sourceTimeScale,
               QComposeErrorCallback callback)
{
    Movie* movie = movieOf(target);
    if (!movie)
        return fail(callback, kQComposeInvalidMovie);
    // The scale is set from the source before the target's start is converted, so the insertion
    // point is in the same units as the segments.
    movie->setTimeScale(sourceTimeScale);
    movie->insertSegments(toUnits(target->start, movie->timeScale), segments);
    return 0;
}
} // namespace

int iInitializeQCompose()
{
    // No global state is kept; this always succeeds.
    return 0;
}

int iTerminateQCompose()
{
    return 0;
}

int iOpenMovieForEdit(QComposeRecord* record, QComposeErrorCallback callback)
{
    const QString path = pathOf(record);
    // A missing path or a path that is not a regular file returns 1 without calling the callback.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return 1;
    auto movie = std::make_unique<Movie>();
    movie->path = path;
    if (!wholeFile(path, movie.get()))
        return fail(callback, kQComposeNoMovieFound);
    // The record owns the movie only on success; on failure the unique_ptr frees it.
    record->movie = movie.release();
    return 0;
}

int iCreateEmptyMovie(QComposeRecord* record)
{
    const QString path = pathOf(record);
    if (path.isEmpty())
        return kQComposeParamError;
    // The movie's file exists from now on; an existing one is left alone.
    QFile file(path);
    if (file.exists())
        return 1;
    // NewOnly fails if the file appeared after the exists() check, so exists() is checked again to
    // tell that case (1) from an I/O error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.exists() ? 1 : kQComposeIoError;
    file.close();
    auto movie = std::make_unique<Movie>();
    movie->path = path;
    // The new movie has no segments, so calls that need segments refuse it until something is
    // inserted.
    record->movie = movie.release();
    return 0;
}

int iCloseMovie(QComposeRecord* record, QComposeErrorCallback callback)
{
    Movie* movie = movieOf(record);
    const QString path = pathOf(record);
    if (!movie || path.isEmpty())
        return fail(callback, kQComposeInvalidMovie);
    // The new movie is written beside the file and replaces it in one step:
    // on any failure the old file stays as it was and the movie stays in the
    // record.
    Compose::AtomicMovieFile file(path);
    if (!file.create())
        return fail(callback, kQComposeIoError);
    Compose::Renderer renderer;
    // Render progress goes to pcallbackprogfunct, which ignores it.
    renderer.setProgress([](int percent) { pcallbackprogfunct(percent); });
    int rc = renderer.render(*movie, file.temporaryPath());
    // A fault injected at the render step makes a successful render count as an I/O error.
    if (rc == 0 && Compose::saveFaultInjected(Compose::SaveStep::Render))
        rc = kQComposeIoError;
    // Text tracks are added to the rendered temporary file, one track per sample, before it
    // replaces the real file.
    if (rc == 0 && !movie->texts.isEmpty()) {
        MovieBoxes::MovieEditor editor;
        if (!editor.open(file.temporaryPath()))
            rc = kQComposeIoError;
        for (const Compose::TextSample& sample : movie->texts) {
            if (rc != 0)
                break;
            MovieBoxes::TextTrackSpec spec;
            spec.timeScale = quint32(movie->timeScale);
            spec.width = sample.box.width();
            spec.height = 20;
            spec.offsetY = 20;
            spec.boxBottom = qint16(sample.box.height());
            spec.boxRight = qint16(sample.box.width());
            spec.displayFlags = 4;
            const quint32 trackId = editor.addTextTrack(spec);
            // A sample is a 16-bit big-endian byte count followed by the text: "hello" becomes 00
            // 05 then the five bytes.
            QByteArray data(2, '\0');
            data[0] = char(sample.text.size() >> 8);
            data[1] = char(sample.text.size() & 0xff);
            data += sample.text;
            // A sample that starts after 0 is preceded by an empty sample lasting sample.start
            // units; each text sample lasts at least 1 unit.
            if (trackId == 0 || (sample.start > 0 && !editor.appendSample(trackId, QByteArray(2, '\0'), quint32(sample.start)))
                || !editor.appendSample(trackId, data, quint32(std::max<qint64>(1, sample.duration))))
                rc = kQComposeIoError;
        }
        if (rc == 0 && !editor.commit())
            rc = kQComposeIoError;
    }
    if (rc == 0 && !file.sync())
        rc = kQComposeIoError;
    // A failed replace returns 1 rather than an I/O error.
    if (rc == 0 && !file.commit())
        rc = 1;
    if (rc != 0)
        return fail(callback, rc);
    // The movie is freed only after the file was replaced.
    delete movie;
    record->movie = nullptr;
    return 0;
}

void iDisposeMovie(QComposeRecord* record)
{
    if (!record)
        return;
    // Frees the movie whether or not it was written; the track pointer is cleared because it
    // points into that movie.
    delete movieOf(record);
    record->movie = nullptr;
    record->track = nullptr;
}

// Without a movie this returns 2 and does not call the callback.
int iRemoveSelectionInMovie(QComposeRecord* record, QComposeErrorCallback callback)
{
    Movie* movie = movieOf(record);
    if (!movie)
        return 2;
    // A negative start or an end before the start is refused; a zero length is accepted.
    const qint64 start = toUnits(record->start, movie->timeScale);
    const qint64 length = toUnits(record->end - record->start, movie->timeScale);
    if (start < 0 || length < 0)
        return fail(callback, kQComposeParamError);
    movie->removeRange(start, length);
    return 0;
}

int iExtractSourceSelectionIntoTargetMovie(QComposeRecord* source, QComposeRecord* target,
                                           QComposeErrorCallback callback)
{
    Movie* from = movieOf(source);
    if (!from || !movieOf(target))
        return kQComposeInvalidMovie;
    const qint64 start = toUnits(source->start, from->timeScale);
    const qint64 length = toUnits(source->end - source->start, from->timeScale);
    // The cut must have a positive length and start inside the movie; these refusals do not call
    // the callback.
    if (start < 0 || length <= 0 || start >= from->duration())
        return kQComposeParamError;
    // The segments are copied before the range is removed, then inserted into the target.
    const QVector<Compose::Segment> cut = from->copyRange(start, length);
    from->removeRange(start, length);
    return insertInto(target, cut, from->timeScale, callback);
}

int iCopySourceSelectionIntoTargetMovie(QComposeRecord* source, QComposeRecord* target,
                                        QComposeErrorCallback callback)
{
    Movie* from = movieOf(source);
    // A nonzero reserved field on either record is refused with 1.
    if (!from || !movieOf(target) || source->reserved != 0 || target->reserved != 0)
        return 1;
    // This copy works in whole seconds.
    const qint64 start = qint64(std::trunc(source->start)) * from->timeScale;
    const qint64 length = qint64(std::trunc(source->end - source->start)) * from->timeScale;
    if (start < 0 || length <= 0)
        return fail(callback, kQComposeParamError);
    return insertInto(target, from->copyRange(start, length), from->timeScale, callback);
}

int iCopySourceSelectionIntoTargetMovieWithRule(QComposeRecord* source, QComposeRecord* target, int rule,
                                                QComposeErrorCallback callback)
{
    Movie* from = movieOf(source);
    if (!from || !movieOf(target))
        return kQComposeInvalidMovie;
    const qint64 start = qint64(std::trunc(source->start)) * from->timeScale;
    // An end of -1.0 copies to the end of the source: duration 6000, start 1.9 s at scale 600
    // gives 6000 - 600 = 5400.
    const qint64 length = source->end == -1.0 ? from->duration() - start
                                              : qint64(std::trunc(source->end - source->start)) * from->timeScale;
    if (start < 0 || length <= 0)
        return kQComposeParamError;
    QVector<Compose::Segment> copy = from->copyRange(start, length);
    // Rules 1 to 3 turn the copy's picture by 90 degrees, -90 degrees or 180
    // degrees; other rules leave it.
    const int degrees = rule == 1 ? 90 : rule == 2 ? -90 : rule == 3 ? 180 : 0;
    for (Compose::Segment& segment : copy) {
        // Rule 0 and unknown rules keep each segment's own rotation.
        if (degrees != 0)
            segment.rotation = degrees;
    }
    return insertInto(target, copy, from->timeScale, callback);
}

int iPastePictureIntoMovie(QComposeRecord* record, QComposeErrorCallback callback)
{
    Movie* movie = movieOf(record);
    // For this call the payload is a QImage.
    const QImage* picture = record ? static_cast<const QImage*>(record->payload) : nullptr;
    if (!movie || record->reserved != 0 || !picture || picture->isNull())
        return 2;
    Compose::PictureTrack* track = nullptr;
    // A track already named in the record is appended to; a track the movie does not hold is
    // refused.
    if (record->track) {
        track = movie->findTrack(record->track);
        if (!track)
            return kQComposeParamError;
    }
    // The part of the picture inside the movie box; nothing inside refuses
    // the paste.
    const QComposePlacement placement = record->placement ? *record->placement : QComposePlacement{0, 0, -1, -1};
    const QSize box = movie->naturalSize();
    const int x = int(std::trunc(placement.x));
    const int y = int(std::trunc(placement.y));
    // Sizes are capped at 0x7fff, then clipped at the right and bottom: box 640 wide, x 600,
    // picture 100 wide gives width 40.
    int width = std::min(picture->width(), 0x7fff);
    int height = std::min(picture->height(), 0x7fff);
    if (x + width > box.width())
        width = box.width() - x;
    if (y + height > box.height())
        height = box.height() - y;
    if (width <= 0 || height <= 0 || x + width <= 0 || y + height <= 0)
        return 2;
    const double seconds = record->end - record->start;
    // The duration is counted at 600 units per second, whatever the movie's scale: 2.5 s gives
    // 1500.
    const qint64 duration = static_cast<qint64>(std::trunc(float(seconds) * 600.0f));
    if (duration <= 0)
        return fail(callback, kQComposeParamError);
    const bool newTrack = !track;
    if (newTrack) {
        auto made = std::make_unique<Compose::PictureTrack>();
        made->origin = QPoint(x, y);
        made->size = QSize(width, height);
        // Only the low 16 bits of opacity are used, clamped to 0..255.
        made->opacity = std::clamp(record->opacity & 0xffff, 0, 255);
        track = made.get();
        movie->pictureTracks.push_back(std::move(made));
        // The record keeps the new track so the next paste with this record appends to it.
        record->track = track;
    }
    Compose::Picture added;
    // Each picture is cut to the clipped size and to the track's size, so none is larger than the
    // track.
    added.image = picture->copy(0, 0, std::min(width, track->size.width()), std::min(height, track->size.height()))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (added.image.isNull())
        return fail(callback, kQComposeMemoryError);
    // Pictures are laid end to end in the track's media time.
    added.mediaStart = track->mediaDuration;
    added.duration = duration;
    track->media.append(added);
    track->mediaDuration += duration;
    // Only a new track takes its start from the record; later pastes extend it.
    if (newTrack)
        track->trackStart = toUnits(record->start, movie->timeScale);
    if (record->insertFlag)
        track->inserted = true;
    return 0;
}

int iPasteHiddenTextIntoMovie(QComposeRecord* record, QComposeErrorCallback callback)
{
    Movie* movie = movieOf(record);
    // A movie without segments, such as a freshly created one, refuses text.
    if (!movie || movie->segments.isEmpty())
        return fail(callback, kQComposeInvalidMovie);
    const char* text = record ? static_cast<const char*>(record->payload) : nullptr;
    Compose::TextSample sample;
    // A null payload gives empty text; text is kept to 255 bytes.
    sample.text = QByteArray(text ? text : "").left(255);
    sample.box = movie->naturalSize();
    sample.start = toUnits(record->start, movie->timeScale);
    // The start keeps fractions of a second, but the length is truncated to whole seconds.
    sample.duration = qint64(std::trunc(record->end - record->start)) * movie->timeScale;
    if (sample.start < 0 || sample.duration <= 0)
        return fail(callback, kQComposeParamError);
    movie->texts.append(sample);
    return 0;
}

int iGetFrameFromMovieAt(QComposeRecord* record, QComposeErrorCallback callback)
{
    Movie* movie = movieOf(record);
    if (!movie)
        return fail(callback, kQComposeInvalidMovie);
    // The requested time is truncated to whole seconds.
    const qint64 time = qint64(std::trunc(record->start)) * movie->timeScale;
    const Compose::Segment* segment = movie->segmentAt(time);
    if (!segment)
        return fail(callback, kQComposeParamError);
    Compose::SourceReader reader;
    if (!reader.open(segment->source))
        return fail(callback, kQComposeNoMovieFound);
    const QImage picture =
        reader.pictureAt(double(segment->sourceStart + time - segment->position) / double(movie->timeScale));
    if (picture.isNull())
        return fail(callback, kQComposeNoMovieFound);
    // The caller owns the new QImage left in the payload.
    record->payload = new QImage(picture);
    return 0;
}

// Reports no bounds and always returns 0.
int iGetMovieBounds()
{
    return 0;
}

// Progress sink for rendering; the percentage is ignored.
int pcallbackprogfunct(int)
{
    return 0;
}

QImage* getCGImageRefFromFile(const wchar_t* path)
{
    if (!path)
        return nullptr;
    QImageReader reader(QString::fromWCharArray(path), "png");
    // The file is always decoded as PNG, whatever its content; on a null path or failed read the
    // result is null, otherwise the caller owns a new ARGB32 copy.
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    return new QImage(image.convertToFormat(QImage::Format_ARGB32));
}
