#include "Camera.h"

#include "CameraCardFiles.h"
#include "CameraModels.h"
#include "FirmwareIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QsLog.h>
#include <VStringUtils.h>

void mwInitCameraResources()
{
    static bool done = false;
    if (!done)
    {
        Q_INIT_RESOURCE(camera_resources);
        done = true;
    }
}

namespace
{
const char* const kCapabilitiesSection = "cameraCapabilities";
const char* const kFirmwareValuesSection = "firmwareValues";
const char* const kOptionalControlsSection = "optionalDialogControls";
} // namespace

Camera::Camera()
{
    mwInitCameraResources();
    mUpdateInfo.mCameraType = kCameraTypeNotACamera;
}

Camera::Camera(QString& rootPath, QString& volumeName) : mRootPath(rootPath), mVolumeName(volumeName)
{
    mwInitCameraResources();
    mFwRtcFilePath = CameraCardFiles::rootFilePath(mRootPath, QLatin1String(CameraCardFiles::kSettingsFileName));
    mRegion.clear();
    FirmwareIO::getFirmwareInformation(mFwRtcFilePath, mFirmwareMajor, mFirmwareMinor, mFirmwareBuild,
                                       mFirmwareVersionText, mRegion, mCuid, mCameraName);
    mCameraType = kCameraTypeNotACamera;
    mUpdateInfo.mCameraType = kCameraTypeNotACamera;
}

Camera::~Camera() = default;

int Camera::getCameraType(QString identity)
{
    return CameraTypes::getCameraType(identity.toUtf8().constData());
}

Camera* Camera::cameraFromPnpId(QString& identity, QString& rootPath, QString& volumeName)
{
    Camera* camera = nullptr;
    switch (getCameraType(identity))
    {
    case kCameraType1080: camera = new CameraTravlen1080(rootPath, volumeName); break;
    case kCameraType720: camera = new CameraTravlen(rootPath, volumeName); break;
    case kCameraTypeGPS: camera = new CameraTravlenGPS(rootPath, volumeName); break;
    case kCameraTypeVizo: camera = new CameraTravlenVizo(rootPath, volumeName); break;
    case kCameraTypeVyra: camera = new CameraTravlenVyra(rootPath, volumeName); break;
    case kCameraTypeRidi1700: camera = new CameraTravlenRidi1700(rootPath, volumeName); break;
    case kCameraTypeVyra2: camera = new CameraTravlenVyra2(rootPath, volumeName); break;
    case kCameraTypeVyra3: camera = new CameraTravlenVyra3(rootPath, volumeName); break;
    default: camera = new Camera(rootPath, volumeName); break;
    }
    camera->initFunctionalityLists();
    camera->initTextMaps();
    return camera;
}

// ---------------------------------------------------------------------------
// Capability definition

void Camera::initFunctionalityLists()
{
    QStringList lines;
    const QString name = cameraConfigFileName();
    if (!name.isEmpty())
        VStringUtils::readStringListFromFileEx(name, lines);
    cleanupConfigList(lines);
    readConfigList(lines, kCapabilitiesSection, mCameraCapabilities);
    readConfigList(lines, kFirmwareValuesSection, mFirmwareValues);
    readConfigList(lines, kOptionalControlsSection, mOptionalDialogControls);
}

