#pragma once

#include <QList>
#include <QMap>

#include <functional>
#include <memory>

#include "VObject.h"
#include "VStringUtils.h"
#include "VUiUtils.h"
#include "JsonObjectAsset.h"
#include "VSharingService.h"
#include "VGpsData.h"

class VGpsTrack;
class VUser;
class JsonObjectAsset;

// The inset view and place chosen in the sharing wizard; the wizard names
// the values, the movie only keeps them.
typedef int InsetPlayerViewType;
typedef int InsetLocationType;

// A highlight segment of a movie: start and length in seconds.
struct VVivazovSegment
{
    float start = 0.0f;
    float length = 0.0f;
};

// The library object of one movie file: its texts, position, length, clip
// segment, thumbnail frame and GPS state (kept in its side-car file), and the
// settings of the sharing wizard and its web asset (kept in memory only).
// Copyable: copies get their own metadata items and asset record.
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
    int instantiateMetadata(bool full) override;
    bool loadMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath) override;
    bool saveMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath) override;
    QList<MetadataType_t> metadataTypes(bool withXmp) const override;
    bool dataCleanup(bool reload) override;
    bool execWebConnectTask(WebConnectOperation_t operation) override;
    QImage frame(bool generate) override;
    // Makes the picture from the movie itself (what frame(true) does when no
    // stored picture exists) and stores it in the side-car folder only when
    // keep, asked once the picture is made, says yes (an empty keep stores
    // it always).
    QImage makeFrame(const std::function<bool()>& keep);
    void prepareAssets(VObjectAssets& assets) override;
    void applyAssetFrame(const VFrameAssets& frame) override;

    // 2 for an "mp4" file, 1 for "mov" (any case), 0 otherwise.
    // The account whose web-API client the movies' web operations use (it
    // signs for that account); the application installs it, tests their
    // own. Without one the operations fail.
    typedef std::function<VUser*()> WebAccountProvider;
    static void setWebAccountProvider(const WebAccountProvider& provider);

    static int movieType(const QString& path);
    // A movie for a file outside the library, with length, GPS track and
    // position read from the file; with save, also its side-car and
    // thumbnail. Null when the file is missing, cannot be opened or the
    // save fails. Owned by the caller.
    static VMovie* fromFilePath(const QString& path, bool save);
    // A saved copy of source with a new identity and the given segment.
    static VMovie* saveAs(VMovie* source, float start, float stop);
    // Whether a new movie for the file at path, with its metadata in the
    // data folder metadataDir, would start from nothing there: none of the
    // files its name would take (side-car XML, GPS track, pictures) exists.
    // A name whose files are left by another movie (one in the trash whose
    // file went missing) is not free: a new movie there would take over
    // that movie's details.
    static bool metadataNamesAreFree(const QString& path, const QString& metadataDir);

    // The value of a latitude or longitude that is not known.
    static const double kUnsetCoordinate;

    qint32 qtId() const { return mQtId; }
    void setQtId(qint32 id) { mQtId = id; }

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
    int vivazovSegmentCount() const { return (mStartTimeOffset > -1.0f && mStopTimeOffset > 0.0f) ? 1 : 0; }
    QList<VVivazovSegment> vivazovSegments() const { return mVivazovSegments; }
    void addVivazovSegment(const VVivazovSegment& segment) { mVivazovSegments.append(segment); }
    void setVivazovSegments(const QList<VVivazovSegment>& segments) { mVivazovSegments = segments; }
    bool uploadSegmentOnly() const { return hasOffsetSegment() && mUploadSegmentOnly; }
    void setUploadSegmentOnly(bool value) { mUploadSegmentOnly = value; }

    // Thumbnail.
    qint64 frameMediaTime() const { return mFrameMediaTime; }
    // The picture in memory: the movie frame, else the camera thumbnail.
    QImage frame() const;
    // Takes the frame at mediaTime as the library thumbnail when extract is
    // set; records the time and clears the custom flag.
    bool setFrameMediaTime(qint64 mediaTime, bool extract);
    // The frame at mediaTime read from the movie file (the thumbnail held
    // when it is the thumbnail's time). With a box, the frame is made at the
    // size that fits the box keeping its shape, in one step from the decoded
    // picture: a view that shows it small costs no whole-size picture.
    QImage directlyLoadFrameAtMediaTime(qint64 mediaTime, const QSize& box = QSize());
    bool setCustomThumbnail(const QString& imagePath);
    bool copyOriginalThumbnail();
    bool haveCustomThumbnail() const { return mHaveCustomThumbnail; }
    void setHaveCustomThumbnail(bool value) { mHaveCustomThumbnail = value; }

    // GPS.
    BoolIfSet_t haveGpsTrack() const { return mHaveGpsTrack; }
    void setHaveGpsTrack(BoolIfSet_t value) { mHaveGpsTrack = value; }
    bool isGpsTrackShared() const { return mIsGpsTrackShared; }
    void setGpsTrackIsShared(bool value) { mIsGpsTrackShared = value; }
    // The track of the movie's GPS item, or null; creates nothing.
    const VGpsTrack* gpsTrack() const;
    // With create, the GPS item and an empty track are made when missing.
    VGpsTrack* gpsTrack(bool create);
    bool haveValidGpsData(GpsValidType_t purpose) const;
    // Why the GPS track in the movie file could not be read when it was
    // last loaded from there (past the bounds of a GPS track, or damaged),
    // in words for the user; empty when it was read, or the file holds none.
    // The movie file keeps such a track as it is: a change that would
    // replace or remove it asks first, as for a track that is shown, and
    // one that wrote a new track, or removed it, clears the reason.
    QString unreadGpsTrackReason() const { return mUnreadGpsTrackReason; }
    // Installs a copy of track (fitted to the movie when asked) and takes the
    // position from it. False, with the movie's track unchanged and the
    // reason in latestError(), when the fitting refuses the track (fewer than
    // two fixes fall into the movie) or it holds fewer than two real
    // positions of its own. Nothing is written: the save of the embedded
    // track (saveMetadata(kMetadataType_Gps, kMetadataLocation_Embedded))
    // writes the movie file and the side-cars, and puts the track, the
    // position and the movie file back as they were when they cannot all be
    // kept.
    bool setGpsTrack(const VGpsTrack& track, bool fitToMovie);
    // The position from the first fix valid as a position; without force only
    // when the movie has none.
    void setGeoLocation(bool force, bool save);
    // Removes the GPS text track from the movie file and then from the
    // side-cars (the GPS side-car, and the side-car XML with the position
    // taken from the track), so that they agree afterwards. True when the
    // track is gone from all of them. changed (when given) tells whether
    // anything was changed: nothing is when the side-cars cannot be written
    // or the movie file keeps its track.
    bool deleteGpsTrack(bool* changed = nullptr);
    // Writes the movie's track into the movie file and the side-cars (as
    // saveMetadata of the embedded GPS track). changed (when given) tells
    // whether the movie file keeps the new track though the answer is false:
    // the latest error then says which files record it.
    bool saveEmbeddedGpsTrack(bool* changed = nullptr);
    // While set, Delete GPS Track cannot write the movie file's own track
    // back (as on a full disk): the seam of the tests of that path.
    static void setTrackWriteBackFailsForTesting(bool fail);
    // Tests: called once the movie file took a change of its track (a test
    // fills the disk there).
    static void setAfterMovieFileWriteForTesting(const std::function<void()>& hook);
    // Tests: the files of a deleted track cannot be deleted after the check.
    static void setTrackFilesStayForTesting(bool stay);
    bool exportGps(const QString& path, const QString& format, bool f1, bool f2, bool f3, bool f4, bool f5,
                   bool f6, bool f7, const QString& text) const;

    // Length.
    float length() const;
    // The stored length in milliseconds (0 or less: not read yet).
    qint64 lengthInMilliSeconds() const { return mLengthInMilliSeconds; }
    qint64 lengthInMilliSeconds(bool force);
    void setLength(qint64 ms, bool save);

    // Web asset and sharing.
    QString storyId() const { return mStoryId; }
    void setStoryId(const QString& id) { mStoryId = id; }
    QString movieAssetId() const { return mMovieAssetId; }
    void setMovieAssetId(const QString& id) { mMovieAssetId = id; }
    const JsonObjectAsset* jsonObject() const { return mJsonObject; }
    QMap<QString, VSharingService> sharingServices() const { return mSharingServices; }
    VSharingService& sharingService(const QString& name);
    VSharingService sharingService(const QString& name) const;
    void addSharingService(const VSharingService& service);
    void clearSharingServices() { mSharingServices.clear(); }
    int autoSharingServicesCount() const;

    InsetPlayerViewType insetPlayerType() const { return mInsetPlayerType; }
    void setInsetPlayerType(InsetPlayerViewType type) { mInsetPlayerType = type; }
    void resetInsetPlayerType() { mInsetPlayerType = 0; }
    InsetLocationType insetPosition() const { return mInsetPosition; }
    void setInsetPosition(InsetLocationType position) { mInsetPosition = position; }
    void resetInsetPosition() { mInsetPosition = 1; }
    bool showSpeed = true;
    bool showElevation = true;
    bool showDistance = true;
    bool videoWithInset = true;

    bool youtubePrivateMovie() const { return mYoutubePrivateMovie; }
    void setYouTubePrivateMovie(bool value) { mYoutubePrivateMovie = value; }
    QString youtubeCategory() const { return mYoutubeCategory; }
    void setYouTubeCategory(const QString& category) { mYoutubeCategory = category; }
    bool shareToFacebook() const { return mShareToFacebook; }
    void setShareToFacebook(bool value) { mShareToFacebook = value; }
    QString facebookDescription() const { return mFacebookDescription; }
    void setFacebookDescription(const QString& text) { mFacebookDescription = text; }

    // Judges the fields of a sharing form; false when any is invalid.
    bool validate(QMap<QString, VUiUtils::FormDataValidation>* fields);

    QDateTime createdOn() const { return timeStamp(kTimestampField_Created); }
    void setCreatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Created); }
    QDateTime importedOn() const { return timeStamp(kTimestampField_Imported); }
    void setImportedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Imported); }
    QDateTime updatedOn() const { return timeStamp(kTimestampField_Updated); }
    void setUpdatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Updated); }
    QDateTime destroyedOn() const { return timeStamp(kTimestampField_Deleted); }
    void setDestroyedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Deleted); }

