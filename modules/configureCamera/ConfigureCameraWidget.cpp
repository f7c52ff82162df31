/*
 * A camera settings editor. Controls carry a key property, and optionally a value or a
 * '|'-separated value list, and are bound to three SettingsMap objects: a global one and one for
 * each switch position. A load reads the camera's file into the maps with change handling off,
 * fits pages, tabs and controls to the camera model, and then fills the controls from the maps. A
 * control's change goes into the map chosen by its place in the widget tree and by the current
 * switch. Saving writes all three maps through FirmwareIO when any of them is dirty; leaving after
 * a save tells the user to eject the camera.
 */
#include "ConfigureCameraWidget.h"

#include <QPointer>

#include "LightingWidget.h"
#include "SideTabBar.h"
#include "Utf8Validator.h"
#include "VTabMatrixWidget.h"
#include "VideoQualityWidget.h"

#include <Camera.h>
#include <CameraCardFiles.h>
#include <CameraList.h>
#include <FirmwareIO.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VUiUtils.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QCheckBox>
#include <QBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QsLog.h>

namespace
{
// Names of the dynamic properties: a control's key and its value or value list, and, on a
// container, the name of the map its controls write to ("switch" or "universal").
const char* const kFirmwareKey = "FirmwareKey";
const char* const kFirmwareValue = "FirmwareValue";
const char* const kSettingsMap = "settingsMap";
const char* const kSwitchMap = "switch";
const char* const kUniversalMap = "universal";

// The optional controls, in the order they are applied.
const char* const kOptionalControls[] = {
    "mLedControls",
    "mWhiteBalanceControls",
    "mExternalMicSensitivityControls",
    "mCameraBeepsControls",
    "mGpsDataRate12HertzControls",
    "mGpsDataRate124HertzControls",
    "mGpsVizoHertz5Button",
    "mCaptureFrameRate100120FPSControls",
    "mCaptureFrameRate5060FPSControls",
    "mCaptureFrameRate2530FPSControls",
    "mAutoPowerOffControls",
    "mBluetoothPowerOffControls",
};

int decimal(const QString& text)
{
    bool ok = false;
    // Any text that is not a decimal number, the empty text included, reads as 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// The bound controls under a widget: those with a non-empty key.
QList<QWidget*> boundControls(const QWidget* root)
{
    QList<QWidget*> controls;
    // findChildren searches the whole tree, so controls on hidden pages and inside the moved
    // shared frames are included wherever they sit at the moment.
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* widget : all)
        if (!widget->property(kFirmwareKey).toString().isEmpty())
            controls.append(widget);
    return controls;
}

// Checks or unchecks a button in code; a button of an exclusive group can
// only be unchecked with its exclusivity off for the moment.
void setButtonChecked(QAbstractButton* button, bool checked)
{
    if (button->isChecked() == checked)
        return;
    // Qt does not uncheck the checked button of an auto-exclusive group through setChecked(false).
    // Turning exclusivity off for the moment lets every button of a group end unchecked when the
    // stored value matches none of them.
    if (!checked && button->autoExclusive())
    {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
        return;
    }
    button->setChecked(checked);
}

void setLayoutSpacing(QWidget* widget, int spacing)
{
    if (widget && widget->layout())
        widget->layout()->setSpacing(spacing);
}
} // namespace

ConfigureCameraWidget::ConfigureCameraWidget(QWidget* parent, Camera* camera)
    : QWidget(parent)
    , mCamera(camera)
    , mCurrentSettingsMap(&mGlobalSettingsMap)
{
    // The form is built before any tweak, because tweakUiForPlatform reaches into its widgets.
    setupUi(this);
    tweakUiForPlatform();

    // The side tab names given here are the ones the side-tab handlers below compare against;
    // "universal" marks every control under this matrix as global.
    mCameraSettingsMatrix = VTabMatrixWidget::createFromExistingStackedWidget(mCameraSettingsStackedWidget);
    mCameraSettingsMatrix->setObjectName(QStringLiteral("mCameraSettingsMatrix"));
    SideTabBar* cameraTabs = mCameraSettingsMatrix->sideTabBar();
    cameraTabs->addTab(QStringLiteral("globalCameraSettingsTab"), tr("Global Camera\nSettings"));
    cameraTabs->addTab(QStringLiteral("videoSettingsTab"), tr("Video"));
    cameraTabs->addTab(QStringLiteral("lightingSettingsTab"), tr("Lighting"));
    cameraTabs->addTab(QStringLiteral("audioSettingsTab"), tr("Audio"));
    mCameraSettingsMatrix->showTopTabs(false);
    mCameraSettingsMatrix->setProperty(kSettingsMap, QString::fromLatin1(kUniversalMap));

    mSwitchMatrix = VTabMatrixWidget::createFromExistingStackedWidget(mCameraSwitchesStackedWidget);
    mSwitchMatrix->setObjectName(QStringLiteral("mSwitchMatrix"));
    QTabBar* topTabs = mSwitchMatrix->topTabBar();
    // Top tab index 0 is position 1 and index 1 is position 2; cameraSwitchChanged receives this
    // index, where 0 selects the Hi map.
    topTabs->setTabData(topTabs->addTab(tr("Position 1")), QStringLiteral("position1Tab"));
    topTabs->setTabData(topTabs->addTab(tr("Position 2")), QStringLiteral("position2Tab"));
    SideTabBar* switchTabs = mSwitchMatrix->sideTabBar();
    switchTabs->addTab(QStringLiteral("videoSettingsTab"), tr("Video"));
    switchTabs->addTab(QStringLiteral("audioSettingsTab"), tr("Audio"));
    switchTabs->addTab(QStringLiteral("lightingSettingsTab"), tr("Lighting"));
    switchTabs->addTab(QStringLiteral("gpsSettingsTab"), tr("GPS"));
    switchTabs->addTab(QStringLiteral("lightsSettingsTab"), tr("Lights"));
    // "switch" marks every control under this matrix as a per-switch setting when the camera
    // supports extended Hi/Lo settings.
    mSwitchMatrix->setProperty(kSettingsMap, QString::fromLatin1(kSwitchMap));

    connect(mCameraSettingsMatrix, qOverload<const QString&>(&VTabMatrixWidget::sideTabChanged), this,
            &ConfigureCameraWidget::handleCameraSettingsSideTabChange);
    connect(mSwitchMatrix, &VTabMatrixWidget::topTabChanged, this, &ConfigureCameraWidget::handleSwitchTopTabChange);
    connect(mSwitchMatrix, qOverload<const QString&>(&VTabMatrixWidget::sideTabChanged), this,
            &ConfigureCameraWidget::handleSwitchSideTabChange);
    connect(CameraList::getCameraList(), &CameraList::deviceRemoved, this, &ConfigureCameraWidget::onDeviceRemoved);

    // The first load runs before connectFirmwareWidgets, so filling the controls from the maps
    // sends nothing back into them.
    if (camera)
        setCamera(camera);

    // Each bound control is connected once, here, by its type; a control of any other type is
    // never bound.
    connectFirmwareWidgets();

    // The video quality menu's index goes straight to the shared video widget as the bit rate
    // level.
    connect(mCameraVideoQualityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), mSharedVideoQualityWidget,
            qOverload<int>(&VideoQualityWidget::setBitRate));
    connect(mConfigCancelButton, &QPushButton::clicked, this, &ConfigureCameraWidget::cancelButtonClicked);
    connect(mConfigDoneButton, &QPushButton::clicked, this, &ConfigureCameraWidget::doneButtonClicked);
    connect(mRestoreDefaultsButton, &QPushButton::clicked, this, &ConfigureCameraWidget::resetDefaults);
    connect(mCameraNameLineEdit, &QLineEdit::textEdited, this, &ConfigureCameraWidget::cameraNameEdited);

    mCameraNameLineEdit->setValidator(new Utf8Validator(20, this));

    mCameraSettingsMatrix->setMinimumHeight(200);
    mCameraSettingsMatrix->setMaximumHeight(240);
    mSwitchMatrix->setMinimumHeight(200);
    mSwitchMatrix->setMaximumHeight(320);
    // Room goes to the switch pages first; the camera-wide pages keep to their minimum.
    mainFrameLayout->setStretchFactor(mSwitchMatrix, 1);
}

