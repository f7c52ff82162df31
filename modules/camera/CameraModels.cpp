/*
 * Defines the camera models that derive from Camera. Each constructor sets the model code on the
 * camera and on its update record, the default name and the update record's model key. The
 * overrides give the model's capability definition and settings template as Qt resource paths, its
 * type and model strings, and its switch tab names. Each initTextMaps fills the base maps first
 * and then adds per-mode battery life, recording time and field of view. The Vyra, Vyra2, Vyra3
 * and Ridi1700 models send firmware updates through updateFirmwareAndFlagIt; the other four keep
 * the base update.
 */
#include "CameraModels.h"

#include "FirmwareIO.h"

#include <QCoreApplication>

CameraTravlen1080::CameraTravlen1080(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    // Set on the camera, which CameraList compares when it looks up a camera, and on the update
    // record just below.
    mCameraType = kCameraType1080;
    setDefaultName(QObject::tr("RidurovIV 1080p", "Travlen 1080 camera name"));
    mUpdateInfo.mCameraType = kCameraType1080;
    mUpdateInfo.mModelKey = QStringLiteral("1080");
}

QString CameraTravlen1080::cameraConfigFileName()
{
    // Qt resource path (":/" prefix) of this model's capability definition.
    return QStringLiteral(":/configurations/cameraTravlen1080Config.txt");
}

QString CameraTravlen1080::defaultFirmwareFilePath()
{
    // One settings template for this model, whatever the region.
    return QStringLiteral(":/firmware/FW_RTC_Travlen1080.txt");
}

QString CameraTravlen1080::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_HD_1080");
}

QString CameraTravlen1080::cameraModelAsString()
{
    return QStringLiteral("RidurovIV 1080");
}

QString CameraTravlen1080::switchName(int position)
{
    // Only position 2 is the LO tab; position 1 and every other number give the HI name.
    if (position == 2)
        return tr("LO Switch", "configuration dialog switch 2 tab name, 1080 camera");
    return tr("HI Switch", "configuration dialog switch 1 tab name, 1080 camera");
}

void CameraTravlen1080::initTextMaps()
{
    // A second call returns at once, so the model's entries are added only once.
    if (mTextMapsInitialized)
        return;
    // Base texts first, then this model's entries on top.
    Camera::initTextMaps();
    // Battery life per bit rate, in the order low, medium, high; e.g. ridurovIV gives Long at low
    // and Medium at medium and high.
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Long"));
    setBatteryLife(kActionHDVideo, tr("Medium"), tr("Shortest"), tr("Shortest"));
    // Recording time per bit rate, low to high; e.g. fullHD gives 15 at low, 10 at medium and 8 at
    // high. This model sets no field of view.
    setRecordingTime(kFullHDVideo, 15, 10, 8);
    setRecordingTime(kTallHDVideo, 20, 15, 10);
    setRecordingTime(kActionHDVideo, 12, 8, 7);
    setRecordingTime(kRidurovIVVideo, 30, 18, 15);
    setRecordingTime(kFastSDVideo, 60, 40, 30);
}

CameraTravlen::CameraTravlen(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraType720;
    setDefaultName(QObject::tr("RidurovIV", "Travlen 720 camera name"));
    mUpdateInfo.mCameraType = kCameraType720;
    mUpdateInfo.mModelKey = QStringLiteral("720");
}

QString CameraTravlen::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenConfig.txt");
}

QString CameraTravlen::defaultFirmwareFilePath()
{
    return QStringLiteral(":/firmware/FW_RTC_Travlen.txt");
}

QString CameraTravlen::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_HD");
}

QString CameraTravlen::cameraModelAsString()
{
    return QStringLiteral("RidurovIV");
}

QString CameraTravlen::switchName(int position)
{
    // Same layout as the 1080 model: position 2 is the SD tab and every other number the HD tab.
    if (position == 2)
        return tr("SD Switch", "configuration dialog switch 2 tab name, 720 camera");
    return tr("HD Switch", "configuration dialog switch 1 tab name, 720 camera");
}

void CameraTravlen::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    // This model adds recording times for two modes only and no battery life or field of view.
    setRecordingTime(kRidurovIVVideo, 30, 18, 15);
    setRecordingTime(kFastSDVideo, 60, 40, 30);
}

