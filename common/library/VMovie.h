#pragma once

#include "VObject.h"
#include "VStringUtils.h"

class VGpsTrack;

// The library object of one movie file: its texts, position, length, clip
// segment, thumbnail frame and GPS state, as kept in its side-car file.
class VMovie : public VObject
{
    Q_OBJECT

public:
    explicit VMovie(QObject* parent = nullptr);
    VMovie(const VMovie& other);
    VMovie& operator=(const VMovie& other);
    ~VMovie() override;

    ObjectType_t type() const override { return kObjectType_Movie; }
    VObject* clone(QObject* parent) const override;
    bool load(const QString& path) override;
    QList<MetadataType_t> metadataTypes(bool withXmp) const override;
    bool dataCleanup(bool reload) override;

    // Whether a coordinate is present: inside [-limit, limit], not the unset
    // value -9999 and (unless allowZero) not 0, each within 0.00001.
    static bool isValidCoordinate(double value, double limit, bool allowZero);
    static const double kUnsetCoordinate;

    QString name() const { return mName; }
    QString caption() const { return mName; }
    void setName(const QString& name);
    void setCaption(const QString& caption) { mName = caption; }
    QString description() const { return mDescription; }
    void setDescription(const QString& text) { mDescription = text; }
    QString descriptionWithHashTags() const { return mDescriptionWithHashTags; }
    void setDescriptionWithHashTags(const QString& text) { mDescriptionWithHashTags = text; }
    QString location() const { return mLocation; }
    void setLocation(const QString& location);
    QString tags() const { return mTags; }
    void setTags(const QString& tags) { mTags = tags; }

    double latitude() const { return mLatitude; }
    void setLatitude(double latitude);
    double longitude() const { return mLongitude; }
    void setLongitude(double longitude);
    bool haveValidGeoLocation() const;

    float startTimeOffset() const { return mStartTimeOffset; }
    void setStartTimeOffset(float seconds) { mStartTimeOffset = seconds; }
    float stopTimeOffset() const { return mStopTimeOffset; }
    void setStopTimeOffset(float seconds) { mStopTimeOffset = seconds; }
    bool hasOffsetSegment() const { return mStartTimeOffset != 0.0f || mStopTimeOffset != 0.0f; }
    void clearOffsetSegment() { mStartTimeOffset = mStopTimeOffset = 0.0f; }

    qint64 frameMediaTime() const { return mFrameMediaTime; }
    // Keeps the media time of the thumbnail frame; taking the picture is
    // the thumbnail code's job.
    void setFrameMediaTime(qint64 ms, bool takeFrame);
    bool haveCustomThumbnail() const { return mHaveCustomThumbnail; }
    void setHaveCustomThumbnail(bool value) { mHaveCustomThumbnail = value; }

    BoolIfSet_t haveGpsTrack() const { return mHaveGpsTrack; }
    void setHaveGpsTrack(BoolIfSet_t value) { mHaveGpsTrack = value; }
    bool isGpsTrackShared() const { return mIsGpsTrackShared; }
    void setGpsTrackIsShared(bool value) { mIsGpsTrackShared = value; }

    // The stored length in milliseconds (0 or less: not read yet).
    qint64 lengthInMilliSeconds() const { return mLengthInMilliSeconds; }
    void setLength(qint64 ms, bool save);

    QString movieAssetId() const { return mMovieAssetId; }
    void setMovieAssetId(const QString& id) { mMovieAssetId = id; }
    bool youtubePrivateMovie() const { return mYoutubePrivateMovie; }
    void setYouTubePrivateMovie(bool value) { mYoutubePrivateMovie = value; }
    QString youtubeCategory() const { return mYoutubeCategory; }
    void setYouTubeCategory(const QString& category) { mYoutubeCategory = category; }

    QDateTime createdOn() const { return timeStamp(kTimestampField_Created); }
    void setCreatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Created); }
    QDateTime importedOn() const { return timeStamp(kTimestampField_Imported); }
    void setImportedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Imported); }
    QDateTime updatedOn() const { return timeStamp(kTimestampField_Updated); }
    void setUpdatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Updated); }
    QDateTime destroyedOn() const { return timeStamp(kTimestampField_Deleted); }
    void setDestroyedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Deleted); }

    // The track of the movie's GPS item, or null; creates nothing.
    const VGpsTrack* gpsTrack() const;
    // With create, the GPS item and an empty track are made when missing.
    VGpsTrack* gpsTrack(bool create);

private:
    void copyMovieFields(const VMovie& other);

    QString mName;
    QString mDescription;
    QString mDescriptionWithHashTags;
    QString mLocation;
    QString mTags;
    double mLatitude;
    double mLongitude;
    float mStartTimeOffset;
    float mStopTimeOffset;
    qint64 mFrameMediaTime;
    bool mHaveCustomThumbnail;
    BoolIfSet_t mHaveGpsTrack;
    bool mIsGpsTrackShared;
    qint64 mLengthInMilliSeconds;
    QString mMovieAssetId;
    bool mYoutubePrivateMovie;
    QString mYoutubeCategory;
};
