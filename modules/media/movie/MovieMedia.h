#pragma once

#include "MovieTrack.h"

#include <MovieBoxTypes.h>
#include <VMediaTime.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVector>

class VGpsData;
class VGpsTrack;

// The GPS text tracks of a movie file as it stores them: every one, in file
// order, each whole (its headers, sample description, sample tables and
// sample bytes). What a change of the track puts back when it cannot be
// kept, so that the file's tracks are as they were.
struct StoredGpsTracks
{
    QVector<MovieBoxes::StoredTrack> tracks;
    bool isEmpty() const { return tracks.isEmpty(); }
};

// Access to one movie file for what the movie engine does not offer: its
// length and time scale, its track list, and the GPS text track inside it.
// Short-lived: made by MediaModule::instantiateMovieMedia, opened on one file,
// used for a few operations, closed and deleted by its caller. One object is
// used by one thread at a time; each object has its own file handle.
class MovieMedia : public QObject
{
    Q_OBJECT

public:
    explicit MovieMedia(QObject* parent = nullptr);

    virtual bool open(const QString& path, bool writable) = 0;
    virtual bool isOpen() const = 0;
    // Writes pending changes and releases the file.
    virtual bool close() = 0;
    // Adds a new GPS text track holding the track's points.
    virtual bool saveGpsTrack(const VGpsTrack* track) = 0;
    // Replaces the track's points with those of the file's GPS text track.
    virtual bool loadGpsTrack(VGpsTrack* track) = 0;
    // Why the last loadGpsTrack() did not read the file's GPS text track
    // that it found (past the bounds, or damaged), in words for the user;
    // empty when it read it or found none.
    QString gpsTrackError() const { return mGpsTrackError; }
    virtual bool containsTextTrack(TextTrackType_t type) = 0;
    // Removes at most maxCount text tracks of the class (100 when maxCount < 1).
    virtual bool deleteTextTrack(TextTrackType_t type, int maxCount) = 0;
    virtual QImage frame(qint64 time, QSize size) = 0;
    // Every GPS text track as it is stored (none for a movie without one);
    // false when one cannot be kept aside or a track passes the bounds of a
    // GPS track, or all of them kMaxStoredBytes.
    virtual bool readStoredGpsTracks(StoredGpsTracks* stored);
    // Replaces the movie's GPS text tracks with the stored ones, each whole
    // at its place (written by close(), as saveGpsTrack()).
    virtual bool putStoredGpsTracks(const StoredGpsTracks& stored);

    // The bounds of one GPS text track, so that a hostile file cannot make a
    // load, or the copy kept aside while the track changes, take unbounded
    // time and memory: its fixes (samples that can carry text; the empty
    // samples ffmpeg writes between fixes do not count) and the bytes of
    // its samples. Both come from one place, so that every track a load
    // reads whole a save writes back whole, and a load reads it again: the
    // bytes are the fixes times the most one fix takes as saveGpsTrack()
    // writes it. An hour at 10 fixes a second is 36,000 fixes; the writer
    // writes about 330 bytes a fix (six sentences), about 12 MB an hour. A
    // loaded fix takes some 210 bytes besides the text it was read from, so
    // a loaded track stays below about 170 MB (the fixes' 52 MB and at most
    // kMaxGpsTrackBytes of text). The bounds hold 6 h 56 min at 10 Hz (a
    // camera's movie file holds less than one hour). A track past a bound is
    // neither read nor written cut: the load, the save or the keeping aside
    // fails, and the movie keeps it as it is.
    static constexpr qint64 kMaxGpsFixes = 250000;
    // The most bytes saveGpsTrack() writes for one fix as the readers give
    // it (none fills its satellites): its six sentences with every field at
    // its widest, 64-bit media times included.
    static constexpr qint64 kMaxGpsFixBytes = 448;
    static constexpr qint64 kMaxGpsTrackBytes = kMaxGpsFixes * kMaxGpsFixBytes;
    // All GPS tracks of a movie kept aside together, with their tables.
    static constexpr qint64 kMaxStoredBytes = 2 * kMaxGpsTrackBytes + 16 * 1024 * 1024;
    // A sample shorter than this carries no text.
    static constexpr quint32 kMinTextSampleSize = 4;
    // The bounds in force: the ones above, or lower ones a test set.
    static qint64 maxGpsFixes();
    static qint64 maxGpsTrackBytes();
    // Test hook: lower bounds (0 restores a built-in one), so that a test can
    // show a refusal with a small track.
    static void setGpsTrackBoundsForTesting(qint64 fixes, qint64 bytes);
    // Whether a track of this many fixes and sample bytes lies within the
    // bounds; if not, why, in words for the user. A track counted only up to
    // where it passed a bound (atLeast) is told as holding more.
    static bool gpsTrackWithinBounds(qint64 fixes, qint64 bytes, QString* why = nullptr, bool atLeast = false);
    // Whether the track as saveGpsTrack() writes it (rmcFirst as
    // setGpsSamplesRmcFirst()) lies within the bounds; if not, why.
    static bool canHoldGpsTrack(const VGpsTrack& track, bool rmcFirst, QString* why = nullptr);
    // The sample text of one GPS point as saveGpsTrack() writes it.
    static QByteArray gpsSampleText(const VGpsData& point, bool rmcFirst);

    // Length in milliseconds of the open movie; 0 before a successful open.
    qint64 length() const { return mLength; }
    bool isDirty() const { return mDirty; }
    // Set, the GPS samples saveGpsTrack() writes begin with their RMC
    // sentence, as a camera writes them; unset, with their GGA sentence where
    // the fix has a time (VGpsData::toString()).
    void setGpsSamplesRmcFirst(bool rmcFirst) { mGpsSamplesRmcFirst = rmcFirst; }
    bool gpsSamplesRmcFirst() const { return mGpsSamplesRmcFirst; }
    // Duration and time scale of the whole movie.
    VMediaTime& mediaTime() { return mMediaTime; }
    QList<MovieTrack> tracks() const { return mTracks; }
    // The first listed track of the type, or a default track.
    MovieTrack track(TrackType_t type) const;

    // The text of a text sample: skips white space, NUL bytes and (with a
    // start character) everything before that character among the first
    // length - 1 bytes, then takes the bytes up to a NUL byte or the end of
    // the data, trimmed. Null when no start is found.
    static QString trimGPSSampleData(const unsigned char* data, unsigned int length, const QChar* startChar);

protected:
    // trimGPSSampleData with the start searched among the first
    // searchLength - 1 bytes and the text taken from at most dataLength bytes.
    static QString trimSampleText(const unsigned char* data, unsigned int searchLength, unsigned int dataLength,
                                  const QChar* startChar);

    QList<MovieTrack> mTracks;
    qint64 mLength = 0;
    VMediaTime mMediaTime;
    bool mDirty = false;
    bool mGpsSamplesRmcFirst = false;
    QString mGpsTrackError;
};
