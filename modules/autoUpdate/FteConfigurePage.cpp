/*
 * Lets the user pick, for each switch position of a camera, a video mode and, for the
 * continuous-photo mode, a still interval. initPage() reads the camera's three settings maps,
 * fills both menu pairs with the same items and selects the values found on the card. The
 * selection slots keep mMode1/2 and mInterval1/2 in step with the menus and mark the page changed.
 * commitChanges() writes these values back together with the frame rate and the UTC offset. It
 * writes nothing unless initPage() managed to read the settings file.
 */
#include "FteConfigurePage.h"

#include "AutoUpdateResources.h"

#include <Camera.h>
#include <CameraConstants.h>
#include <CameraTypes.h>
#include <CameraUpdateInformation.h>
#include <FirmwareIO.h>
#include <QsLog.h>
#include <VStringUtils.h>

#include <QComboBox>
#include <QLabel>
#include <QLocale>

namespace
{
const char* const kModeKey = "RES";
const char* const kIntervalKey = "SFPS";
// The mode value under which the interval menu is shown and the interval key is written.
const char* const kContinuousPhotos = "P";
} // namespace

FteConfigurePage::FteConfigurePage(Camera* camera, QWidget* parent) : VWizardPage(parent), mCamera(camera)
{
    Q_ASSERT(camera);
    mwInitAutoUpdateResources();
    mUi.setupUi(this);
    const int type = camera->mCameraType;
    if (type == kCameraTypeVyra2 || type == kCameraTypeVyra3) {
        mUi.mFteBody1Text->setText(tr("You can set your camera to capture video at different resolutions and rates."));
        mUi.mBackOfCameraImageLabel->setPixmap(QPixmap(QStringLiteral(":/Images/welcomeVYRA.jpg")));
    }
    if (type == kCameraTypeVyra2) {
        // One position: the picture moves up, and the position needs no name.
        if (QLayoutItem* spacer = mUi.mImageLayout->itemAt(0)) {
            mUi.mImageLayout->removeItem(spacer);
            delete spacer;
        }
        mUi.mSwitchPosition1TextLabel->hide();
        mUi.mSwitchPosition1ImageLabel->hide();
    }
    // Computed once and used both for the menu texts and for the FPS value written on commit.
    mLocalFrameRate = localFrameRate();
    // Taken at construction, so commitChanges() writes the offset as it was when the page was
    // built.
    mUtcOffset = FirmwareIO::utcOffsetAsString(true);
}

int FteConfigurePage::localFrameRate()
{
    QStringList ntscCountries;
    VStringUtils::readStringListFromFile(QStringLiteral(":/NtscUsingCountryCodes.txt"), ntscCountries);
    const QString country = CameraUpdateInformation::countryOfLocaleName(QLocale::system().name()).toUpper();
    // An unknown country or an unreadable list falls back to 30.
    if (country.isEmpty() || ntscCountries.isEmpty())
        return 30;
    // Listed countries get 30, every other country gets 25.
    return ntscCountries.contains(country) ? 30 : 25;
}

QString FteConfigurePage::findFirmwareValue(SettingsMap& map, const QString& key)
{
    return map.find(key);
}

