#pragma once

#include "CameraConstants.h"
#include "CameraTypes.h"
#include "CameraUpdateInformation.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkReply;
class QProgressDialog;
class VHttp;

// One connected camera: where its volume is mounted, its identity from the
// settings file "FW_RTC.txt" (name, CUID, firmware version, region), its
// model code, the model's capability definition and display texts, and its
// firmware update record. The model classes derive from it; a development
// board and anything unrecognised are a plain Camera.
class Camera : public QObject
{
    Q_OBJECT

public:
    typedef QMap<QString, QString> ConfigList;

    Camera();
    Camera(QString& rootPath, QString& volumeName);
    ~Camera() override;

    // The camera of the model that the identity names, with its definition
    // read and its display texts filled. The caller owns it.
    static Camera* cameraFromPnpId(QString& identity, QString& rootPath, QString& volumeName);
    static int getCameraType(QString identity);

    // Capability definition.
    void initFunctionalityLists();
    static void cleanupConfigList(QStringList& lines);
    static void readConfigList(QStringList& lines, const char* section, ConfigList& list);
    bool cameraSupportsFunction(const QString& key, const ConfigList& list) const;
    static QString cameraListValue(const QString& key, const ConfigList& list);
    int getMicSensitivityValue(const QString& key, int index) const;

    bool supportsConfiguration() const;
    bool supportsFirstTimeExperience() const;
    bool supportsRemountOnEject() const;
    bool supportsUpdateConfiguration() const;
    bool supportsVideoConfiguration() const;
    bool supportsVideoResolutionConfiguration() const;
    bool supportsVideoFrameRateConfiguration() const;
    bool supportsLightingConfiguration() const;
    bool supportsExtendedHiLoSettingsConfiguration() const;
    bool supportsBluetooth() const;
    bool supportsGPS() const;
    bool supportsCameraName() const;
    bool supportsLedOptions() const;
    bool supportsLaserOptions() const;
    bool ledOptionsInverted() const;
    bool laserOptionsInverted() const;
    bool firmwareTimeIsUTC() const;
    bool optionalControlVisible(const QString& name) const;
    int maximumFrameCaptureRate() const;
    int switchPositionCount() const;
    int baseFpsRateMultiplier() const;
    QStringList supportedVideoFormats(bool hi) const;
    QStringList supportedBitRates() const;
    QStringList supportedStillFrameRates() const;
    QString firmwareVideoKey(bool hi) const;
    QString firmwareTimeKey() const;
    QString hiSettingsPrefix() const;
    QString loSettingsPrefix() const;
    QString firmwareKeyValueSeparator() const;
    int minimumInternalMicrophoneSensitivity() const;
    int maximumInternalMicrophoneSensitivity() const;
    int defaultInternalMicrophoneSensitivity() const;
    int minimumExternalMicrophoneSensitivity() const;
    int maximumExternalMicrophoneSensitivity() const;
    int defaultExternalMicrophoneSensitivity() const;

    // Identity.
    QString cameraName();
    void setCameraName(QString name);
    int firmwareVersionAsId(bool withBuild) const;
    QString firmwareVersionAsString(bool withBuild) const;
    bool laserOptionsAllowed() const;
    QString settingsFilePath() const { return mFwRtcFilePath; }

    // Replaces the settings file by the model's template (or asks the camera
    // to reset itself); true when that was done.
    bool resetDefaultFirmwareSettings();

    // Copies a file into the camera root under fileName: first to fileName
    // + ".tmp", checked for its size (and the MD5 digest when one is given),
    // and only then over the old file. On failure the temporary file is
    // removed, an old file of that name stays, and the answer is false.
    bool copyFileToCameraRoot(const QString& sourcePath, const QString& fileName, QProgressDialog* dialog,
                              const QString& expectedMd5 = QString());

    // Known cameras and product registration.
    bool cameraIsKnownLocally();
    void setCameraIsKnownLocally(const QString& cuid);
    // Asks the registration service once per camera object; with wait the
    // call returns when the answer is in (or the request timed out).
    bool cameraIsKnownOnServer(bool wait);
    bool cameraIsKnown(bool wait);
    void setCameraIsKnownOnServer(const QString& firstName, const QString& lastName, const QString& email,
                                  const QString& cuid);
    // Sends a product registration; true when the request finished without
    // a network error.
    bool sendCuidToServer(const QString& firstName, const QString& lastName, const QString& email,
                          const QString& cuid);
    // The registration body: a JSON object with the members email,
    // first_name, last_name, serial_no, camera and test, in that order.
    static QByteArray registrationBody(const QString& encodedEmail, const QString& firstName,
                                       const QString& lastName, const QString& cuid, const QString& model);
    // "@", "." and "+" as "%40", "%2E" and "%2B".
    static QString encodeRegistrationEmail(const QString& email);

