/*
 * Implements the library object for one movie file. load() ties the movie to a data folder beside
 * the file and a side-car XML item, which it reads or creates. The copy constructor, assignment
 * and clone() give each copy its own metadata items and its own web asset record. The setters
 * signal list updates only on real changes. validate() checks the fields of a sharing form.
 * execWebConnectTask() sends the asset and story requests through the client of the account that
 * the installed provider returns.
 */
#include "VMovie.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <memory>

#include <QsLog.h>

#include "MediaModule.h"
#include "VFileUtils.h"
#include "VGeoUtils.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataCameraMovieFrame.h"
#include "VObjectMetadataGps.h"
#include "VObjectMetadataMovieFrame.h"
#include "VObjectStore.h"
#include "VUser.h"

namespace
{
// Empty until setWebAccountProvider() installs one, and every web operation fails while it is
// empty.
VMovie::WebAccountProvider gWebAccountProvider;

// Runs one web call for the account and hands its object to read; the call
// is released afterwards.
template <typename Read>
bool runWebCall(VAccountWebCalls* calls, WebConnectOperation_t operation, JsonObjectType_t type, const QString& id,
                JsonObject* request, Read read)
{
    // The call runs to its end before read sees its object, and the call is released only after
    // read returns.
    const QUuid call = calls->runCall(operation, type, {id}, request, false);
    read(calls->callObject(call));
    calls->releaseCall(call);
    // The answer is true once the call is released, so callers judge the outcome from what read
    // left behind.
    return true;
}
// The byte count passed to md5() each time the movie's signature is computed here.
const qint64 kSignatureBytes = 10000000;
} // namespace

const double VMovie::kUnsetCoordinate = VGeoUtils::kUnset;

// Coordinates start unset and the GPS track state starts BoolUnset. The inset values match those
// that resetInsetPlayerType() and resetInsetPosition() restore.
VMovie::VMovie(QObject* parent)
    : VObject(parent),
      mQtId(0),
      mLatitude(kUnsetCoordinate),
      mLongitude(kUnsetCoordinate),
      mStartTimeOffset(0.0f),
      mStopTimeOffset(0.0f),
      mFrameMediaTime(-1),
      mHaveCustomThumbnail(false),
      mHaveGpsTrack(BoolUnset),
      mIsGpsTrackShared(true),
      mUploadSegmentOnly(false),
      mLengthInMilliSeconds(0),
      mJsonObject(nullptr),
      mInsetPlayerType(0),
      mInsetPosition(1),
      mYoutubePrivateMovie(false),
      mShareToFacebook(false)
{
}

// mJsonObject must be null before copyMovieFields(), because that method deletes the old record
// first.
VMovie::VMovie(const VMovie& other) : VObject(other), mJsonObject(nullptr)
{
    copyMovieFields(other);
}

VMovie& VMovie::operator=(const VMovie& other)
{
    // Without this guard, copyMovieFields() would delete mJsonObject and then copy from the record
    // it had just freed.
    if (this == &other)
        return *this;
    // The items of this movie give way to copies of the other's.
    const QList<VObjectMetadata*> items = metadata();
    // The list is taken before the loop because each removal changes what metadata() returns.
    for (VObjectMetadata* item : items)
        removeMetadata(item->type(), kMetadataLocation_Any, false);
    VObject::operator=(other);
    copyMovieFields(other);
    return *this;
}

// The movie owns its asset record. Metadata items are left to VObject.
VMovie::~VMovie()
{
    delete mJsonObject;
}

void VMovie::copyMovieFields(const VMovie& other)
{
    mQtId = other.mQtId;
    mName = other.mName;
    mDescription = other.mDescription;
    mDescriptionWithHashTags = other.mDescriptionWithHashTags;
    mLocation = other.mLocation;
    mTags = other.mTags;
    mLatitude = other.mLatitude;
    mLongitude = other.mLongitude;
    mStartTimeOffset = other.mStartTimeOffset;
    mStopTimeOffset = other.mStopTimeOffset;
    mFrameMediaTime = other.mFrameMediaTime;
    mHaveCustomThumbnail = other.mHaveCustomThumbnail;
    mHaveGpsTrack = other.mHaveGpsTrack;
    mUnreadGpsTrackReason = other.mUnreadGpsTrackReason;
    mIsGpsTrackShared = other.mIsGpsTrackShared;
    mVivazovSegments = other.mVivazovSegments;
    mUploadSegmentOnly = other.mUploadSegmentOnly;
    mLengthInMilliSeconds = other.mLengthInMilliSeconds;
    mStoryId = other.mStoryId;
    mMovieAssetId = other.mMovieAssetId;
    mSharingServices = other.mSharingServices;
    // Deleting the old record before the copy lets assignment reuse this method without leaking
    // the record.
    delete mJsonObject;
    mJsonObject = other.mJsonObject ? new JsonObjectAsset(*other.mJsonObject) : nullptr;
    mInsetPlayerType = other.mInsetPlayerType;
    mInsetPosition = other.mInsetPosition;
    showSpeed = other.showSpeed;
    showElevation = other.showElevation;
    showDistance = other.showDistance;
    videoWithInset = other.videoWithInset;
    mYoutubePrivateMovie = other.mYoutubePrivateMovie;
    mYoutubeCategory = other.mYoutubeCategory;
    mShareToFacebook = other.mShareToFacebook;
    mFacebookDescription = other.mFacebookDescription;
}

