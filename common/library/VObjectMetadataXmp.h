#pragma once

#include <functional>

#include <QList>

#include "VObjectMetadata.h"

class QDomDocument;
class QDomElement;
class VEvent;
class VMovie;

// One entry of a side-car's list of the object's other metadata files.
struct MetadataReference_t
{
    MetadataType_t type = kMetadataType_NotSet;
    QString sideCarPath;
    QString resourcePath;
    // An item for this entry exists in the object.
    bool instantiated = false;
};

// The side-car XML file ("cxmp" 1.0) of a movie or an event: the library's
// record of the object, with the list of its other metadata files.
class VObjectMetadataXmp : public VObjectMetadata
{
    Q_OBJECT

public:
    // Finds a library movie by uid, for the members of an event being read.
    typedef std::function<VMovie*(const QString& uid)> MovieLookup;

    explicit VObjectMetadataXmp(const VObject* object, QObject* parent = nullptr);
    VObjectMetadataXmp(const VObject* object, const QString& ignored, const QString& resourcePath,
                       QObject* parent = nullptr);
    VObjectMetadataXmp(const VObjectMetadataXmp& other);

    VObjectMetadata* clone(const VObject* object, QObject* parent) const override;
    bool save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args) override;
    bool load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
              const Args* args, VObject* object, bool sideCarIsCurrent) override;
    void unloadResources() override {}
    void clear() override {}
    QString subDirName() const override;
    QString fileExtension(MetadataPathType_t pathType) const override;
    int fileNamingType() const override;
    bool deleteIfInvalid() const override;
    bool resourceIsEmbeddedInSideCarFile() const override;

    QList<MetadataReference_t>& references() { return mReferences; }
    const QList<MetadataReference_t>& references() const { return mReferences; }
    void addReference(const VObjectMetadata* item);
    MetadataReference_t reference(MetadataType_t type) const;
    bool haveReference(MetadataType_t type) const;

    static QString movieSubDirName();
    static QString eventSubDirName();

    // The look-up used for event members; the object store installs the
    // movie list's.
    static void setMovieLookup(const MovieLookup& lookup);
    static VMovie* lookupMovie(const QString& uid);

    // While set, every side-car write is abandoned before it replaces the
    // file and reported as failed: the seam of the tests of callers' error
    // paths (the tests run as root, so a read-only folder does not do).
    static void setFailWritesForTesting(bool fail);
    // The next count side-car writes fail as above; the later ones do not.
    static void setFailNextWritesForTesting(int count);

    // Whether the file is a side-car this reader accepts (within the size
    // bound, without entity declarations, well-formed, root "cxmp", version
    // "1.0").
    static bool isReadableSideCar(const QString& path);

private:
    void writeMovie(QDomDocument& document, QDomElement& root, const VMovie* movie) const;
    void writeEvent(QDomDocument& document, QDomElement& root, const VEvent* event) const;
    static void readMovie(const QDomElement& element, VMovie* movie, bool sideCarIsCurrent);
    static void readEvent(const QDomElement& element, VEvent* event);
    static QString keepUnreadableFile(const QString& path);

    QList<MetadataReference_t> mReferences;
};
