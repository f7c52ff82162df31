#include "MovieExporter.h"

#include "MovieInterface.h"
#include "VideoPlayer.h"

#include <MediaModule.h>
#include <MovieMedia.h>
#include <QsLog.h>
#include <VGpsTrack.h>

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <cmath>
#include <memory>

namespace QuickTime
{
void MySaveClipDoneCallbackFunc(void* context, int32_t code)
{
    if (!context)
        return;
    static_cast<MovieExporter*>(context)->clipDone(code);
}

void MySaveClipProgressCallbackFunc(void* context, int32_t percent)
{
    if (!context)
        return;
    static_cast<MovieExporter*>(context)->clipProgress(percent);
}

MovieExporter::MovieExporter() : QObject(nullptr)
{
}

MovieExporter::~MovieExporter()
{
    if (mClipId != 0 && gQTPState == QTP_IsReady && QTP_CloseMovie) {
        QTP_CloseMovie(mClipId);
        qDebug().noquote() << QStringLiteral("Closing QT movie interface #%1").arg(mClipId);
    }
}

int MovieExporter::SaveClipToMovie(const QString& source, const QString& destination, float start, float stop)
{
    if (InitFunctionPtrs() != QTP_IsReady || !QTP_SaveClipToMovie)
        return -1;
    mSourcePath = source;
    mDestinationPath = destination;
    mStart = start;
    mStop = stop;

    const QByteArray sourceBytes = MovieFilePath::quicktimeCompatibleFilePath(source).toUtf8();
    const QByteArray destinationBytes = MovieFilePath::quicktimeCompatibleFilePath(destination).toUtf8();
    mClipId = QTP_SaveClipToMovie(sourceBytes.constData(), destinationBytes.constData(), start, stop, 0);

    // The callbacks, the signals and the GPS copy happen on the event loop's
    // thread; living there lets the receiver delete the exporter with
    // deleteLater() after the export thread has ended.
    QCoreApplication* application = QCoreApplication::instance();
    if (mClipId != 0 && application && !parent() && thread() != application->thread()
        && thread() == QThread::currentThread())
        moveToThread(application->thread());

    // The engine starts the save once both callbacks are registered.
    if (QTP_SetCallBackSaveClipDone)
        QTP_SetCallBackSaveClipDone(mClipId, this, &MySaveClipDoneCallbackFunc);
    if (QTP_SetCallBackSaveClipProgress)
        QTP_SetCallBackSaveClipProgress(mClipId, this, &MySaveClipProgressCallbackFunc);
    return mClipId;
}

void MovieExporter::clipProgress(int progress)
{
    emit saveClipProgress(progress);
}

void MovieExporter::clipDone(int errorCode)
{
    if (errorCode == 1 && !copyClippedMP4GPSTrack())
        errorCode = kClipWithoutGpsTrack;
    // The receiver may delete the exporter; nothing here touches it after.
    emit saveClipDone(errorCode);
}

void MovieExporter::fittingRange(qint64* offsetMs, qint64* lengthMs) const
{
    float writtenStart = 0.0f;
    float writtenEnd = 0.0f;
    qint64 offset;
    qint64 length;
    if (mClipId != 0 && gQTPState == QTP_IsReady && QTP_GetSavedClipRange
        && QTP_GetSavedClipRange(mClipId, &writtenStart, &writtenEnd) == 1 && writtenEnd > writtenStart) {
        offset = qRound64(double(writtenStart) * 1000.0);
        length = qRound64(double(writtenEnd) * 1000.0) - offset;
    } else {
        // The engine writes from the whole second at or before the start, for
        // the whole seconds of (stop - start).
        const float span = mStop - mStart;
        offset = std::isfinite(mStart) ? qint64(std::trunc(double(mStart))) * 1000 : 0;
        length = std::isfinite(span) ? qint64(std::trunc(double(span))) * 1000 : 0;
    }
    if (offsetMs)
        *offsetMs = offset;
    if (lengthMs)
        *lengthMs = length;
}

void MovieExporter::clipMediaTimes(VGpsTrack* track, qint64 lengthMs)
{
    VGpsDataList& fixes = track->dataList();
    if (fixes.isEmpty())
        return;
    const QDateTime start = fixes.first().dateTime();
    for (int k = 0; k < fixes.size(); ++k) {
        VMediaTime time = fixes.at(k).mediaTime();
        if (time.timeScale() <= 0)
            time.setTimeScale(1000);
        const qint64 at = start.msecsTo(fixes.at(k).dateTime());
        const qint64 end = k + 1 < fixes.size() ? start.msecsTo(fixes.at(k + 1).dateTime()) : lengthMs;
        time.setTimeInMilliSeconds(at);
        time.setDurationInMilliSeconds(qMax<qint64>(0, end - at));
        fixes[k].setMediaTime(time);
    }
}

bool MovieExporter::copyClippedMP4GPSTrack()
{
    // Every source the box layer reads is looked at, whatever its container:
    // a QuickTime movie carries its GPS text track as an MP4 file does. A
    // source it lists only through libavformat (AVI, MPEG) has no text track.
    VGpsTrack track;
    {
        std::unique_ptr<MovieMedia> source(MediaModule::instantiateMovieMedia(mSourcePath));
        if (!source->open(mSourcePath, false)) {
            QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): Failed to open source file.";
            return false;
        }
        if (!source->containsTextTrack(TextTrackTypeNmea)) {
            source->close();
            return true;
        }
        if (!source->loadGpsTrack(&track)) {
            QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): MovieMedia::loadGpsTrack() returned false.";
            source->close();
            return false;
        }
        // The source is let go before the destination is opened.
        if (!source->close()) {
            QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): closing the source file failed.";
        }
    }

    // A movie recorded without a fix (indoors) has a GPS text track of void
    // samples only: its clip has no fix to carry either, and is whole.
    if (track.isEmpty()) {
        QLOG_INFO() << "MovieExporter::copyClippedMP4GPSTrack(): the source's GPS track holds no fix; the clip has "
                       "no GPS track.";
        return true;
    }

    qint64 offset = 0;
    qint64 length = 0;
    fittingRange(&offset, &length);
    // A clip of one second may hold a single fix of a track of one a second.
    if (!track.fitToClip(length, offset)) {
        QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): track fitToMovie() failed.";
        return false;
    }

    // The clip's samples carry the clip's own media times: the fitting keeps
    // the source's, but each sample is written where its fix's date-time
    // lies after the clip's first fix, which sits at the clip's start.
    clipMediaTimes(&track, length);

    std::unique_ptr<MovieMedia> destination(MediaModule::instantiateMovieMedia(mDestinationPath));
    // As a camera writes its samples, and as the source's were.
    destination->setGpsSamplesRmcFirst(true);
    if (!destination->open(mDestinationPath, true)) {
        QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): Failed to open destination file.";
        return false;
    }
    // On failure the destination object is dropped unclosed, which leaves the
    // clip as the engine wrote it.
    if (destination->containsTextTrack(TextTrackTypeNmea) && !destination->deleteTextTrack(TextTrackTypeNmea, -1))
        return false;
    if (!destination->saveGpsTrack(&track)) {
        QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): MovieMedia::saveGpsTrack() returned false.";
        return false;
    }
    // Closing writes the track: a clip whose close failed (a full disk) is
    // left as the engine wrote it, without the track.
    if (!destination->close()) {
        QLOG_ERROR() << "MovieExporter::copyClippedMP4GPSTrack(): closing the destination file failed; the clip "
                        "has no GPS track.";
        return false;
    }
    return true;
}
} // namespace QuickTime