    // Bounds of the waits of a firmware install: for the download to end,
    // and for one copy into the camera root (milliseconds).
    static void setDownloadWaitTimeout(int milliseconds);
    static int downloadWaitTimeout();
    static void setCopyTimeout(int milliseconds);
    static int copyTimeout();

    static QString fovDegreesString(int degrees);
    static QString minutesPerGbString(int minutes);

    virtual ConfigList* cameraCapabilitiesList();
    virtual ConfigList* firmwareValuesList();
    virtual ConfigList* optionalDialogControlsList();
    virtual void initTextMaps();
    virtual QString cameraConfigFileName();
    virtual QString defaultFirmwareFilePath();
    virtual QString cameraTypeAsString();
    virtual QString cameraModelAsString();
    virtual QString alwaysNewIniKey();
    virtual QString forceWebCuidCheckIniKey();
    virtual bool updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog);
    virtual QString switchName(int position);

    // Identity, read by the camera list, the settings file and the updaters.
    QString mRootPath;
    QString mFwRtcFilePath;
    QString mVolumeName;
    int mCameraType = kCameraTypeNotACamera;
    QString mCuid;
    QString mRegion;
    bool mKnownOnServer = false;
    CameraUpdateInformation mUpdateInfo;

    // Display texts of the video modes (keys: mode ids, and mode-bitrate
    // word for battery life and recording time).
    QMap<QString, QString> mVideoModeNames;
    QMap<QString, QString> mVideoResolutionTexts;
    QMap<QString, QString> mBatteryLifeTexts;
    QMap<QString, QString> mRecordingTimeTexts;
    QMap<QString, QString> mFieldOfViewTexts;
    QMap<QString, QString> mAspectRatioTexts;
    QMap<QString, QString> mBitRateNames;
    // The names the settings editor knows these maps by.
    QMap<QString, QString>& mVideoModeTitles = mVideoModeNames;
    QMap<QString, QString>& mResolutionTexts = mVideoResolutionTexts;
    QMap<QString, QString>& mBitRateTexts = mBitRateNames;

    // The file being copied into the camera root, and the dialog showing it.
    qint64 mCopySize = 0;
    QPointer<QProgressDialog> mCopyDialog;

signals:
    void cameraNameChanged(const Camera* camera);
    // Wake the waits for the known-camera query and the registration.
    void knownQueryEnded();
    void registrationEnded();

private slots:
    void updateCopyProgress(qint64 bytesWritten, qint64 bytesTotal);
    void cuidPostFinished();
    void registerRequestFinished();

protected:
    // The base update, then the settings file's update flag so the camera
    // installs the copied image (the models that read the flag use this).
    bool updateFirmwareAndFlagIt(CameraUpdateInformation* info, QProgressDialog* dialog);
    void setBatteryLife(const char* mode, const QString& low, const QString& med, const QString& high);
    // A negative number leaves that entry out.
    void setRecordingTime(const char* mode, int low, int med, int high);
    void setFieldOfView(const char* mode, int degrees);
    // The default name of a model, when the settings file gave none.
    void setDefaultName(const QString& name);

    bool mTextMapsInitialized = false;
    QString mCameraName;
    int mFirmwareMajor = 0;
    int mFirmwareMinor = 0;
    int mFirmwareBuild = 0;
    QString mFirmwareVersionText;
    ConfigList mCameraCapabilities;
    ConfigList mFirmwareValues;
    ConfigList mOptionalDialogControls;

private:
    Q_DISABLE_COPY(Camera)

    // The query whether the service knows the CUID (owned), and the running
    // registration request (owned while it runs).
    VHttp* mKnownQuery = nullptr;
    QObject* mKnownQueryReply = nullptr;
    bool mKnownQueryFinished = false;
    VHttp* mRegisterRequest = nullptr;
    QNetworkReply* mRegisterReply = nullptr;
    bool mRegisterDone = false;
    bool mRegisterSucceeded = false;
};

// The auto-player is not part of this system: every function answers a
// constant and does nothing.
class RunAutoPlayerUtils
{
public:
    static bool autoPlayerRunPreference() { return false; }
    static bool setAutoPlayerRunPreference(bool) { return true; }
    static bool syncAutoplayerRunState() { return true; }
    static bool startAutoplayer() { return true; }
    static bool stopAutoplayer() { return true; }
};

// Registers the camera resources (definitions and settings templates).
void mwInitCameraResources();