void FteConfigurePage::initPage()
{
    mSettingsRead =
        FirmwareIO::readFirmwareSettingsFromCamera(mSwitch1Settings, mSwitch2Settings, mGlobalSettings, mCamera, false);
    if (!mSettingsRead)
        QLOG_WARN() << "FteConfigurePage: cannot read the camera settings file" << mCamera->settingsFilePath();
    mPositions = mCamera->switchPositionCount();
    // The menus must be filled before setMenusToVideoMode, which selects items by their data.
    mCamera->initTextMaps();
    setVideoMenuForCamera(mCamera);
    setStillFrameRateMenuForCamera(mCamera);

    mMode1 = findFirmwareValue(mSwitch1Settings, QLatin1String(kModeKey));
    // A missing or non-numeric interval becomes 0; setMenusToVideoMode then picks the first
    // interval unless an item has that value.
    mInterval1 = findFirmwareValue(mSwitch1Settings, QLatin1String(kIntervalKey)).toInt();
    setMenusToVideoMode(mMode1, mUi.mVideoMode1ComboBox, mUi.mPhotoRateMode1ComboBox, mUi.mPhotoRate1Label, mInterval1);
    // Connected only now: the initial selection is no change of the user's.
    connect(mUi.mVideoMode1ComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FteConfigurePage::currentVideoIndexChanged);
    connect(mUi.mPhotoRateMode1ComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &FteConfigurePage::currentFpsIndexChanged);

    if (mPositions == 2) {
        mMode2 = findFirmwareValue(mSwitch2Settings, QLatin1String(kModeKey));
        mInterval2 = findFirmwareValue(mSwitch2Settings, QLatin1String(kIntervalKey)).toInt();
        setMenusToVideoMode(mMode2, mUi.mVideoMode2ComboBox, mUi.mPhotoRateMode2ComboBox, mUi.mPhotoRate2Label,
                            mInterval2);
        connect(mUi.mVideoMode2ComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FteConfigurePage::currentVideoIndexChanged);
        connect(mUi.mPhotoRateMode2ComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &FteConfigurePage::currentFpsIndexChanged);
    } else {
        mUi.mPosition2Frame->hide();
    }
}

QString FteConfigurePage::videoModeText(const QString& id) const
{
    // A mode without a display text shows its id.
    const QString text = mCamera->mVideoModeNames.value(id, id);
    // With a local rate of 25, HD gets " / 50fps"; the WVGA modes fill their text's placeholder
    // with 25, 50 and 100.
    if (id == QLatin1String(kActionHDVideo))
        return text + tr(" / %1fps").arg(2 * mLocalFrameRate);
    if (id == QLatin1String(kWvga30Video))
        return text.arg(mLocalFrameRate);
    if (id == QLatin1String(kWvga60Video))
        return text.arg(2 * mLocalFrameRate);
    if (id == QLatin1String(kWvga120Video))
        return text.arg(4 * mLocalFrameRate);
    if (id == QLatin1String(k5MpContinousStills))
        return text + QStringLiteral(" - 2592 x 1944");
    return text;
}

void FteConfigurePage::setVideoMenuForCamera(Camera* camera)
{
    const QStringList formats = camera->supportedVideoFormats(true);
    for (const QString& format : formats) {
        // Each entry is "id|value": the id picks the shown text, and the value is the item data
        // written under the mode key. An entry without '|' gets empty data.
        const QStringList parts = format.split(QLatin1Char('|'));
        const QString id = parts.value(0);
        const QString value = parts.value(1);
        const QString text = videoModeText(id);
        mUi.mVideoMode1ComboBox->addItem(text, value);
        mUi.mVideoMode2ComboBox->addItem(text, value);
    }
}

void FteConfigurePage::setStillFrameRateMenuForCamera(Camera* camera)
{
    const QStringList intervals = camera->supportedStillFrameRates();
    for (const QString& seconds : intervals) {
        // Only "1" takes the singular text; the item data stays the seconds string, which commit
        // reads back with toInt.
        const QString text = seconds == QLatin1String("1")
                                 ? tr("%1 second", "still frame ever %1 second (singular)").arg(seconds)
                                 : tr("%1 seconds", "still frame ever %1 seconds").arg(seconds);
        mUi.mPhotoRateMode1ComboBox->addItem(text, seconds);
        mUi.mPhotoRateMode2ComboBox->addItem(text, seconds);
    }
    // These calls run before initPage connects the slots, so they never mark the page changed.
    mUi.mPhotoRateMode1ComboBox->setCurrentIndex(0);
    mUi.mPhotoRateMode2ComboBox->setCurrentIndex(0);
}