VObject* VMovie::clone(QObject* parent) const
{
    auto* copy = new VMovie(*this);
    // With a null parent, setParent() is not called at all.
    if (parent)
        copy->setParent(parent);
    return copy;
}

int VMovie::movieType(const QString& path)
{
    return MediaModule::movieType(path);
}

// Works on a probe movie that is never saved. It checks the XMP, movie frame, camera frame and GPS
// items plus an Image item, and returns false at the first of their resource files that exists.
bool VMovie::metadataNamesAreFree(const QString& path, const QString& metadataDir)
{
    VMovie probe;
    probe.setPath(path, false);
    probe.setMetadataDir(metadataDir);
    // The name part is chosen as for the movie itself, which also takes a
    // numbered part that a side-car names as this file's.
    QList<MetadataType_t> types = probe.metadataTypes(true);
    types << kMetadataType_Image;
    for (MetadataType_t type : qAsConst(types)) {
        // Made without the object first: an item made for it builds its path
        // at once and makes its folder, which a look must not.
        const std::unique_ptr<VObjectMetadata> blank(VObjectMetadata::instantiate(type, nullptr, false, nullptr));
        const std::unique_ptr<VObjectMetadata> item(blank ? blank->clone(&probe, nullptr) : nullptr);
        const QString file = item ? item->buildPath(kMetadataPathType_Resource, QString(), false) : QString();
        // A type whose item cannot be made or has no path does not count against the name.
        if (file.isEmpty())
            continue;
        // A folder in a file's place is no movie's metadata: the save fails
        // there instead.
        const QFileInfo info(file);
        // isSymLink() also catches a link whose target is gone, so a dangling link still takes the
        // name.
        if (info.isFile() || info.isSymLink())
            return false;
    }
    return true;
}

// The update signal fires only when the name really changes, so setting the same name emits
// nothing.
void VMovie::setName(const QString& name)
{
    if (name == mName)
        return;
    mName = name;
    fireUpdateSignal(kObjectListUpdate_Name);
}

void VMovie::setLocation(const QString& location)
{
    if (location == mLocation)
        return;
    mLocation = location;
    fireUpdateSignal(kObjectListUpdate_LocationName);
}

void VMovie::setLatitude(double latitude)
{
    // A value that validateGpsValue rejects is stored as kUnsetCoordinate. For a movie with no
    // position yet, such a value therefore changes nothing and emits no signal.
    const double value = VGeoUtils::validateGpsValue(GpsFieldLatitude, latitude, true) ? latitude : kUnsetCoordinate;
    if (value == mLatitude)
        return;
    mLatitude = value;
    fireUpdateSignal(kObjectListUpdate_Position);
}

void VMovie::setLongitude(double longitude)
{
    const double value = VGeoUtils::validateGpsValue(GpsFieldLongitude, longitude, true) ? longitude : kUnsetCoordinate;
    if (value == mLongitude)
        return;
    mLongitude = value;
    fireUpdateSignal(kObjectListUpdate_Position);
}

bool VMovie::haveValidGeoLocation() const
{
    return VGeoUtils::isValidPosition(mLatitude, mLongitude);
}

// An unchanged length returns early, so the XMP is written only when the length differs and save
// is set.
void VMovie::setLength(qint64 ms, bool save)
{
    if (ms == mLengthInMilliSeconds)
        return;
    mLengthInMilliSeconds = ms;
    // The length lives in the side-car XML alone.
    if (save)
        saveXmp();
}