ConfigureCameraWidget::~ConfigureCameraWidget()
{
    // Hiding the dying editor takes the focus from its fields, and a line
    // edit then reports the end of editing: by then the maps are gone, so
    // no control may reach this object any more.
    mHandleSettingChanges = false;
    VUiUtils::disconnectChildren(this);
}

QString ConfigureCameraWidget::saveFailedText()
{
    return tr("Your camera settings could not be saved. Check that the camera is connected and try again.");
}

void ConfigureCameraWidget::setCamera(Camera* camera)
{
    // A null camera is ignored and the current one stays. The load comes before
    // cameraSwitchChanged, so the switch refresh reads freshly loaded maps; the name field becomes
    // editable and takes the focus only on cameras that have names.
    if (!camera)
        return;
    mCamera = camera;
    setCameraIdentifier();
    updateDialogSettingsForCamera(camera, false);
    cameraSwitchChanged(mCurrentSwitch);
    if (camera->supportsCameraName())
    {
        activateWindow();
        mCameraNameLineEdit->setFocus(Qt::OtherFocusReason);
        mCameraNameLineEdit->setReadOnly(false);
    }
}

// ---------------------------------------------------------------------------
// Binding controls to the maps

void ConfigureCameraWidget::connectFirmwareWidgets()
{
    for (QWidget* control : boundControls(this))
    {
        if (auto* spin = qobject_cast<QSpinBox*>(control))
            connect(spin, qOverload<int>(&QSpinBox::valueChanged), this,
                    qOverload<>(&ConfigureCameraWidget::settingChanged));
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            connect(edit, &QLineEdit::editingFinished, this, qOverload<>(&ConfigureCameraWidget::settingChanged));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            connect(button, &QAbstractButton::clicked, this, qOverload<>(&ConfigureCameraWidget::settingChanged));
        else if (auto* slider = qobject_cast<QSlider*>(control))
            connect(slider, &QSlider::valueChanged, this, qOverload<>(&ConfigureCameraWidget::settingChanged));
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    qOverload<>(&ConfigureCameraWidget::settingChanged));
    }
}

void ConfigureCameraWidget::settingChanged()
{
    // This flag is off during a load and from the start of destruction; signals from bound
    // controls then store nothing.
    if (!mHandleSettingChanges)
        return;
    settingChanged(sender());
}