void FteConfigurePage::setMenusToVideoMode(const QString& mode, QComboBox* videoMenu, QComboBox* intervalMenu,
                                           QLabel* intervalLabel, int interval)
{
    // A mode not in the menu yields -1, which leaves the menu with no selection.
    videoMenu->setCurrentIndex(videoMenu->findData(mode, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The interval menu is hidden for every other mode, but the stored interval is kept.
    if (mode != QLatin1String(kContinuousPhotos)) {
        intervalLabel->hide();
        intervalMenu->hide();
        return;
    }
    intervalLabel->show();
    intervalMenu->show();
    int index = -1;
    // An interval of -1 skips the search; otherwise the first item whose data equals the interval
    // wins.
    for (int i = 0; interval != -1 && i < intervalMenu->count() && index < 0; ++i) {
        if (intervalMenu->itemData(i).toInt() == interval)
            index = i;
    }
    intervalMenu->setCurrentIndex(index < 0 ? 0 : index);
}

void FteConfigurePage::currentVideoIndexChanged(int index)
{
    // Both positions share this slot, so the sender tells which position's mode changed.
    if (sender() == mUi.mVideoMode1ComboBox) {
        mMode1 = mUi.mVideoMode1ComboBox->itemData(index).toString();
        // Passing -1 puts the interval menu on its first item when the new mode is continuous
        // photos.
        setMenusToVideoMode(mMode1, mUi.mVideoMode1ComboBox, mUi.mPhotoRateMode1ComboBox, mUi.mPhotoRate1Label, -1);
        mChanged = true;
    } else if (sender() == mUi.mVideoMode2ComboBox) {
        mMode2 = mUi.mVideoMode2ComboBox->itemData(index).toString();
        setMenusToVideoMode(mMode2, mUi.mVideoMode2ComboBox, mUi.mPhotoRateMode2ComboBox, mUi.mPhotoRate2Label, -1);
        mChanged = true;
    }
}

void FteConfigurePage::currentFpsIndexChanged(int index)
{
    if (sender() == mUi.mPhotoRateMode1ComboBox) {
        mInterval1 = mUi.mPhotoRateMode1ComboBox->itemData(index).toInt();
        mChanged = true;
    } else if (sender() == mUi.mPhotoRateMode2ComboBox) {
        mInterval2 = mUi.mPhotoRateMode2ComboBox->itemData(index).toInt();
        mChanged = true;
    }
}

bool FteConfigurePage::commitChanges()
{
    // The camera object was destroyed after the page was built.
    if (!mCamera) {
        QLOG_ERROR() << "FteConfigurePage: camera settings not written, the camera is gone";
        return false;
    }
    if (!mSettingsRead) {
        // The writer would rebuild the file from what it finds now; what the
        // user saw was not the card's settings, so nothing is written.
        QLOG_ERROR() << "FteConfigurePage: camera settings not written, the settings file could not be read"
                     << mCamera->settingsFilePath();
        return false;
    }
    // Mode and interval lines are rewritten only after a user pick. The FPS line below is written
    // on every commit.
    if (mChanged) {
        const QString modeKey = QLatin1String(kModeKey);
        const QString intervalKey = QLatin1String(kIntervalKey);
        // A position without a mode (the second of a one-position camera)
        // has no lines in the file and gets none.
        if (!mMode1.isEmpty()) {
            mSwitch1Settings.settingChanged(modeKey, mMode1);
            // An interval is written only with the continuous-photo mode; other modes leave the
            // interval line as read.
            if (mMode1 == QLatin1String(kContinuousPhotos))
                mSwitch1Settings.settingChanged(intervalKey, QString::number(mInterval1));
        }
        if (!mMode2.isEmpty()) {
            mSwitch2Settings.settingChanged(modeKey, mMode2);
            if (mMode2 == QLatin1String(kContinuousPhotos))
                mSwitch2Settings.settingChanged(intervalKey, QString::number(mInterval2));
        }
    }
    // The local rate is scaled by the camera's multiplier; for example, 25 with a multiplier of 2
    // writes 50.
    mGlobalSettings.settingChanged(QStringLiteral("FPS"),
                                   QString::number(mLocalFrameRate * mCamera->baseFpsRateMultiplier()));
    // A file without an offset line gets none.
    if (mGlobalSettings.contains(QStringLiteral("UTC_OFFSET")))
        mGlobalSettings.settingChanged(QStringLiteral("UTC_OFFSET"), mUtcOffset);
    if (!FirmwareIO::writeFirmwareSettingsToCamera(mSwitch1Settings, mSwitch2Settings, mGlobalSettings, mCamera, false,
                                                   false)) {
        QLOG_ERROR() << "FteConfigurePage: cannot write the camera settings file" << mCamera->settingsFilePath();
        // A false result makes FirstTimeExperienceDialog warn the user, though the wizard still
        // closes.
        return false;
    }
    return true;
}