public slots:
    bool onAssetChanged() override;

private:
    void copyMovieFields(const VMovie& other);
    bool loadEmbeddedGpsTrack();
    bool recordTrackOfMovieFile(const QStringList& oldTrackFiles, bool trackDeleted);
    void putBackTrackBeforeChange();
    // Whether the movie file holds a GPS text track; readable tells whether
    // it could be read.
    bool movieFileHoldsGpsTrack(bool* readable) const;
    static QStringList removeTrackFiles(const QStringList& files);
    // The files a new thumbnail writes: the picture at that path and the
    // side-car XML that names it.
    QList<FileChange> thumbnailWrites(const QString& picture);

    // What a new track replaced, until the movie file and the side-cars keep
    // the new one.
    struct TrackBeforeChange
    {
        bool pending = false;
        std::shared_ptr<VGpsTrack> track;
        QString location;
        double latitude = 0.0;
        double longitude = 0.0;
        BoolIfSet_t haveGpsTrack = BoolUnset;
    };
    TrackBeforeChange mTrackBeforeChange;
    bool storyIdReady();

    qint32 mQtId;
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
    QString mUnreadGpsTrackReason;
    bool mIsGpsTrackShared;
    QList<VVivazovSegment> mVivazovSegments;
    bool mUploadSegmentOnly;
    qint64 mLengthInMilliSeconds;
    QString mStoryId;
    QString mMovieAssetId;
    QMap<QString, VSharingService> mSharingServices;
    JsonObjectAsset* mJsonObject;
    InsetPlayerViewType mInsetPlayerType;
    InsetLocationType mInsetPosition;
    bool mYoutubePrivateMovie;
    QString mYoutubeCategory;
    bool mShareToFacebook;
    QString mFacebookDescription;
};