void ConfigureCameraWidget::settingChanged(QObject* control)
{
    if (!control)
        return;
    const QString key = control->property(kFirmwareKey).toString();
    const QString values = control->property(kFirmwareValue).toString();
    if (key.isEmpty())
        return;

    // The map starts as the global one. With extended Hi/Lo support, the control and its ancestors
    // are walked to the nearest one naming a map: "switch" picks Hi on top tab 0 and Lo otherwise,
    // and any other name keeps the global map. Other cameras write every control to the global
    // map.
    mCurrentSettingsMap = &mGlobalSettingsMap;
    if (mCamera && mCamera->supportsExtendedHiLoSettingsConfiguration())
    {
        for (QObject* object = control; object; object = object->parent())
        {
            const QString map = object->property(kSettingsMap).toString();
            if (map.isEmpty())
                continue;
            if (map == QLatin1String(kSwitchMap))
                mCurrentSettingsMap = mCurrentSwitch == 0 ? &mHiSettingsMap : &mLoSettingsMap;
            break;
        }
    }

    // A position in a value list: the entry there, or nothing at all when
    // the position lies outside the list.
    auto listEntry = [&](int index, QString* value) {
        // Example: values "L|M|H" with the slider at 2 store "H"; at 3 a warning is logged and the
        // setting keeps its old value.
        const QStringList list = values.split(QLatin1Char('|'));
        if (index < 0 || index >= list.size())
        {
            QLOG_WARN() << "ConfigureCameraWidget::settingChanged(): index" << index << "of"
                        << control->objectName() << "lies outside its values for" << key << "; nothing stored.";
            return false;
        }
        *value = list.at(index);
        return true;
    };

    QString value;
    if (auto* spin = qobject_cast<QSpinBox*>(control))
    {
        value = spin->text();
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
    {
        value = edit->text();
    }
    else if (qobject_cast<QAbstractButton*>(control))
    {
        // A button stores its whole value property as the setting's text; updateFirmwareWidgets
        // checks it again only when the map holds exactly that text.
        value = values;
    }
    else if (auto* slider = qobject_cast<QSlider*>(control))
    {
        // Without a value list, a slider stores its number, for example 7 as "7".
        if (values.isEmpty())
            value = QString::number(slider->value());
        else if (!listEntry(slider->value(), &value))
            return;
    }
    else if (auto* combo = qobject_cast<QComboBox*>(control))
    {
        if (values.isEmpty())
            value = combo->currentData().toString();
        else if (!listEntry(combo->currentIndex(), &value))
            return;
        // The still frame rate menu also refreshes the video text; this happens before the map is
        // written.
        if (combo->objectName() == QLatin1String("mStillFrameRateComboBox"))
            mSharedVideoQualityWidget->updateCameraVideoText();
    }
    else
    {
        return;
    }

    // FPS always goes to the global map, whatever map the control's place chose. The video menus
    // are then rebuilt for the new rate.
    if (key == QLatin1String("FPS"))
    {
        mGlobalSettingsMap.settingChanged(key, value);
        gCurrentFPS = decimal(value);
        mSharedVideoQualityWidget->setVideoMenuForCamera();
        mSharedVideoQualityWidget->syncVideoTypeToFormatMenu();
        return;
    }
    mCurrentSettingsMap->settingChanged(key, value);
}

QString ConfigureCameraWidget::findFirmwareValue(const QString& key) const
{
    // A switch map value that is missing or empty falls back to the global map, so the switch
    // pages show the camera-wide value for such keys.
    const QString value = mCurrentSettingsMap->find(key);
    if (!value.isEmpty())
        return value;
    return mGlobalSettingsMap.find(key);
}

void ConfigureCameraWidget::updateFirmwareWidgets()
{
    for (QWidget* control : boundControls(this))
    {
        const QString key = control->property(kFirmwareKey).toString();
        const QString values = control->property(kFirmwareValue).toString();
        const QString value = findFirmwareValue(key);
        // Spin boxes and sliders are not signal-blocked. During a load the handling flag is off,
        // and during a switch change marking is suspended, so their echoes leave the maps clean.
        if (auto* spin = qobject_cast<QSpinBox*>(control))
        {
            spin->setValue(decimal(value));
        }
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
        {
            edit->setText(value);
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
        {
            // A button is checked only when the map's text equals its whole value property;
            // otherwise it is unchecked, even inside an exclusive group.
            setButtonChecked(button, values == value);
        }
        else if (auto* slider = qobject_cast<QSlider*>(control))
        {
            // A value missing from the list gives index -1, which the slider bounds to its
            // minimum.
            if (values.isEmpty())
                slider->setValue(decimal(value));
            else
                slider->setValue(values.split(QLatin1Char('|')).indexOf(value));
        }
        else if (auto* combo = qobject_cast<QComboBox*>(control))
        {
            // The blocker keeps index changes made here from reaching settingChanged or the bit
            // rate connection made in the constructor.
            const QSignalBlocker blocker(combo);
            if (!values.isEmpty())
            {
                // A value missing from the list gives index -1, which leaves the menu with no
                // current item.
                combo->setCurrentIndex(values.split(QLatin1Char('|')).indexOf(value));
            }
            else
            {
                for (int i = 0; i < combo->count(); ++i)
                {
                    if (combo->itemData(i).toString() == value)
                    {
                        combo->setCurrentIndex(i);
                        break;
                    }
                }
            }
        }
    }
    mLightingWidget->matchLightingPresetsMenuToSettings();
}

// ---------------------------------------------------------------------------
// Loading and switching

void ConfigureCameraWidget::updateDialogSettingsForCamera(Camera* camera, bool resetToDefaults)
{
    if (!camera)
    {
        QLOG_INFO() << "Tried to update dialog to a NULL camera";
        return;
    }
    // A camera without a settings file is first asked to reset its default settings, so the read
    // below finds a file.
    if (!QFileInfo::exists(camera->settingsFilePath()))
        camera->resetDefaultFirmwareSettings();

    // Off until the controls are filled, so filling them writes nothing back into the maps.
    mHandleSettingChanges = false;
    FirmwareIO::readFirmwareSettingsFromCamera(mHiSettingsMap, mLoSettingsMap, mGlobalSettingsMap, camera,
                                               resetToDefaults);
    if (VAppSettings::applicationValue(QStringLiteral("DumpFirmwareFileAfterRead"), false).toBool())
    {
        // A copy for looking at; the camera's own file is never written by a load.
        FirmwareIO::writeFirmwareSettingsToCamera(mHiSettingsMap, mLoSettingsMap, mGlobalSettingsMap, camera, true,
                                                  true);
    }
    // After a load the position 1 map is current, matching the first top tab chosen in
    // showPagesForCamera.
    mCurrentSettingsMap = &mHiSettingsMap;

    showPagesForCamera(camera);

    // The shared frames change parents by camera kind, so they are moved before the menus are
    // built and the controls are filled.
    moveSharedWidgetFrames(camera);
    setMicrophoneValues(camera);
    handLightingToWidget();
    mSharedVideoQualityWidget->setCurrentCamera(camera);
    mSharedVideoQualityWidget->setStillFrameRateMenuForCamera();
    mSharedVideoQualityWidget->setVideoMenuForCamera();

    syncVideoModeMenuToSwitchSetting();
    updateFirmwareWidgets();
    setCurrentBitRate(camera);
    hideShowCameraSpecificControls(camera);
    setCameraBasedText(camera);
    updateSwitchIconsForCamera(camera);
    lightenButtonTexts();

    // The global rate is kept as a base rate: "50" and "100" become 25, "60" and "120" become 30,
    // and any other number stays, for example 24.
    int fps = decimal(findFirmwareValue(QStringLiteral("FPS")));
    if (fps == 50 || fps == 100)
        fps = 25;
    else if (fps == 60 || fps == 120)
        fps = 30;
    gCurrentFPS = fps;

    // The name as the file holds it, the text the name field shows: the
    // camera object may go by a default name when the file's name is empty.
    mOriginalCameraName =
        camera->supportsCameraName() ? mGlobalSettingsMap.find(QStringLiteral("CAMERA NAME")) : QString();
    mHandleSettingChanges = true;

    // The flags are cleared only after the controls are filled. A reset to defaults then marks all
    // three maps, so Done writes the defaults even without an edit.
    for (SettingsMap* map : {&mHiSettingsMap, &mLoSettingsMap, &mGlobalSettingsMap})
    {
        map->resetChanged();
        if (resetToDefaults)
            map->setChanged(true);
    }
}

// Pages and tabs by the kind of camera, then the first top and side tab.
void ConfigureCameraWidget::showPagesForCamera(Camera* camera)
{
    SideTabBar* cameraTabs = mCameraSettingsMatrix->sideTabBar();
    SideTabBar* switchTabs = mSwitchMatrix->sideTabBar();
    // A single-position camera hides the position tabs on both paths.
    const bool onePosition = camera->switchPositionCount() == 1;
    VTabMatrixWidget* resetMatrix = nullptr;
    // Extended cameras show the global page and the per-switch side tabs, each by its feature.
    // Other cameras show the camera-wide video, lighting and audio tabs and only the video switch
    // tab. The side tab reset goes to whichever matrix has its side tabs in use.
    if (camera->supportsExtendedHiLoSettingsConfiguration())
    {
        mCameraSettingsStackedWidget->setCurrentWidget(mGlobalCameraSettingsPage);
        mCameraSwitchesStackedWidget->setCurrentWidget(mSwitchTabsPage);
        mPerSwitchConfigurationTabsWidget->setCurrentWidget(mPerSwitchConfigurationVideoPage);
        if (onePosition)
            mSwitchMatrix->showTopTabs(false);
        cameraTabs->setTabVisible(QStringLiteral("globalCameraSettingsTab"), true);
        cameraTabs->setTabVisible(QStringLiteral("videoSettingsTab"), false);
        cameraTabs->setTabVisible(QStringLiteral("lightingSettingsTab"), false);
        cameraTabs->setTabVisible(QStringLiteral("audioSettingsTab"), false);
        switchTabs->setTabVisible(QStringLiteral("videoSettingsTab"), true);
        switchTabs->setTabVisible(QStringLiteral("audioSettingsTab"), true);
        switchTabs->setTabVisible(QStringLiteral("lightingSettingsTab"), camera->supportsLightingConfiguration());
        switchTabs->setTabVisible(QStringLiteral("gpsSettingsTab"), camera->supportsGPS());
        switchTabs->setTabVisible(QStringLiteral("lightsSettingsTab"),
                                  camera->supportsLaserOptions() || camera->supportsLedOptions());
        resetMatrix = mSwitchMatrix;
    }
    else
    {
        mCameraSettingsStackedWidget->setCurrentWidget(mCameraSettingsStackedWidgetVideoPage);
        mCameraSwitchesStackedWidget->setCurrentWidget(mCameraVideoPage);
        if (onePosition)
            mSwitchMatrix->showTopTabs(false);
        cameraTabs->setTabVisible(QStringLiteral("globalCameraSettingsTab"), false);
        cameraTabs->setTabVisible(QStringLiteral("videoSettingsTab"), true);
        cameraTabs->setTabVisible(QStringLiteral("lightingSettingsTab"), true);
        cameraTabs->setTabVisible(QStringLiteral("audioSettingsTab"), true);
        cameraTabs->setCurrentNamedTab(QStringLiteral("videoSettingsTab"));
        switchTabs->setTabVisible(QStringLiteral("videoSettingsTab"), true);
        switchTabs->setTabVisible(QStringLiteral("audioSettingsTab"), false);
        switchTabs->setTabVisible(QStringLiteral("lightingSettingsTab"), false);
        switchTabs->setTabVisible(QStringLiteral("gpsSettingsTab"), false);
        switchTabs->setTabVisible(QStringLiteral("lightsSettingsTab"), false);
        mSwitchMatrix->showSideTabs(true, false);
        resetMatrix = mCameraSettingsMatrix;
    }
    mSwitchMatrix->topTabBar()->setCurrentIndex(0);
    resetMatrix->sideTabBar()->setCurrentIndex(0);
}

void ConfigureCameraWidget::handLightingToWidget()
{
    // The lighting widget gets the contrast, exposure and sharpness numbers; a missing or
    // non-numeric value gives 0.
    mLightingWidget->setCurrentCameraLightingSettings(decimal(findFirmwareValue(QStringLiteral("CTST"))),
                                                      decimal(findFirmwareValue(QStringLiteral("EV"))),
                                                      decimal(findFirmwareValue(QStringLiteral("SHRP"))));
}

void ConfigureCameraWidget::suspendMarkingDirty(bool suspend)
{
    mHiSettingsMap.suspendMarkingDirty(suspend);
    mLoSettingsMap.suspendMarkingDirty(suspend);
    mGlobalSettingsMap.suspendMarkingDirty(suspend);
}

bool ConfigureCameraWidget::anyMapDirty() const
{
    return mHiSettingsMap.isDirty() || mLoSettingsMap.isDirty() || mGlobalSettingsMap.isDirty();
}

void ConfigureCameraWidget::cameraSwitchChanged(int switchIndex)
{
    if (!mCamera)
        return;
    // Marking is suspended for the whole refresh, so controls echoing their new values do not make
    // a switch change look like an edit.
    suspendMarkingDirty(true);
    mCurrentSwitch = switchIndex;
    if (mCamera->supportsExtendedHiLoSettingsConfiguration())
    {
        // Only extended Hi/Lo cameras change maps, and only for index 0 or 1. Other cameras keep
        // reading the map the load chose.
        if (switchIndex == 0)
            mCurrentSettingsMap = &mHiSettingsMap;
        else if (switchIndex == 1)
            mCurrentSettingsMap = &mLoSettingsMap;
        setCurrentBitRate(mCamera);
    }
    handLightingToWidget();
    mSharedVideoQualityWidget->setCurrentCamera(mCamera);
    mSharedVideoQualityWidget->setIsHiSwitch(switchIndex == 0);
    mSharedVideoQualityWidget->setVideoMenuForCamera();
    updateFirmwareWidgets();
    syncVideoModeMenuToSwitchSetting();
    // Marking resumes before the visibility pass, which touches no values.
    suspendMarkingDirty(false);
    hideShowCameraSpecificControls(mCamera);
}

void ConfigureCameraWidget::handleSwitchTopTabChange(int index)
{
    cameraSwitchChanged(index);
}

void ConfigureCameraWidget::handleSwitchSideTabChange(const QString& name)
{
    QWidget* page = nullptr;
    if (name == QLatin1String("videoSettingsTab"))
        page = mPerSwitchConfigurationVideoPage;
    else if (name == QLatin1String("lightingSettingsTab"))
        page = mPerSwitchConfigurationLightingPage;
    else if (name == QLatin1String("audioSettingsTab"))
        page = mPerSwitchConfigurationAudioPage;
    else if (name == QLatin1String("gpsSettingsTab"))
        page = mPerSwitchConfigurationGPSPage;
    else if (name == QLatin1String("lightsSettingsTab"))
        page = mPerSwitchConfigurationLightsPage;
    if (page)
        mPerSwitchConfigurationTabsWidget->setCurrentWidget(page);
}

void ConfigureCameraWidget::handleCameraSettingsSideTabChange(const QString& name)
{
    QWidget* page = nullptr;
    if (name == QLatin1String("videoSettingsTab"))
        page = mCameraSettingsStackedWidgetVideoPage;
    else if (name == QLatin1String("lightingSettingsTab"))
        page = mCameraSettingsStackedWidgetLightingPage;
    else if (name == QLatin1String("audioSettingsTab"))
        page = mCameraSettingsStackedWidgetAudioPage;
    if (page)
        mCameraSettingsStackedWidget->setCurrentWidget(page);
}

void ConfigureCameraWidget::syncVideoModeMenuToSwitchSetting()
{
    // The mode menu is matched by item data against the switch's value. Without a match, the menu
    // and its feedback stay as they were.
    QComboBox* menu = mSharedVideoQualityWidget->mPerSwitchVideoModeComboBox;
    const QString value = findFirmwareValue(menu->property(kFirmwareKey).toString());
    for (int i = 0; i < menu->count(); ++i)
    {
        if (menu->itemData(i).toString() == value)
        {
            menu->setCurrentIndex(i);
            mSharedVideoQualityWidget->setFeedbackForVideoTypeToCurrentCamera();
            mSharedVideoQualityWidget->syncVideoTypeToFormatMenu();
            return;
        }
    }
}

// Nothing happens here: mCamera and the maps stay, and saveConfig looks the camera up again by
// path.
void ConfigureCameraWidget::onDeviceRemoved(Camera& camera)
{
    // The editor keeps its values; a later save finds no camera and says so.
    Q_UNUSED(camera);
}

// ---------------------------------------------------------------------------
// Saving and leaving

bool ConfigureCameraWidget::applyButtonClicked()
{
    // When the name field has the focus, clearing it ends the editing, and the bound-control
    // connection stores the name.
    if (mCameraNameLineEdit->hasFocus())
    {
        // Losing the focus ends the editing, which records the name.
        mCameraNameLineEdit->clearFocus();
    }
    else
    {
        if (QWidget* focus = focusWidget())
            focus->clearFocus();
        // Otherwise a name that differs from the loaded text is stored as its bound control would
        // store it, and the global map is then marked outright, since the store marks nothing
        // while marking is suspended.
        if (mCameraNameLineEdit->text() != mOriginalCameraName)
        {
            settingChanged(mCameraNameLineEdit);
            mGlobalSettingsMap.setChanged(true);
        }
    }
    // Only SaveFailed counts as failure; NothingToSave lets Done close the editor.
    return updateCameraSettings() != SaveFailed;
}

ConfigureCameraWidget::SaveResult_t ConfigureCameraWidget::updateCameraSettings()
{
    if (!mCamera)
        return NothingToSave;
    return saveConfig(mCamera->settingsFilePath(), false);
}

ConfigureCameraWidget::SaveResult_t ConfigureCameraWidget::saveConfig(const QString& path, bool force)
{
    // force writes clean maps too; updateCameraSettings never forces, so an unedited editor writes
    // nothing.
    if (!force && !anyMapDirty())
        return NothingToSave;
    CameraList* list = CameraList::getCameraList();
    // The camera is found again by path rather than taken from mCamera; when none is found, the
    // save fails with the message below.
    Camera* camera = list->cameraAtIndex(list->findCameraByPath(path));
    bool written = false;
    if (!camera)
    {
        QLOG_INFO() << "Camera could not be found by path when saving settings.";
    }
    else
    {
        written = FirmwareIO::writeFirmwareSettingsToCamera(mHiSettingsMap, mLoSettingsMap, mGlobalSettingsMap,
                                                            camera, false, false);
    }
    if (!written)
    {
        // The user sees the same message in both cases; the error is logged only when a camera was
        // found and the write failed.
        if (camera)
        {
            QLOG_ERROR() << "ConfigureCameraWidget::saveConfig(): the settings could not be written to" << path;
        }
        VMessageBox::showMessageBox(saveFailedText(), VMessageBox::StopIcon, false, false);
        return SaveFailed;
    }
    // Once set, mSettingsSaved stays true, so every later leave of this editor shows the eject
    // notice.
    mSettingsSaved = true;
    if (camera->supportsCameraName())
    {
        // An empty name would leave the camera without one in the program.
        const QString name = mGlobalSettingsMap.find(QStringLiteral("CAMERA NAME"));
        if (!name.isEmpty() && name != camera->cameraName())
            camera->setCameraName(name);
    }
    return Saved;
}

void ConfigureCameraWidget::doneButtonClicked()
{
    // The editor may be replaced while one of its messages is open.
    QPointer<ConfigureCameraWidget> self(this);
    // A failed save keeps the editor open; a destroyed editor stops here before touching its
    // members.
    if (!applyButtonClicked() || !self)
        return;
    notifyUserOfChangedCameras();
    if (self)
        emit accept();
}

void ConfigureCameraWidget::cancelButtonClicked()
{
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    QPointer<ConfigureCameraWidget> self(this);
    notifyUserOfChangedCameras();
    if (self)
        emit reject();
}

void ConfigureCameraWidget::aboutToClose()
{
    QPointer<ConfigureCameraWidget> self(this);
    // The question is asked only when a map is dirty; self is checked after the box returns and
    // before the save.
    if (anyMapDirty()
        && VMessageBox::showYesNoMessageBox(
               tr("You have made changes to your camera settings.  Do you want to save them?"))
               == QMessageBox::Yes
        && self)
        applyButtonClicked();
    if (self)
        notifyUserOfChangedCameras();
}

void ConfigureCameraWidget::notifyUserOfChangedCameras()
{
    // Nothing is shown unless a save succeeded in this editor.
    if (!mSettingsSaved)
        return;
    QMessageBox box(QMessageBox::Information, tr("Camera Configuration Changed"),
                    tr("Your configuration has been changed. You will need to eject or otherwise properly disconnect "
                       "your camera to update it. Your camera will beep to confirm the configuration has been "
                       "updated."),
                    QMessageBox::Ok);
    VModalResponder::exec(box);
}

void ConfigureCameraWidget::resetDefaults()
{
    if (mCamera)
        updateDialogSettingsForCamera(mCamera, true);
}

// ---------------------------------------------------------------------------
// Fitting the form to the camera model

void ConfigureCameraWidget::setCameraIdentifier(const QString& name)
{
    if (!mCamera)
        return;
    // The name comes from the card or the keyboard: shown as plain text.
    mCameraIdentifierLabel->setTextFormat(Qt::PlainText);
    // The label shows the name and the model, for example "name (model)"; cameras without names
    // show only the model.
    if (mCamera->supportsCameraName())
        mCameraIdentifierLabel->setText(tr("%1 (%2)").arg(name, mCamera->cameraModelAsString()));
    else
        mCameraIdentifierLabel->setText(tr("%1").arg(mCamera->cameraModelAsString()));
}

void ConfigureCameraWidget::setCameraIdentifier()
{
    if (mCamera)
        setCameraIdentifier(mCamera->cameraName());
}

void ConfigureCameraWidget::cameraNameEdited(const QString& changedName)
{
    // The label follows the typing, while the map takes the name only when editing ends.
    setCameraIdentifier(changedName);
}

void ConfigureCameraWidget::setCameraBasedText(Camera* camera)
{
    mFirmwareVersionLabel->setText(QStringLiteral("V%1").arg(camera->firmwareVersionAsString(false)));

    float freeGB = 0;
    int freePercent = 0;
    // The free space of the card's root fills the status line; its size has two decimals.
    VFileUtils::getSpaceAvailableAtPath(camera->mRootPath, freeGB, freePercent);
    mFreeMemoryStatusLabel->setText(
        tr("%1 GB Free (%2%)", "%1 is size in GB, %2 is free space as a percentage")
            .arg(VAppLocalizer::toString(freeGB, 'f', 2), QString::number(freePercent)));

    if (camera->supportsGPS())
    {
        const QString stampPath =
            CameraCardFiles::rootFilePath(camera->mRootPath, QLatin1String(CameraCardFiles::kAssistNowStampFileName));
        QString date = tr("None");
        QFile stamp(stampPath);
        // The stamp is read only when it exists and opens; otherwise the label shows "None".
        if (stamp.exists() && stamp.open(QIODevice::ReadOnly))
            date = QString::fromUtf8(stamp.readAll()).trimmed();
        // The card's text goes into a rich-text line: escaped.
        mAssistNowUpdateLabel->setTextFormat(Qt::RichText);
        mAssistNowUpdateLabel->setText(tr("Last update on camera:  <b>%1</b>").arg(date.toHtmlEscaped()));
    }

    QTabBar* topTabs = mSwitchMatrix->topTabBar();
    const QString name1 = camera->switchName(1);
    QString name2;
    topTabs->setTabText(0, name1);
    // For a single-position camera, tab 1 keeps its text and name2 stays empty, so the instruction
    // texts below get an empty second name.
    if (camera->switchPositionCount() == 2)
    {
        name2 = camera->switchName(2);
        topTabs->setTabText(1, name2);
    }

    // Any other maximum rate keeps the form's own radio texts.
    switch (camera->maximumFrameCaptureRate())
    {
    case 60:
        mFps25RadioButton->setText(tr("25/50 fps"));
        mFps30RadioButton->setText(tr("30/60 fps"));
        break;
    case 120:
        mFps25RadioButton->setText(tr("25/50/100 fps"));
        mFps30RadioButton->setText(tr("30/60/120 fps"));
        break;
    default:
        break;
    }

    QString instructions;
    if (camera->switchPositionCount() == 1)
        instructions = tr("Settings on this page affect the entire camera and may impact the settings on the tabs "
                          "below.");
    else
        instructions = tr("Settings on this page affect the entire camera.")
                       + tr("  Use the %1 and %2 sections to modify specific switch settings.").arg(name1, name2);
    mCameraPageInstructionsLabel->setText(instructions);
    mCameraPageInstructionsLabel->setMaximumWidth(640);
    mCameraPageInstructionsLabel->setWordWrap(true);

    const QString quality =
        camera->supportsVideoResolutionConfiguration()
            ? tr("Quality settings are the same for all video.  Use the %1 and %2 tabs to set switch video "
                 "settings.")
            : tr("Quality settings are the same for all video.  Use the %1 and %2 tabs to see specific switch "
                 "settings.");
    mCameraVideoQualityInstructionsLabel->setText(quality.arg(name1, name2));
    mCameraVideoQualityInstructionsLabel->setMaximumWidth(640);
    mCameraVideoQualityInstructionsLabel->setWordWrap(true);
}

void ConfigureCameraWidget::hideShowCameraSpecificControls(Camera* camera)
{
    // Updates stay off while the visibility changes below are made, and come back on at the end.
    setUpdatesEnabled(false);
    const bool gps = camera->supportsGPS();
    mAssistNowUpdateFrame->setVisible(gps);
    mAutoUpateStatusLabel->setVisible(gps);
    mAutoUpdateOnOffStatusLabel->setVisible(gps);
    if (gps)
    {
        const bool updates = VAppSettings::userPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true).toBool();
        mAutoUpdateOnOffStatusLabel->setText(updates ? tr("On", "firmware update on/off - on")
                                                     : tr("Off", "firmware update on/off - off"));
    }
    mVideoCaptureRateFrame->setVisible(camera->supportsVideoFrameRateConfiguration());
    mCameraVideoQualityFrame->setVisible(!camera->supportsExtendedHiLoSettingsConfiguration());
    mCameraNameFrame->setVisible(camera->supportsCameraName());
    hideShowControl(QStringLiteral("mLaserControls"), camera->supportsLaserOptions());
    // Each name is looked up with findChildren, so every widget of that object name follows the
    // camera's answer for it.
    for (const char* name : kOptionalControls)
    {
        const QString objectName = QString::fromLatin1(name);
        hideShowControl(objectName, camera->optionalControlVisible(objectName));
    }
    setUpdatesEnabled(true);
}

void ConfigureCameraWidget::hideShowControl(const QString& objectName, bool visible)
{
    const QList<QWidget*> widgets = findChildren<QWidget*>(objectName);
    for (QWidget* widget : widgets)
        widget->setVisible(visible);
}

void ConfigureCameraWidget::moveSharedWidgetFrames(Camera* camera)
{
    if (camera->supportsExtendedHiLoSettingsConfiguration())
    {
        reparentWidget(mSharedAudioWidget, mSwitchAudioWidgetContainer);
        reparentWidget(mSharedLightingWidget, mSwitchLightingWidgetContainer);
        reparentWidget(mSharedVideoQualityWidget, mSwitchVideoWidgetContainer);
    }
    else
    {
        reparentWidget(mSharedAudioWidget, mCameraAudioWidgetContainer);
        reparentWidget(mSharedLightingWidget, mCameraLightingWidgetContainer);
        reparentWidget(mSharedVideoQualityWidget, mCameraVideoWidgetContainer);
    }
    if (layout())
        layout()->update();
}

void ConfigureCameraWidget::reparentWidget(QWidget* widget, QWidget* newParent)
{
    if (!widget || !newParent)
        return;
    // The widget leaves its old layout first, so that layout keeps no item for a widget it no
    // longer owns.
    if (QWidget* oldParent = widget->parentWidget())
        if (QLayout* oldLayout = oldParent->layout())
            oldLayout->removeWidget(widget);
    widget->setParent(newParent);
    if (QLayout* newLayout = newParent->layout())
        newLayout->addWidget(widget);
    // setParent hides a widget, so it is shown again in its new container.
    widget->show();
    if (widget->layout())
        widget->layout()->update();
    if (widget == mSharedVideoQualityWidget && mSharedVideoQualityWidget->mAdvancedInfoWidget->layout())
        mSharedVideoQualityWidget->mAdvancedInfoWidget->layout()->update();
}

// The texts of radio buttons and check boxes on the dark panels read light,
// as the labels do (style sheet); their marks keep the dark colour they are
// drawn in on the white boxes. After every load: a load moves shared frames.
void ConfigureCameraWidget::lightenButtonTexts()
{
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
    {
        // Only radio buttons and check boxes get light texts; push buttons keep their palette.
        if (!qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button))
            continue;
        QPalette light = button->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        {
            light.setColor(QPalette::Active, role, Qt::white);
            light.setColor(QPalette::Inactive, role, Qt::white);
            light.setColor(QPalette::Disabled, role, QColor(0x77, 0x77, 0x77));
        }
        button->setPalette(light);
    }
}

