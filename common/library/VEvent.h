#pragma once

#include <QImage>
#include <QList>
#include <QSize>

#include "VObject.h"

class VEventList;
class VMovie;
class VMovieList;

enum EventOriginType_t
{
    kEventOrigin_Import = 0,
    kEventOrigin_User = 1,
    kEventOrigin_None = 2
};

// A named group of library movies. The event holds pointers to its member
// movies and never owns them.
class VEvent : public VObject
{
    Q_OBJECT

public:
    explicit VEvent(QObject* parent = nullptr);
    VEvent(const VEvent& other);
    ~VEvent() override;

    static QString originTypeName(EventOriginType_t origin);
    static EventOriginType_t parseOriginType(const QString& text);

    ObjectType_t type() const override { return kObjectType_Event; }
    VObject* clone(QObject* parent) const override;
    bool load(const QString& path) override;
    QList<MetadataType_t> metadataTypes(bool withXmp) const override;
    bool dataCleanup(bool reload) override;
    int instantiateMetadata(bool full) override;
    QImage frame(bool make) override;
    void prepareAssets(VObjectAssets& assets) override;
    void applyAssetFrame(const VFrameAssets& frame) override;
    QImage frame(const QSize& size, bool make);
    QImage frame(int width, int height, bool make);

    QString name() const { return mName; }
    QString caption() const { return mName; }
    void setName(const QString& name) { mName = name; }
    void setCaption(const QString& caption) { mName = caption; }
    QString description() const { return mDescription; }
    void setDescription(const QString& text) { mDescription = text; }
    QString location() const { return mLocation; }
    void setLocation(const QString& location) { mLocation = location; }
    QString tags() const { return mTags; }
    void setTags(const QString& tags) { mTags = tags; }
    float latitude() const { return mLatitude; }
    void setLatitude(float latitude) { mLatitude = latitude; }
    float longitude() const { return mLongitude; }
    void setLongitude(float longitude) { mLongitude = longitude; }
    float altitude() const { return mAltitude; }
    void setAltitude(float altitude) { mAltitude = altitude; }
    QDateTime moviesStartOn() const { return mMoviesStartOn; }
    void setMoviesStartOn(const QDateTime& when) { mMoviesStartOn = when; }
    EventOriginType_t originType() const { return mOriginType; }
    void setOriginType(EventOriginType_t origin) { mOriginType = origin; }
    QString frameMovieUid() const { return mFrameMovieUid; }
    void setFrameMovieUid(const QString& uid) { mFrameMovieUid = uid; }

    QList<VObject*>& movies() { return mMovies; }
    const QList<VObject*>& movies() const { return mMovies; }
    bool containsMovie(const QString& uid) const;
    // Appends a member (once); with save, the event is saved.
    bool addMovie(VMovie* movie, bool save);
    // Takes a member out and saves the event; true when there was none.
    // An event that cannot be saved keeps it (false); its picture is taken
    // from another member only once the event no longer lists it.
    bool removeMovie(const QString& uid);
    // Takes the members out and saves the event once; one that cannot be
    // saved keeps them all (false). The picture stays as it is.
    bool removeMovies(const QStringList& uids);
    // Takes back the members it had (and the movie its picture came from)
    // after removeMovies, and saves. One that cannot be saved stays without
    // them, in memory as on disk (false): its latest error says so, and that
    // the movies it let go are in no event now. (Put back after it took
    // movies in, its latest error is its save's.)
    bool takeMoviesBack(const QList<VObject*>& members, const QString& frameMovieUid);
    // Takes the picture from a member anew, as after its movie left.
    void renewFrame();
    int moviesCount(bool all) const;
    VMovie* movieByUid(const QString& uid);
    const VMovie* movieByUid(const QString& uid) const;

    bool haveFrame() const;
    QString framePath() const;
    // Makes the thumbnail file from a member; with force an existing one
    // is replaced.
    bool copyFrameFromMovie(bool force);
    // Moves the event into or out of the trash by the state of its members.
    bool updateDeletedStateByMovies(bool removeEmpty);

    // The list that holds the event, and the movie list beside it.
    VEventList* eventList() const;
    VMovieList* movieList() const;

    QDateTime createdOn() const { return timeStamp(kTimestampField_Created); }
    void setCreatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Created); }
    QDateTime updatedOn() const { return timeStamp(kTimestampField_Updated); }
    void setUpdatedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Updated); }
    QDateTime destroyedOn() const { return timeStamp(kTimestampField_Deleted); }
    void setDestroyedOn(const QDateTime& when) { setTimeStamp(when, kTimestampField_Deleted); }

private:
    QString mName;
    QString mDescription;
    QString mLocation;
    QString mTags;
    float mLatitude;
    float mLongitude;
    float mAltitude;
    QDateTime mMoviesStartOn;
    EventOriginType_t mOriginType;
    QList<VObject*> mMovies;
    QString mFrameMovieUid;
};