CameraTravlenGPS::CameraTravlenGPS(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeGPS;
    setDefaultName(QObject::tr("TravlenGPS", "Travlen GPS camera name"));
    mUpdateInfo.mCameraType = kCameraTypeGPS;
    mUpdateInfo.mModelKey = QStringLiteral("GPS");
}

QString CameraTravlenGPS::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenGPSConfig.txt");
}

QString CameraTravlenGPS::defaultFirmwareFilePath()
{
    return QStringLiteral(":/firmware/FW_RTC_TravlenGPS.txt");
}

QString CameraTravlenGPS::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_GPS");
}

QString CameraTravlenGPS::cameraModelAsString()
{
    return QStringLiteral("TravlenGPS");
}

void CameraTravlenGPS::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    // The 1080 model's entries without the actionHD battery life; this model keeps the base switch
    // names.
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Long"));
    setRecordingTime(kFullHDVideo, 15, 10, 8);
    setRecordingTime(kTallHDVideo, 20, 15, 10);
    setRecordingTime(kActionHDVideo, 12, 8, 7);
    setRecordingTime(kRidurovIVVideo, 30, 18, 15);
    setRecordingTime(kFastSDVideo, 60, 40, 30);
}

CameraTravlenVizo::CameraTravlenVizo(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeVizo;
    setDefaultName(QObject::tr("Travlen Vizo", "Travlen Vizo camera name"));
    mUpdateInfo.mCameraType = kCameraTypeVizo;
    mUpdateInfo.mModelKey = QStringLiteral("Vizo");
}

QString CameraTravlenVizo::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenVizoConfig.txt");
}

QString CameraTravlenVizo::defaultFirmwareFilePath()
{
    return QStringLiteral(":/firmware/FW_RTC_TravlenVizo.txt");
}

QString CameraTravlenVizo::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_VIZO");
}

QString CameraTravlenVizo::cameraModelAsString()
{
    return QStringLiteral("Travlen+");
}

void CameraTravlenVizo::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    // Battery and recording entries as for the GPS model, plus field of view.
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Long"));
    setRecordingTime(kFullHDVideo, 15, 10, 8);
    setRecordingTime(kTallHDVideo, 20, 15, 10);
    setRecordingTime(kActionHDVideo, 12, 8, 7);
    setRecordingTime(kRidurovIVVideo, 30, 18, 15);
    setRecordingTime(kFastSDVideo, 60, 40, 30);
    // Field of view in degrees: 125 for fullHD, 170 for every mode in the loop, stills included.
    setFieldOfView(kFullHDVideo, 125);
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, k5MpContinousStills})
        setFieldOfView(mode, 170);
}

CameraTravlenVyra::CameraTravlenVyra(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeVyra;
    setDefaultName(QObject::tr("TravlenVYRA", "Travlen Vyra camera name"));
    mUpdateInfo.mCameraType = kCameraTypeVyra;
    mUpdateInfo.mModelKey = QStringLiteral("Vyra");
}

QString CameraTravlenVyra::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenVyraConfig.txt");
}

QString CameraTravlenVyra::defaultFirmwareFilePath()
{
    // The region is compared lowercased, so "Japan" and "JAPAN" both pick the Japanese template;
    // any other region, empty included, gets the standard one.
    if (mRegion.toLower() == QLatin1String("japan"))
        return QStringLiteral(":/firmware/FW_RTC_TravlenVyra_Japan.txt");
    return QStringLiteral(":/firmware/FW_RTC_TravlenVyra.txt");
}

QString CameraTravlenVyra::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_VYRA");
}

QString CameraTravlenVyra::cameraModelAsString()
{
    return QStringLiteral("TravlenVYRA");
}

bool CameraTravlenVyra::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    // The flagging update replaces the base one for this model.
    return updateFirmwareAndFlagIt(info, dialog);
}

QString CameraTravlenVyra::switchName(int)
{
    // One tab name whatever the position.
    return tr("Video/Audio");
}

void CameraTravlenVyra::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    // -1 leaves the medium entry out, so fullHD keeps only 15 at low and 8 at high; battery life
    // is given for ridurovIV only.
    setRecordingTime(kFullHDVideo, 15, -1, 8);
    setRecordingTime(kTallHDVideo, 20, -1, 10);
    setRecordingTime(kRidurovIVVideo, 30, -1, 15);
    setFieldOfView(kFullHDVideo, 125);
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, k5MpContinousStills})
        setFieldOfView(mode, 170);
}