void Camera::cleanupConfigList(QStringList& lines)
{
    for (QString& line : lines)
    {
        const int comment = line.indexOf(QLatin1String("//"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
    }
}

void Camera::readConfigList(QStringList& lines, const char* section, ConfigList& list)
{
    const int start = lines.indexOf(QString::fromLatin1(section));
    if (start < 0)
        return;
    for (int i = start + 1; i < lines.size() && !lines.at(i).isEmpty(); ++i)
    {
        const QStringList parts = lines.at(i).split(QLatin1Char(','));
        const QString key = parts.at(0);
        const QString value = parts.size() == 2 ? parts.at(1).trimmed() : QString();
        QLOG_TRACE() << key << ", " << value;
        list.insert(key, value);
    }
}

bool Camera::cameraSupportsFunction(const QString& key, const ConfigList& list) const
{
    const auto it = list.constFind(key);
    if (it == list.constEnd())
        return false;
    const QString& value = it.value();
    if (value == QLatin1String("T") || value == QLatin1String("0"))
        return true;
    if (value == QLatin1String("F") || value == QLatin1String("-1"))
        return false;
    bool ok = false;
    int minimum = value.toInt(&ok);
    if (!ok)
        minimum = 0;
    const int firmware = firmwareVersionAsId(false);
    if (firmware >= minimum)
        return true;
    // Firmware below 1.00 (or none) counts as 1.00 for "from 1.00 on".
    return firmware <= 9999 && minimum == 10000;
}

QString Camera::cameraListValue(const QString& key, const ConfigList& list)
{
    return list.value(key);
}

int Camera::getMicSensitivityValue(const QString& key, int index) const
{
    if (!mCameraCapabilities.contains(key))
        return 0;
    const QStringList parts = mCameraCapabilities.value(key).split(QLatin1Char('|'));
    if (parts.size() != 3 || index < 0 || index > 2)
        return 0;
    return parts.at(index).toInt();
}

bool Camera::supportsConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("CameraConfigurable"), mCameraCapabilities);
}
bool Camera::supportsFirstTimeExperience() const
{
    return cameraSupportsFunction(QStringLiteral("SupportsFirstTimeExperience"), mCameraCapabilities);
}
bool Camera::supportsRemountOnEject() const
{
    return cameraSupportsFunction(QStringLiteral("SupportsRemountOnEject"), mCameraCapabilities);
}
bool Camera::supportsUpdateConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("UpdateNoficationRequired"), mCameraCapabilities);
}
bool Camera::supportsVideoConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("VideoConfigurable"), mCameraCapabilities);
}
bool Camera::supportsVideoResolutionConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("VideoResolutionConfigurable"), mCameraCapabilities);
}
bool Camera::supportsVideoFrameRateConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("FrameRateConfigurable"), mCameraCapabilities);
}
bool Camera::supportsLightingConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("LightingConfiguration"), mCameraCapabilities);
}
bool Camera::supportsExtendedHiLoSettingsConfiguration() const
{
    return cameraSupportsFunction(QStringLiteral("ExtendedHiLoSettings"), mCameraCapabilities);
}
bool Camera::supportsBluetooth() const
{
    return cameraSupportsFunction(QStringLiteral("BluetoothAvailable"), mCameraCapabilities);
}
bool Camera::supportsGPS() const
{
    return cameraSupportsFunction(QStringLiteral("GpsAvailable"), mCameraCapabilities);
}
bool Camera::supportsCameraName() const
{
    return cameraSupportsFunction(QStringLiteral("CameraNameConfigurable"), mCameraCapabilities);
}
bool Camera::supportsLedOptions() const
{
    return cameraSupportsFunction(QStringLiteral("LedOptions"), mCameraCapabilities);
}
bool Camera::supportsLaserOptions() const
{
    return cameraSupportsFunction(QStringLiteral("LaserOptions"), mCameraCapabilities) && laserOptionsAllowed();
}
bool Camera::ledOptionsInverted() const
{
    return cameraSupportsFunction(QStringLiteral("LedOnOffInverted"), mCameraCapabilities);
}
bool Camera::laserOptionsInverted() const
{
    return cameraSupportsFunction(QStringLiteral("LaserOnOffInverted"), mCameraCapabilities);
}
bool Camera::firmwareTimeIsUTC() const
{
    return cameraSupportsFunction(QStringLiteral("TimeIsUTC"), mFirmwareValues);
}
bool Camera::optionalControlVisible(const QString& name) const
{
    return cameraSupportsFunction(name, mOptionalDialogControls);
}