void ConfigureCameraWidget::updateSwitchIconsForCamera(Camera* camera)
{
    if (!camera)
        return;
    auto makeIconLabel = [this]() {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        label->setMinimumWidth(20);
        label->setMaximumWidth(20);
        label->setMinimumHeight(28);
        label->setMinimumWidth(32);
        return label;
    };
    // The icon labels are made on the first call only. Later calls change only their pictures, and
    // the tab buttons and tab sizing below are set only in a call that made a label.
    const bool created1 = !mSwitch1IconLabel;
    const bool created2 = !mSwitch2IconLabel;
    if (created1)
    {
        mSwitch1IconLabel = makeIconLabel();
        mSwitch1IconLabel->setObjectName(QStringLiteral("mSwitch1IconLabel"));
    }
    if (created2)
    {
        mSwitch2IconLabel = makeIconLabel();
        mSwitch2IconLabel->setObjectName(QStringLiteral("mSwitch2IconLabel"));
    }

    const int positions = camera->switchPositionCount();
    // A single-position camera gets no pictures.
    if (positions >= 2)
    {
        QString first;
        QString second;
        if (camera->supportsExtendedHiLoSettingsConfiguration())
        {
            first = QStringLiteral(":/videoQuality/Pos1Switch.png");
            second = QStringLiteral(":/videoQuality/Pos2Switch.png");
        }
        else if (camera->supportsVideoResolutionConfiguration())
        {
            first = QStringLiteral(":/videoQuality/loSwitch.png");
            second = QStringLiteral(":/videoQuality/hiSwitch.png");
        }
        else
        {
            first = QStringLiteral(":/videoQuality/sdSwitch.png");
            second = QStringLiteral(":/videoQuality/hdSwitch.png");
        }
        mSwitch1IconLabel->setPixmap(QPixmap(first));
        mSwitch2IconLabel->setPixmap(QPixmap(second));
    }

    QTabBar* topTabs = mSwitchMatrix->topTabBar();
    if (created1)
        topTabs->setTabButton(0, QTabBar::RightSide, positions == 1 ? nullptr : mSwitch1IconLabel);
    if (created2)
        topTabs->setTabButton(1, QTabBar::RightSide, positions == 1 ? nullptr : mSwitch2IconLabel);
    if (created1 || created2)
    {
        // The matrix reserves 20 pixels for each top tab's button when there are two positions,
        // and none otherwise.
        mSwitchMatrix->mTopTabButtonWidth = positions >= 2 ? 20 : 0;
        // The tabs grew by their buttons; both stay whole, without scrolling.
        topTabs->setUsesScrollButtons(false);
        topTabs->setElideMode(Qt::ElideNone);
        topTabs->setIconSize(topTabs->iconSize());
        topTabs->adjustSize();
        mSwitchMatrix->ui.horizontalLayout->invalidate();
    }
}