// The order is XMP (when asked for), then movie frame, camera frame and GPS.
QList<MetadataType_t> VMovie::metadataTypes(bool withXmp) const
{
    QList<MetadataType_t> types;
    if (withXmp)
        types << kMetadataType_Xmp;
    types << kMetadataType_MovieFrame << kMetadataType_CameraMovieFrame << kMetadataType_Gps;
    return types;
}

int VMovie::instantiateMetadata(bool full)
{
    int count = VObject::instantiateMetadata(full);
    // The count rises only when the movie frame item was absent and the second lookup, with its
    // two true arguments, then returns one.
    if (!metadata(kMetadataType_MovieFrame) && metadata(kMetadataType_MovieFrame, true, true))
        ++count;
    return count;
}

bool VMovie::loadMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath)
{
    if (type == kMetadataType_Gps && location == kMetadataLocation_Embedded)
        return loadEmbeddedGpsTrack();
    return VObject::loadMetadata(type, location, dirPath);
}

bool VMovie::saveMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath)
{
    if (type == kMetadataType_Gps && location == kMetadataLocation_Embedded)
        return saveEmbeddedGpsTrack();
    // A dirPath equal to the movie's own data folder is passed on as an empty string. Only another
    // folder goes through as given.
    return VObject::saveMetadata(type, location, dirPath == metadataDir() ? QString() : dirPath);
}

// Returns false only for a missing file. A side-car that fails to load still ends in true, with
// the fields then taken from the file.
bool VMovie::load(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    setPath(path, false);

    // The data folder is made beside the movie file when it is missing, before the XMP item is
    // asked for.
    QDir folder = file.absoluteDir();
    const QString dataFolder = folder.absoluteFilePath(VObjectStore::dataFolderName());
    if (!QFileInfo::exists(dataFolder))
        folder.mkpath(VObjectStore::dataFolderName());
    setMetadataDir(dataFolder);

    VObjectMetadata* xmp = metadata(kMetadataType_Xmp, true, true);
    const bool sideCarExisted = xmp && xmp->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource);
    bool sideCarLoaded = false;
    if (sideCarExisted) {
        // Whether the side-car matches its source is judged here and passed into the load as its
        // last argument.
        const bool current = xmp->validateSource(kMetadataLocation_SideCar, kMetadataPathType_SideCar);
        sideCarLoaded = xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr,
                                  this, current);
        // The path is set again after the side-car is read, so the file opened here is the one
        // that stays recorded.
        setPath(path, false);
    }
    // The signature is computed only when none came from the side-car.
    if (md5().isEmpty())
        md5(true, kSignatureBytes);

    if (sideCarLoaded) {
        instantiateMetadata(false);
    } else {
        setOriginalPath(path);
        // completeBaseName drops only the last suffix, so "trip.day1.mp4" is named "trip.day1".
        setName(file.completeBaseName());
        setCreatedOn(VFileUtils::fileCreationTime(path));
        setUpdatedOn(file.lastModified());
        setImportedOn(QDateTime::currentDateTime());
    }
    // An XMP is written only when no side-car existed. An existing side-car that failed to load is
    // left as it is.
    if (xmp && !sideCarExisted)
        xmp->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr);
    return true;
}

bool VMovie::dataCleanup(bool reload)
{
    if (reload && !load(path()))
        return false;
    // With force false, the position is taken from the track only when the movie has none.
    setGeoLocation(false, true);
    return true;
}

// The copy has no parent and a new identity (a UUID without braces). It is saved, and its frame is
// made at once. The caller owns it, and a null source gives null.
VMovie* VMovie::saveAs(VMovie* source, float start, float stop)
{
    if (!source)
        return nullptr;
    auto* movie = new VMovie(*source);
    movie->setParent(nullptr);
    movie->setStartTimeOffset(start);
    movie->setStopTimeOffset(stop);
    movie->setUid(VStringUtils::stripBracketsFromUuid(QUuid::createUuid().toString()));
    movie->save();
    movie->frame(true);
    return movie;
}