int Camera::maximumFrameCaptureRate() const
{
    if (optionalControlVisible(QStringLiteral("mCaptureFrameRate100120FPSControls")))
        return 120;
    if (optionalControlVisible(QStringLiteral("mCaptureFrameRate5060FPSControls")))
        return 60;
    return 30;
}

int Camera::switchPositionCount() const
{
    const int count = cameraListValue(QStringLiteral("SwitchPostionCount"), mCameraCapabilities).toInt();
    return count == 0 ? 2 : count;
}

int Camera::baseFpsRateMultiplier() const
{
    const QString value = cameraListValue(QStringLiteral("BaseFpsRateMultiplier"), mCameraCapabilities);
    return value.isEmpty() ? 1 : value.toInt();
}

QStringList Camera::supportedVideoFormats(bool hi) const
{
    return cameraListValue(hi ? QStringLiteral("VideoFormats1") : QStringLiteral("VideoFormats2"),
                           mCameraCapabilities)
        .split(QStringLiteral("||"));
}

QStringList Camera::supportedBitRates() const
{
    return cameraListValue(QStringLiteral("BitrateFormats"), mCameraCapabilities).split(QLatin1Char('|'));
}

QStringList Camera::supportedStillFrameRates() const
{
    return cameraListValue(QStringLiteral("StillFramesEveryNSeconds"), mCameraCapabilities).split(QLatin1Char('|'));
}

QString Camera::firmwareVideoKey(bool hi) const
{
    return cameraListValue(hi ? QStringLiteral("FirmwareVideo1") : QStringLiteral("FirmwareVideo2"), mFirmwareValues);
}

QString Camera::firmwareTimeKey() const
{
    return cameraListValue(QStringLiteral("FirmwareTime"), mFirmwareValues);
}

QString Camera::hiSettingsPrefix() const
{
    return cameraListValue(QStringLiteral("SettingsPrefix1"), mFirmwareValues);
}

QString Camera::loSettingsPrefix() const
{
    return cameraListValue(QStringLiteral("SettingsPrefix2"), mFirmwareValues);
}

QString Camera::firmwareKeyValueSeparator() const
{
    QString value = cameraListValue(QStringLiteral("FirmwareValueSeparator"), mFirmwareValues);
    return value.replace(QLatin1String("\\t"), QLatin1String("\t"));
}

int Camera::minimumInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 0);
}
int Camera::maximumInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 1);
}
int Camera::defaultInternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("InternalMicrophoneSensitivity"), 2);
}
int Camera::minimumExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 0);
}
int Camera::maximumExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 1);
}
int Camera::defaultExternalMicrophoneSensitivity() const
{
    return getMicSensitivityValue(QStringLiteral("ExternalMicrophoneSensitivity"), 2);
}

// ---------------------------------------------------------------------------
// Identity

QString Camera::cameraName()
{
    if (mCameraName.isEmpty())
        mCameraName = QObject::tr("NOT A CAMERA", "undefined camera type name");
    return mCameraName;
}

void Camera::setCameraName(QString name)
{
    mCameraName = name;
    emit cameraNameChanged(this);
}

void Camera::setDefaultName(const QString& name)
{
    if (mCameraName.isEmpty())
        mCameraName = name;
}

namespace
{
QString twoDigits(int value)
{
    return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}
} // namespace

int Camera::firmwareVersionAsId(bool withBuild) const
{
    const QString text = QString::number(mFirmwareMajor) + twoDigits(mFirmwareMinor)
                         + (withBuild ? twoDigits(mFirmwareBuild) : QStringLiteral("00"));
    return text.toInt();
}

QString Camera::firmwareVersionAsString(bool withBuild) const
{
    if (!mFirmwareVersionText.isEmpty())
        return mFirmwareVersionText;
    QString text = QString::number(mFirmwareMajor) + QLatin1Char('.') + twoDigits(mFirmwareMinor);
    if (withBuild)
        text += QLatin1Char('.') + twoDigits(mFirmwareBuild);
    if (!mRegion.isEmpty())
        text += QLatin1Char(' ') + mRegion;
    return text;
}