CameraTravlenRidi1700::CameraTravlenRidi1700(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeRidi1700;
    setDefaultName(QObject::tr("Travlen+2", "Travlen Vizo camera name"));
    mUpdateInfo.mCameraType = kCameraTypeRidi1700;
    // The model key is used exactly as written, underscore included.
    mUpdateInfo.mModelKey = QStringLiteral("Vizo2_");
}

QString CameraTravlenRidi1700::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenRidi1700Config.txt");
}

QString CameraTravlenRidi1700::defaultFirmwareFilePath()
{
    return QStringLiteral(":/firmware/FW_RTC_TravlenRidi1700.txt");
}

QString CameraTravlenRidi1700::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_RIDI1700");
}

QString CameraTravlenRidi1700::cameraModelAsString()
{
    return QStringLiteral("Travlen+2");
}

QString CameraTravlenRidi1700::alwaysNewIniKey()
{
    // Only Ridi1700, Vyra2 and Vyra3 return their own keys for these two settings; the other
    // models keep the base ones.
    return QStringLiteral("TravlenRidi1700AlwaysNew");
}

QString CameraTravlenRidi1700::forceWebCuidCheckIniKey()
{
    return QStringLiteral("TravlenRidi1700ForceWebCuidCheck");
}

bool CameraTravlenRidi1700::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    return updateFirmwareAndFlagIt(info, dialog);
}

void CameraTravlenRidi1700::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    setBatteryLife(kFastSDVideo, tr("Longest"), tr("Long"), tr("Long"));
    // The three wvga modes share fastSD's battery life texts.
    setBatteryLife(kWvga30Video, tr("Longest"), tr("Long"), tr("Long"));
    setBatteryLife(kWvga60Video, tr("Longest"), tr("Long"), tr("Long"));
    setBatteryLife(kWvga120Video, tr("Longest"), tr("Long"), tr("Long"));
    // Most modes get the same time at every bit rate, e.g. 9 for fullHD; fastSD keeps 60, 40 and
    // 30.
    setRecordingTime(kFullHDVideo, 9, 9, 9);
    setRecordingTime(kTallHDVideo, 11, 11, 11);
    setRecordingTime(kActionHDVideo, 9, 9, 9);
    setRecordingTime(kRidurovIVVideo, 11, 11, 11);
    setRecordingTime(kFastSDVideo, 60, 40, 30);
    setRecordingTime(kWvga30Video, 17, 17, 17);
    setRecordingTime(kWvga60Video, 14, 14, 14);
    setRecordingTime(kWvga120Video, 11, 11, 11);
    setFieldOfView(kFullHDVideo, 125);
    // Every mode but fullHD gets 170 degrees, the three wvga modes included.
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, k5MpContinousStills, kWvga30Video, kWvga60Video, kWvga120Video})
        setFieldOfView(mode, 170);
}

CameraTravlenVyra2::CameraTravlenVyra2(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeVyra2;
    setDefaultName(QObject::tr("TravlenVYRA2", "Travlen Vyra camera name"));
    mUpdateInfo.mCameraType = kCameraTypeVyra2;
    mUpdateInfo.mModelKey = QStringLiteral("Vyra2_");
}

QString CameraTravlenVyra2::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenVyra2Config.txt");
}

QString CameraTravlenVyra2::defaultFirmwareFilePath()
{
    // Same region choice as the Vyra model, with this model's two templates.
    if (mRegion.toLower() == QLatin1String("japan"))
        return QStringLiteral(":/firmware/FW_RTC_TravlenVyra2_Japan.txt");
    return QStringLiteral(":/firmware/FW_RTC_TravlenVyra2.txt");
}

QString CameraTravlenVyra2::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_VYRA2");
}

QString CameraTravlenVyra2::cameraModelAsString()
{
    return QStringLiteral("TravlenVYRA2");
}

QString CameraTravlenVyra2::alwaysNewIniKey()
{
    return QStringLiteral("TravlenVyra2AlwaysNew");
}