bool VMovie::onAssetChanged()
{
    if (!QFileInfo::exists(path()))
        return false;
    fileSize(true);
    md5(true, kSignatureBytes);
    // A custom thumbnail is kept. Otherwise the stored picture is removed and both load statuses
    // are reset, so frame(true) rebuilds the picture from the changed file rather than from
    // memory.
    if (!mHaveCustomThumbnail) {
        VObjectMetadata* item = metadata(kMetadataType_MovieFrame, true, true);
        if (auto* frameItem = qobject_cast<VObjectMetadataMovieFrame*>(item)) {
            if (frameItem->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource))
                frameItem->remove(kMetadataLocation_SideCar, kMetadataPathType_Resource);
            frameItem->unloadResources();
            frameItem->setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_NotTried);
            frameItem->setLoaded(kMetadataLocation_Embedded, kMetadataLoadedStatus_NotTried);
        }
        frame(true);
    }
    // The size and signature live in the side-car XML alone (the picture
    // was made by its own path): the other side-cars are not written.
    saveXmp();
    return true;
}

// ---------------------------------------------------------------------------
// Sharing services and form validation

VSharingService& VMovie::sharingService(const QString& name)
{
    // Asking for a missing name inserts a default service. Use the const overload to look without
    // adding one.
    auto it = mSharingServices.find(name);
    if (it == mSharingServices.end())
        it = mSharingServices.insert(name, VSharingService());
    return it.value();
}

VSharingService VMovie::sharingService(const QString& name) const
{
    return mSharingServices.value(name, VSharingService());
}

void VMovie::addSharingService(const VSharingService& service)
{
    // Services are keyed by name, and the first one added under a name stays.
    if (mSharingServices.contains(service.name())) {
        QLOG_ERROR() << "VMovie::addSharingService(): sharing service already in the list.";
        return;
    }
    mSharingServices.insert(service.name(), service);
}

int VMovie::autoSharingServicesCount() const
{
    int count = 0;
    for (const VSharingService& service : mSharingServices) {
        if (service.isAutoSharingEnabled())
            ++count;
    }
    return count;
}

// Each entry is reset before it is judged. When several checks fail, the last code wins: the title
// "7" first gets 1000 (shorter than 2) and ends with 1003 (digits only). Keys not listed here stay
// valid.
bool VMovie::validate(QMap<QString, VUiUtils::FormDataValidation>* fields)
{
    // With no fields there is nothing to judge, so the form counts as valid.
    if (!fields)
        return true;
    bool allValid = true;
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        VUiUtils::FormDataValidation& entry = it.value();
        entry.valid = true;
        entry.errorCode = 0;
        entry.message.clear();
        const QString key = it.key();
        const QString value = entry.value;
        const int size = value.size();
        auto fail = [&](int code) {
            entry.valid = false;
            entry.errorCode = code;
        };
        if (key == QLatin1String("title")) {
            if (size < 2)
                fail(1000);
            // 1002 is tested only for titles shorter than 256. It compares the title, ignoring
            // case, with the movie's file name and base name.
            if (size >= 256) {
                fail(1001);
            } else if (value.compare(fileName(), Qt::CaseInsensitive) == 0
                       || value.compare(baseName(), Qt::CaseInsensitive) == 0) {
                fail(1002);
            }
            // The pattern needs at least one digit, so an empty title keeps 1000.
            if (digitsOnly.match(value).hasMatch())
                fail(1003);
        } else if (key == QLatin1String("tags")) {
            if (size < 2)
                fail(1004);
            if (size > 255)
                fail(1005);
        } else if (key == QLatin1String("location")) {
            if (size < 2)
                fail(1006);
            if (size > 255)
                fail(1007);
        } else if (key == QLatin1String("story") || key == QLatin1String("description")
                   || key == QLatin1String("descriptionWithHasTags")) {
            if (size < 2)
                fail(1008);
            if (size > 1500)
                fail(1009);
        }
        if (!entry.valid)
            allValid = false;
    }
    return allValid;
}

// ---------------------------------------------------------------------------
// Web operations on the movie's uploaded asset

bool VMovie::storyIdReady()
{
    // When the story id is missing, the asset is fetched, which also refills mJsonObject. The id
    // is ready only if that reply carried one.
    if (!mStoryId.isEmpty())
        return true;
    return execWebConnectTask(kWebConnectOperation_GetObject) && !mStoryId.isEmpty();
}

void VMovie::setWebAccountProvider(const WebAccountProvider& provider)
{
    gWebAccountProvider = provider;
}