bool Camera::laserOptionsAllowed() const
{
    return mRegion.toLower() != QLatin1String("japan");
}

// ---------------------------------------------------------------------------
// Files on the camera

bool Camera::resetDefaultFirmwareSettings()
{
    if (cameraSupportsFunction(QStringLiteral("FirmwareDefaultsVersion"), mCameraCapabilities))
    {
        const QString templatePath = defaultFirmwareFilePath();
        if (templatePath.isEmpty())
            return false;
        QFile source(templatePath);
        if (!source.open(QIODevice::ReadOnly))
        {
            QLOG_ERROR() << "Cannot read the settings template" << templatePath;
            return false;
        }
        const QByteArray bytes = source.readAll();
        // Through a temporary file on the card and a rename: a failed copy
        // leaves the old settings file.
        QSaveFile target(mFwRtcFilePath);
        target.setDirectWriteFallback(false);
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
        {
            QLOG_ERROR() << "Cannot write the default settings to" << mFwRtcFilePath;
            return false;
        }
        QFile::setPermissions(mFwRtcFilePath, QFile::permissions(mFwRtcFilePath) | QFile::ReadOwner | QFile::WriteOwner);
        return FirmwareIO::updateTimeOnCamera(this);
    }
    if (cameraSupportsFunction(QStringLiteral("UpdateTypeDOptions"), mCameraCapabilities))
        return FirmwareIO::setUpdateDefaultsFlag(this);
    return false;
}

bool Camera::copyFileToCameraRoot(const QString& sourcePath, const QString& fileName, QProgressDialog* dialog)
{
    const QString target = CameraCardFiles::rootFilePath(mRootPath, fileName);
    const QString temporary = mRootPath + QLatin1Char('/') + fileName + QStringLiteral(".tmp");
    if (dialog)
        dialog->reset();
    QFile::remove(temporary);
    const qint64 size = QFileInfo(sourcePath).size();
    bool ok = QFile::copy(sourcePath, temporary) && QFileInfo(temporary).size() == size;
    if (ok)
    {
        QFile::remove(target);
        ok = QFile::rename(temporary, target);
    }
    if (!ok)
    {
        QFile::remove(temporary);
        QLOG_ERROR() << "Could not copy" << sourcePath << "to the camera as" << fileName;
    }
    if (dialog)
        dialog->reset();
    return ok;
}

bool Camera::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    if (!info || info->mAvailableVersion <= firmwareVersionAsId(false))
        return false;
    if (info->mDownloadFailed || !info->mDownloadComplete)
        return false;
    return copyFileToCameraRoot(info->mLocalFilePath, info->mInstallName, dialog);
}

// ---------------------------------------------------------------------------
// Virtual answers of a plain camera

Camera::ConfigList* Camera::cameraCapabilitiesList()
{
    return nullptr;
}
Camera::ConfigList* Camera::firmwareValuesList()
{
    return nullptr;
}
Camera::ConfigList* Camera::optionalDialogControlsList()
{
    return nullptr;
}
QString Camera::cameraConfigFileName()
{
    return QString();
}
QString Camera::defaultFirmwareFilePath()
{
    return QString();
}
QString Camera::cameraTypeAsString()
{
    return QStringLiteral("undefined camera type");
}
QString Camera::cameraModelAsString()
{
    return QStringLiteral("PEXARU");
}
QString Camera::alwaysNewIniKey()
{
    return QString();
}
QString Camera::forceWebCuidCheckIniKey()
{
    return QString();
}

QString Camera::switchName(int position)
{
    return tr("Position %1", "configuration dialog switch 1 tab name, GPS, VIZO cameras").arg(position);
}

// ---------------------------------------------------------------------------
// Display texts

QString Camera::fovDegreesString(int degrees)
{
    return tr("%1 degrees").arg(degrees);
}

QString Camera::minutesPerGbString(int minutes)
{
    return tr("%1 min per GB").arg(minutes);
}