void ConfigureCameraWidget::setCurrentBitRate(Camera* camera)
{
    const QString rate = findFirmwareValue(QStringLiteral("BR"));
    if (rate.isEmpty())
        return;
    // Levels: "L" or "D" give 0. On extended cameras "M" gives 1 and anything else 2; on other
    // cameras "H" gives 1 and anything else 2. So "H" gives 2 on an extended camera. An empty
    // value leaves the widget's level as it was.
    int level = 2;
    if (rate == QLatin1String("L") || rate == QLatin1String("D"))
        level = 0;
    else if (camera->supportsExtendedHiLoSettingsConfiguration())
        level = rate == QLatin1String("M") ? 1 : 2;
    else
        level = rate == QLatin1String("H") ? 1 : 2;
    mSharedVideoQualityWidget->setBitRate(level, false);
}

void ConfigureCameraWidget::setMicrophoneValues(Camera* camera)
{
    struct Microphone
    {
        QSlider* slider;
        QSpinBox* spin;
        QLabel* minimumLabel;
        QLabel* maximumLabel;
        int minimum;
        int maximum;
        int start;
    };
    // The ranges and start values come from the camera; the stored values replace the start values
    // later, in updateFirmwareWidgets.
    const Microphone microphones[] = {
        {mMicGainSlider, mMicGainSpinBox, mMicGainMinLabel, mMicGainMaxLabel,
         camera->minimumInternalMicrophoneSensitivity(), camera->maximumInternalMicrophoneSensitivity(),
         camera->defaultInternalMicrophoneSensitivity()},
        {mExternalMicGainSlider, mExternalMicGainSpinBox, mExternalMicGainMinLabel, mExternalMicGainMaxLabel,
         camera->minimumExternalMicrophoneSensitivity(), camera->maximumExternalMicrophoneSensitivity(),
         camera->defaultExternalMicrophoneSensitivity()},
    };
    for (const Microphone& mic : microphones)
    {
        mic.slider->setRange(mic.minimum, mic.maximum);
        mic.spin->setRange(mic.minimum, mic.maximum);
        mic.spin->setValue(mic.start);
        mic.minimumLabel->setText(QString::number(mic.minimum));
        mic.maximumLabel->setText(QString::number(mic.maximum));
        // UniqueConnection because this runs on every load. Spin box and slider echo each other
        // once and then stop, since setting an equal value emits nothing.
        connect(mic.spin, qOverload<int>(&QSpinBox::valueChanged), mic.slider, &QSlider::setValue,
                Qt::UniqueConnection);
        connect(mic.slider, &QSlider::valueChanged, mic.spin, &QSpinBox::setValue, Qt::UniqueConnection);
    }
}