bool VMovie::execWebConnectTask(WebConnectOperation_t operation)
{
    // Both the provider and the account's web-connect client are needed, and a missing one fails
    // before any request is made.
    VUser* account = gWebAccountProvider ? gWebAccountProvider() : nullptr;
    VAccountWebCalls* calls = account ? account->webConnectModule() : nullptr;
    if (!calls) {
        QLOG_ERROR() << "VMovie::execWebConnectTask(): no web-connect client is bound.";
        return false;
    }
    // The requests are signed for the account: its stored credentials and
    // its token first.
    account->loadPreferences(false);
    account->travlenAuthToken(false);
    switch (operation) {
    case kWebConnectOperation_GetObject: {
        if (mMovieAssetId.isEmpty()) {
            QLOG_ERROR() << "VMovie::execWebConnectTask(kWebConnectOperation_GetObject): mMovieAssetId is empty.";
            return false;
        }
        // The old record is dropped before the call, so a reply that is missing or not an asset
        // leaves no record, and the check below fails.
        delete mJsonObject;
        mJsonObject = nullptr;
        runWebCall(calls, kWebConnectOperation_GetObject, kJsonObjectType_Asset, mMovieAssetId, nullptr,
                   [this](JsonObject* reply) {
                       // The reply record is the caller's: a copy stays, the reply goes.
                       if (auto* asset = qobject_cast<JsonObjectAsset*>(reply)) {
                           mStoryId = asset->story_id;
                           mJsonObject = new JsonObjectAsset(*asset);
                       }
                       // The reply is deleted whatever its type.
                       delete reply;
                   });
        if (!mJsonObject) {
            QLOG_ERROR() << "VMovie::execWebConnectTask(kWebConnectOperation_GetObject): no JSON object was returned.";
            return false;
        }
        return true;
    }
    case kWebConnectOperation_SetAssetThumbnail: {
        // This may fetch the asset first, and that fetch is what fills mJsonObject for the check
        // below.
        if (!storyIdReady())
            return false;
        if (!mJsonObject) {
            QLOG_ERROR() << "VMovie::execWebConnectTask(kWebConnectOperation_SetAssetThumbnail): mJsonObject is NULL.";
            return false;
        }
        const VObjectMetadata* frameItem = metadata(kMetadataType_MovieFrame);
        if (!frameItem) {
            QLOG_ERROR() << "VMovie::execWebConnectTask(kWebConnectOperation_SetAssetThumbnail): no thumbnail found.";
            return false;
        }
        // The story id field is always added. The screenshot part is added only when the frame
        // item yields a resource path.
        mJsonObject->addField(QStringLiteral("asset[story_ids]"), mJsonObject->story_id);
        const QString picture = frameItem->path(kMetadataPathType_Resource);
        if (!picture.isEmpty()) {
            const QFileInfo info(picture);
            MultiPartFile_t file;
            file.path = picture;
            file.fileName = info.fileName();
            file.mimeType = VFileUtils::mimeTypeFromFileExtension(info.suffix());
            file.fieldName = QStringLiteral("asset[asset_screenshots_attributes][0][screenshot]");
            mJsonObject->files.append(file);
        }
        return runWebCall(calls, kWebConnectOperation_SetAssetThumbnail, kJsonObjectType_Asset, mMovieAssetId,
                          mJsonObject, [](JsonObject*) {});
    }
    case kWebConnectOperation_SetAutoShareFlags:
    case kWebConnectOperation_SetAutoShareFlagsAndHideLocation: {
        if (!storyIdReady())
            return false;
        // The record is reused but emptied, so only the map built below is sent.
        if (mJsonObject)
            mJsonObject->clear();
        else
            mJsonObject = new JsonObjectAsset();
        QVariantMap story;
        for (const VSharingService& service : mSharingServices) {
            // Each service with auto-sharing on adds "<lower-case name>_autoshare": "true". A
            // service named "YouTube", for example, gives "youtube_autoshare".
            if (service.isAutoSharingEnabled())
                story.insert(QStringLiteral("%1_autoshare").arg(service.name().toLower()), QStringLiteral("true"));
        }
        // hide_location is sent only by the variant operation, and only when the GPS track is not
        // shared.
        if (operation == kWebConnectOperation_SetAutoShareFlagsAndHideLocation && !mIsGpsTrackShared)
            story.insert(QStringLiteral("hide_location"), QStringLiteral("true"));
        QVariantMap outer;
        outer.insert(QStringLiteral("story"), story);
        mJsonObject->setOriginalVariant(outer);
        // The flags travel as {"story": {...}} in a story update that is keyed by the story id,
        // not by the asset id.
        return runWebCall(calls, kWebConnectOperation_UpdateStory, kJsonObjectType_Story, mStoryId, mJsonObject,
                          [](JsonObject*) {});
    }
    default:
        // Any other operation is refused, but the account's preferences and token were loaded
        // above all the same.
        return false;
    }
}
