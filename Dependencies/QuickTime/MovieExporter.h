#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class VGpsTrack;

namespace QuickTime
{
// Writes the clip segment of one movie into a new movie file through the
// engine library, forwarding the engine's progress and completion as signals.
// When the clip was written, the part of the source's GPS text track that
// belongs to the clip (MP4 and QuickTime sources alike) is copied into it
// before saveClipDone goes out.
//
// One exporter serves one clip: construct (without a parent), connect the
// signals, SaveClipToMovie, then any number of saveClipProgress and exactly
// one saveClipDone when a handle was returned. The save, the callbacks, the
// signals and the GPS copy run on the thread of the application's event
// loop, and the exporter moves there when the save starts; a receiver on an
// export thread connects directly. Delete the exporter with deleteLater()
// from the saveClipDone slot; the destructor releases the engine handle.
class MovieExporter : public QObject
{
    Q_OBJECT

public:
    // saveClipDone's code for a clip written whole whose GPS track could not
    // be copied into it.
    static constexpr int kClipWithoutGpsTrack = 2;

    MovieExporter();
    ~MovieExporter() override;

    // Starts the save of [start, stop) seconds of source into destination and
    // returns at once with the engine handle; -1, with no signal to follow,
    // when the engine library cannot be bound.
    int SaveClipToMovie(const QString& source, const QString& destination, float start, float stop);

    // Copies the GPS text track of the source (MP4 or QuickTime) into the
    // written clip, fitted to the stretch of the source that the engine
    // wrote. True when the source has no GPS track, or one without a fix (a
    // movie recorded indoors), or the copy succeeded; false when the clip
    // lacks a track its source has (the destination's format cannot hold
    // one, or reading or writing failed).
    bool copyClippedMP4GPSTrack();

    // The callbacks' work: progress emits, done copies the GPS track on 1 and
    // then emits (kClipWithoutGpsTrack when the copy failed). Nothing touches
    // the exporter after saveClipDone.
    void clipProgress(int progress);
    void clipDone(int errorCode);

    int clipId() const { return mClipId; }

    // The clip range in milliseconds that the GPS track is fitted to: the
    // range the engine reports for the written clip, else the whole seconds
    // that the engine writes for [start, stop).
    void fittingRange(qint64* offsetMs, qint64* lengthMs) const;

signals:
    // Whole percent of the write, 0 to 100.
    void saveClipProgress(int progress);
    // 1 the clip file was written, kClipWithoutGpsTrack it was written but
    // the GPS track of its source is not in it, -1 the save was cancelled,
    // -128 it failed.
    void saveClipDone(int errorCode);

private:
    // Gives each fix of a track fitted to a clip of lengthMs the media time
    // of its sample in the clip: from its date-time's distance to the first
    // fix's, lasting to the next fix (the last one to the clip's end).
    static void clipMediaTimes(VGpsTrack* track, qint64 lengthMs);

    int mClipId = 0;
    QString mSourcePath;
    QString mDestinationPath;
    float mStart = 0.0f;
    float mStop = 0.0f;
};

// The callbacks given to the engine; the context is the exporter. A null
// context makes them do nothing.
void MySaveClipDoneCallbackFunc(void* context, int32_t code);
void MySaveClipProgressCallbackFunc(void* context, int32_t percent);
} // namespace QuickTime