void Camera::setBatteryLife(const char* mode, const QString& low, const QString& med, const QString& high)
{
    const QString id = QLatin1String(mode);
    mBatteryLifeTexts.insert(id + QStringLiteral("-low"), low);
    mBatteryLifeTexts.insert(id + QStringLiteral("-med"), med);
    mBatteryLifeTexts.insert(id + QStringLiteral("-high"), high);
}

void Camera::setRecordingTime(const char* mode, int low, int med, int high)
{
    const QString id = QLatin1String(mode);
    if (low >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-low"), minutesPerGbString(low));
    if (med >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-med"), minutesPerGbString(med));
    if (high >= 0)
        mRecordingTimeTexts.insert(id + QStringLiteral("-high"), minutesPerGbString(high));
}

void Camera::setFieldOfView(const char* mode, int degrees)
{
    mFieldOfViewTexts.insert(QLatin1String(mode), fovDegreesString(degrees));
}

void Camera::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    mTextMapsInitialized = true;

    setBatteryLife(kRidurovIVVideo, tr("Medium"), tr("Short"), tr("Shortest"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Medium"));
    setBatteryLife(kActionHDVideo, tr("Medium"), tr("Shortest"), tr("Shortest"));
    setBatteryLife(kFullHDVideo, tr("Medium"), tr("Short"), tr("Shortest"));
    setBatteryLife(kTallHDVideo, tr("Medium"), tr("Medium"), tr("Short"));

    mVideoModeNames.insert(kFullHDVideo, tr("Full HD - 1080p"));
    mVideoModeNames.insert(kTallHDVideo, tr("Tall HD - 960p"));
    mVideoModeNames.insert(kActionHDVideo, tr("Action HD - 720p"));
    mVideoModeNames.insert(kRidurovIVVideo, tr("Travlen HD - 720p"));
    mVideoModeNames.insert(kFastSDVideo, tr("Fast SD - WVGA"));
    mVideoModeNames.insert(k5MpContinousStills, tr("Continuous Photos"));
    mVideoModeNames.insert(kWvga30Video, tr("WVGA - %1 FPS"));
    mVideoModeNames.insert(kWvga60Video, tr("WVGA - %1 FPS"));
    mVideoModeNames.insert(kWvga120Video, tr("WVGA - %1 FPS"));

    mVideoResolutionTexts.insert(kFullHDVideo, tr("1920 x 1080"));
    mVideoResolutionTexts.insert(kTallHDVideo, tr("1280 x 960"));
    mVideoResolutionTexts.insert(kActionHDVideo, tr("1280 x 720"));
    mVideoResolutionTexts.insert(kRidurovIVVideo, tr("1280 x 720"));
    mVideoResolutionTexts.insert(kFastSDVideo, tr("848x480"));
    mVideoResolutionTexts.insert(k5MpContinousStills, tr("2592 x 1944"));
    mVideoResolutionTexts.insert(kWvga30Video, tr("848x480"));
    mVideoResolutionTexts.insert(kWvga60Video, tr("848x480"));
    mVideoResolutionTexts.insert(kWvga120Video, tr("848x480"));

    for (const char* mode : {kFullHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, kWvga30Video,
                             kWvga60Video, kWvga120Video})
        mAspectRatioTexts.insert(QLatin1String(mode), tr("16:9"));
    mAspectRatioTexts.insert(kTallHDVideo, tr("4:3"));
    mAspectRatioTexts.insert(k5MpContinousStills, tr("4:3"));

    mBitRateNames.insert(QStringLiteral("low"), tr("Low"));
    mBitRateNames.insert(QStringLiteral("med"), tr("Medium"));
    mBitRateNames.insert(QStringLiteral("high"), tr("High"));

    setFieldOfView(kFullHDVideo, 111);
    setFieldOfView(kFastSDVideo, 111);
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, k5MpContinousStills, kWvga30Video,
                             kWvga60Video, kWvga120Video})
        setFieldOfView(mode, 135);
}
