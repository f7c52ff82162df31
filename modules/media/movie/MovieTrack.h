#pragma once

#include <QObject>
#include <QString>

// The kind of a track's media. Any int is a valid value (a movie may name a
// kind of track this list does not know); such a value is no known type.
enum TrackType_t : int
{
    TrackTypeVideo = 0,
    TrackTypeAudio = 1,
    TrackTypeText = 2,
    TrackTypeNotSet = 3
};

// What a text track carries, decided from its first samples.
enum TextTrackType_t
{
    TextTrackTypeCameraInfo = 0,
    TextTrackTypeNmea = 1,
    TextTrackTypeNotSet = 2
};

// One entry of a movie's track list. Kept by value; a copy keeps the source's
// parent, an assignment keeps the target's own.
class MovieTrack : public QObject
{
    Q_OBJECT

public:
    explicit MovieTrack(QObject* parent = nullptr);
    MovieTrack(TrackType_t type, QObject* parent = nullptr);
    MovieTrack(const MovieTrack& other);
    MovieTrack& operator=(const MovieTrack& other);

    TrackType_t type() const { return mType; }
    void setType(TrackType_t type) { mType = type; }
    TextTrackType_t textTrackType() const { return mTextTrackType; }
    void setTextTrackType(TextTrackType_t type) { mTextTrackType = type; }
    bool count() const { return mCount; }
    void setCount(int count) { mCount = count != 0; }
    QString content() const { return mContent; }
    void setContent(const QString& content) { mContent = content; }
    qint64 timeScale() const { return mTimeScale; }
    void setTimeScale(qint64 timeScale) { mTimeScale = timeScale; }
    qint64 duration() const { return mDuration; }
    void setDuration(qint64 duration) { mDuration = duration; }
    qint64 sampleDuration() const { return mSampleDuration; }
    void setSampleDuration(qint64 duration) { mSampleDuration = duration; }

    // "video", "audio", "text", "(not set)"; a null string for other values.
    static QString trackTypeToString(int type);
    // "camera information", "NMEA", "(not set)"; a null string for other values.
    static QString textTrackTypeToString(int type);

private:
    TrackType_t mType = TrackTypeNotSet;
    TextTrackType_t mTextTrackType = TextTrackTypeNotSet;
    bool mCount = false;
    QString mContent;
    qint64 mTimeScale = 0;
    qint64 mDuration = 0;
    qint64 mSampleDuration = 0;
};
