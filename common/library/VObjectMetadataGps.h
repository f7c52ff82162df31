#pragma once

#include "VObjectMetadata.h"

class VGpsTrack;

// A movie's GPS track kept in an NMEA side-car file of its own ("GPS" below
// the data folder, or beside the movie on a camera card).
class VObjectMetadataGps : public VObjectMetadata
{
    Q_OBJECT

public:
    explicit VObjectMetadataGps(const VObject* object, QObject* parent = nullptr);
    VObjectMetadataGps(const VObject* object, VGpsTrack* track, const QString& resourcePath,
                       QObject* parent = nullptr);
    VObjectMetadataGps(const VObjectMetadataGps& other);
    VObjectMetadataGps& operator=(const VObjectMetadataGps& other);
    ~VObjectMetadataGps() override;

    VObjectMetadata* clone(const VObject* object, QObject* parent) const override;
    bool save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args) override;
    bool load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args, VObject* object, bool sideCarIsCurrent) override;
    void unloadResources() override;
    void clear() override;
    int dirPathLocation() const override;
    QString subDirName() const override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    // An outdated track file is skipped but never deleted: it may be the
    // only copy of an edited track.
    bool deleteIfInvalid() const override;
    bool resourceIsEmbeddedInSideCarFile() const override;
    // A track file of no bytes (written for a movie without a track by
    // earlier versions) holds no track: it counts as none.
    bool exists(MetadataLocation_t location, MetadataPathType_t pathType) const override;
    bool takeLoaded(const VAssetFile& file) override;
    QString fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath) override;
    // Builds the path as the base does, but makes no folder: the track
    // folder is made by save() alone.
    QString buildPath(MetadataPathType_t pathType, const QString& dirPath, bool createDir) override;
    // The track report written beside the track file at the trace level.
    QStringList filesBesideResource() const override;
    static QString reportPathFor(const QString& trackFile);

    // Takes ownership of the track.
    void setTrack(VGpsTrack* track);
    VGpsTrack* track() const { return mTrack; }
    VGpsTrack* track(bool create);

private:
    VGpsTrack* mTrack;
};