QString CameraTravlenVyra2::forceWebCuidCheckIniKey()
{
    return QStringLiteral("TravlenVyra2ForceWebCuidCheck");
}

bool CameraTravlenVyra2::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    return updateFirmwareAndFlagIt(info, dialog);
}

QString CameraTravlenVyra2::switchName(int)
{
    return tr("Video/Audio");
}

void CameraTravlenVyra2::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    // As for Vyra, the medium entry is left out of each mode, here for actionHD too.
    setRecordingTime(kFullHDVideo, 15, -1, 8);
    setRecordingTime(kTallHDVideo, 20, -1, 10);
    setRecordingTime(kActionHDVideo, 12, -1, 7);
    setRecordingTime(kRidurovIVVideo, 30, -1, 15);
    setFieldOfView(kFullHDVideo, 125);
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, k5MpContinousStills})
        setFieldOfView(mode, 170);
}

CameraTravlenVyra3::CameraTravlenVyra3(QString& rootPath, QString& volumeName) : Camera(rootPath, volumeName)
{
    mCameraType = kCameraTypeVyra3;
    setDefaultName(QObject::tr("TravlenVYRA3", "Travlen Vyra camera name"));
    mUpdateInfo.mCameraType = kCameraTypeVyra3;
    mUpdateInfo.mModelKey = QStringLiteral("Vyra3_");
}

QString CameraTravlenVyra3::cameraConfigFileName()
{
    return QStringLiteral(":/configurations/cameraTravlenVyra3Config.txt");
}

QString CameraTravlenVyra3::defaultFirmwareFilePath()
{
    // Same region choice again, with this model's templates.
    if (mRegion.toLower() == QLatin1String("japan"))
        return QStringLiteral(":/firmware/FW_RTC_TravlenVyra3_Japan.txt");
    return QStringLiteral(":/firmware/FW_RTC_TravlenVyra3.txt");
}

QString CameraTravlenVyra3::cameraTypeAsString()
{
    return QStringLiteral("TRAVLEN_VYRA3");
}

QString CameraTravlenVyra3::cameraModelAsString()
{
    return QStringLiteral("TravlenVYRA3");
}

QString CameraTravlenVyra3::alwaysNewIniKey()
{
    return QStringLiteral("TravlenVyra3AlwaysNew");
}

QString CameraTravlenVyra3::forceWebCuidCheckIniKey()
{
    return QStringLiteral("TravlenVyra3ForceWebCuidCheck");
}

bool CameraTravlenVyra3::updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog)
{
    return updateFirmwareAndFlagIt(info, dialog);
}

QString CameraTravlenVyra3::switchName(int)
{
    return tr("Video/Audio");
}

void CameraTravlenVyra3::initTextMaps()
{
    if (mTextMapsInitialized)
        return;
    Camera::initTextMaps();
    setBatteryLife(kRidurovIVVideo, tr("Long"), tr("Medium"), tr("Medium"));
    // Battery life as for Ridi1700 on the wvga modes, but no fastSD entry.
    setBatteryLife(kWvga30Video, tr("Longest"), tr("Long"), tr("Long"));
    setBatteryLife(kWvga60Video, tr("Longest"), tr("Long"), tr("Long"));
    setBatteryLife(kWvga120Video, tr("Longest"), tr("Long"), tr("Long"));
    // Unlike Vyra and Vyra2, every listed mode gets a medium time.
    setRecordingTime(kFullHDVideo, 15, 11, 8);
    setRecordingTime(kTallHDVideo, 20, 15, 10);
    setRecordingTime(kActionHDVideo, 12, 19, 7);
    setRecordingTime(kRidurovIVVideo, 30, 22, 15);
    setRecordingTime(kWvga30Video, 17, 17, 17);
    setRecordingTime(kWvga60Video, 14, 14, 14);
    setRecordingTime(kWvga120Video, 11, 11, 11);
    setFieldOfView(kFullHDVideo, 125);
    // Field of view matches Ridi1700: 125 for fullHD and 170 for the rest, the wvga modes
    // included.
    for (const char* mode : {kTallHDVideo, kActionHDVideo, kRidurovIVVideo, kFastSDVideo, k5MpContinousStills, kWvga30Video, kWvga60Video, kWvga120Video})
        setFieldOfView(mode, 170);
}