void ConfigureCameraWidget::tweakUiForPlatform()
{
    if (layout())
        layout()->setSpacing(2);
    setLayoutSpacing(mPerSwitchConfigurationLightingPage, 2);
    setLayoutSpacing(mLightingWidget->mCustomLightingControls, 4);
    setLayoutSpacing(mSharedVideoQualityWidget->mAdvancedInfoWidget, 2);
    mBluetoothPowerOffMenu->setMinimumHeight(28);
    mAutomaticPowerOffMenu->setMinimumHeight(28);
    setLayoutSpacing(mGpsDataRate12HertzControls, 10);
    setLayoutSpacing(mGpsDataRate124HertzControls, 10);
    // The two microphone rows line up.
    const int micLabelWidth = qMax(mMicGainLabel->sizeHint().width(), mExternalMicGainLabel->sizeHint().width());
    mMicGainLabel->setMinimumWidth(micLabelWidth);
    mExternalMicGainLabel->setMinimumWidth(micLabelWidth);
    // The mode options take the height of their page, not the page's share
    // of the room, so the video details below stay in view.
    mSharedVideoQualityWidget->mModeOptionsStackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // A page stack is as tall as its tallest page; the switch pages get the
    // room of the matrix instead, so a short page is not spread out.
    mPerSwitchConfigurationTabsWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    mCameraSwitchesStackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    setLayoutSpacing(mSharedVideoQualityWidget, 2);
    mSharedVideoQualityWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const QList<QLayout*> videoLayouts = mSharedVideoQualityWidget->findChildren<QLayout*>();
    for (QLayout* videoLayout : videoLayouts)
    {
        const QMargins margins = videoLayout->contentsMargins();
        videoLayout->setContentsMargins(margins.left(), 2, margins.right(), 2);
    }
}
