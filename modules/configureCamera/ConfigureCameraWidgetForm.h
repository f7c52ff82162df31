/*
 * Declares the camera configuration form as plain pointer members. It covers a header showing the
 * selected camera's identifier, memory, firmware and auto-update state, and a stacked widget of
 * camera-wide pages. It also holds a second stacked widget with the per-switch tabs and a bottom
 * row of three push buttons. Every member starts as nullptr, and the two declared methods both
 * take the widget the form belongs to. Only forward declarations are needed, because the class
 * stores nothing but pointers.
 */
#pragma once

// Pointers are all this header needs from these types; code that calls through a member must
// include the full class definition itself.
class LightingWidget;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class VideoQualityWidget;

// The form of the camera settings editor: every page, frame and control, by
// object name. Bound controls carry the dynamic properties "FirmwareKey"
// (the settings key, without switch prefix) and "FirmwareValue" (a button's
// value, or a combo box's values in item order separated by "|").
class Ui_ConfigureCameraWidget
{
public:
    // Outermost layout and the main frame that the remaining rows sit in.
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* mConfigureWidgetMainFrame = nullptr;
    QVBoxLayout* mainFrameLayout = nullptr;
    QLabel* mDialogNameLabel = nullptr;

    // Status area: the identifier in one frame, and in frame_2 a grid of caption and value labels
    // for memory, firmware version and auto-update state.
    QFrame* mSelectedCameraFrame = nullptr;
    QHBoxLayout* selectedCameraLayout = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* frameLayout = nullptr;
    QLabel* mCameraIdentifierLabel = nullptr;
    QFrame* frame_2 = nullptr;
    QGridLayout* frame2Layout = nullptr;
    QLabel* mMemoryStatusLabel = nullptr;
    QLabel* mFreeMemoryStatusLabel = nullptr;
    QLabel* mFirmwareStatusLabel = nullptr;
    QLabel* mFirmwareVersionLabel = nullptr;
    QLabel* mAutoUpateStatusLabel = nullptr;
    QLabel* mAutoUpdateOnOffStatusLabel = nullptr;

    // Camera-wide settings are pages of this stack; only one page shows at a time, so a control on
    // a hidden page still exists and keeps its value.
    QStackedWidget* mCameraSettingsStackedWidget = nullptr;
    QWidget* mGlobalCameraSettingsPage = nullptr;
    QVBoxLayout* globalPageLayout = nullptr;
    QFrame* mGlobalCameraWidgetsFrame = nullptr;
    QVBoxLayout* globalWidgetsLayout = nullptr;
    QLabel* mCameraPageInstructionsLabel = nullptr;
    QFrame* mCameraNameFrame = nullptr;
    QHBoxLayout* cameraNameLayout = nullptr;
    QLabel* mCameraNameLabel = nullptr;
    QLineEdit* mCameraNameLineEdit = nullptr;
    // The capture rate is a pair of radio buttons under one parent, which Qt's default
    // auto-exclusivity makes mutually exclusive; the two power-off settings are combo boxes
    // instead.
    QFrame* mVideoCaptureRateFrame = nullptr;
    QHBoxLayout* captureRateLayout = nullptr;
    QLabel* mCaptureFrameRateLabel = nullptr;
    QRadioButton* mFps30RadioButton = nullptr;
    QRadioButton* mFps25RadioButton = nullptr;
    QFrame* mAutoPowerOffControls = nullptr;
    QHBoxLayout* autoPowerOffLayout = nullptr;
    QLabel* mAutoPowerOffLabel = nullptr;
    QLabel* mAutoPowerOffExtraText = nullptr;
    QComboBox* mAutomaticPowerOffMenu = nullptr;
    QFrame* mBluetoothPowerOffControls = nullptr;
    QHBoxLayout* bluetoothPowerOffLayout = nullptr;
    QLabel* mBluetoothPowerOffLabel = nullptr;
    QLabel* mBluetoothPowerOffMenuLabel = nullptr;
    QComboBox* mBluetoothPowerOffMenu = nullptr;
    QFrame* mAssistNowUpdateFrame = nullptr;
    QHBoxLayout* assistNowLayout = nullptr;
    QLabel* mAssistNowLabel = nullptr;
    QLabel* mAssistNowUpdateLabel = nullptr;

    // Further pages of the same stack; the lighting and audio pages declare only a container frame
    // and layout, with no controls of their own here.
    QWidget* mCameraSettingsStackedWidgetVideoPage = nullptr;
    QVBoxLayout* cameraVideoPageLayout = nullptr;
    QFrame* mCameraVideoQualityFrame = nullptr;
    QVBoxLayout* cameraVideoQualityLayout = nullptr;
    QLabel* mCameraVideoQualityInstructionsLabel = nullptr;
    QFrame* mSwitchableVideoQualityFrame = nullptr;
    QHBoxLayout* switchableVideoQualityLayout = nullptr;
    QLabel* mCameraBitRateMenuLabel = nullptr;
    QComboBox* mCameraVideoQualityComboBox = nullptr;
    QWidget* mCameraSettingsStackedWidgetLightingPage = nullptr;
    QVBoxLayout* cameraLightingPageLayout = nullptr;
    QFrame* mCameraLightingWidgetContainer = nullptr;
    QVBoxLayout* cameraLightingContainerLayout = nullptr;
    QWidget* mCameraSettingsStackedWidgetAudioPage = nullptr;
    QVBoxLayout* cameraAudioPageLayout = nullptr;
    QFrame* mCameraAudioWidgetContainer = nullptr;
    QVBoxLayout* cameraAudioContainerLayout = nullptr;

    QFrame* mMainConfigDialogLineFrame = nullptr;

    // Second stack: one page wraps a video container, the other holds
    // mPerSwitchConfigurationTabsWidget, itself a stack of per-switch pages for video, audio,
    // lighting, GPS and lights.
    QStackedWidget* mCameraSwitchesStackedWidget = nullptr;
    QWidget* mCameraVideoPage = nullptr;
    QVBoxLayout* cameraVideoPageOuterLayout = nullptr;
    QFrame* mCameraVideoPageFrame = nullptr;
    QVBoxLayout* cameraVideoPageFrameLayout = nullptr;
    QFrame* mCameraVideoWidgetContainer = nullptr;
    QVBoxLayout* cameraVideoContainerLayout = nullptr;
    QWidget* mSwitchTabsPage = nullptr;
    QVBoxLayout* switchTabsPageLayout = nullptr;
    QStackedWidget* mPerSwitchConfigurationTabsWidget = nullptr;

    QWidget* mPerSwitchConfigurationVideoPage = nullptr;
    QVBoxLayout* switchVideoPageLayout = nullptr;
    QFrame* mSwitchVideoWidgetContainer = nullptr;
    QVBoxLayout* switchVideoContainerLayout = nullptr;
    // Typed as VideoQualityWidget, like mLightingWidget below as LightingWidget, so these members
    // reach those widgets' own methods without a cast.
    VideoQualityWidget* mSharedVideoQualityWidget = nullptr;

    QWidget* mPerSwitchConfigurationAudioPage = nullptr;
    QVBoxLayout* switchAudioPageLayout = nullptr;
    QFrame* mSwitchAudioWidgetContainer = nullptr;
    QVBoxLayout* switchAudioContainerLayout = nullptr;
    QFrame* mSharedAudioWidget = nullptr;
    QVBoxLayout* sharedAudioLayout = nullptr;
    // Built-in and external microphone gain each have the same set: caption, spin box, slider and
    // labels for minimum and maximum, so a range change touches the spin box, the slider and both
    // labels.
    QFrame* mMicSensitivityFrame = nullptr;
    QGridLayout* micSensitivityLayout = nullptr;
    QLabel* mMicGainLabel = nullptr;
    QSpinBox* mMicGainSpinBox = nullptr;
    QSlider* mMicGainSlider = nullptr;
    QLabel* mMicGainMinLabel = nullptr;
    QLabel* mMicGainMaxLabel = nullptr;
    QFrame* mExternalMicSensitivityControls = nullptr;
    QGridLayout* externalMicSensitivityLayout = nullptr;
    QLabel* mExternalMicGainLabel = nullptr;
    QSpinBox* mExternalMicGainSpinBox = nullptr;
    QSlider* mExternalMicGainSlider = nullptr;
    QLabel* mExternalMicGainMinLabel = nullptr;
    QLabel* mExternalMicGainMaxLabel = nullptr;
    // Beeps, GPS power, laser and LED are each an on/off radio pair under one parent, exclusive by
    // Qt's default auto-exclusivity.
    QWidget* mCameraBeepsControls = nullptr;
    QHBoxLayout* cameraBeepsLayout = nullptr;
    QLabel* mCameraBeepsLabel = nullptr;
    QRadioButton* mCameraBeepsOnRadioButton = nullptr;
    QRadioButton* mCameraBeepsOffRadioButton = nullptr;

    QWidget* mPerSwitchConfigurationLightingPage = nullptr;
    QVBoxLayout* switchLightingPageLayout = nullptr;
    QFrame* mSwitchLightingWidgetContainer = nullptr;
    QVBoxLayout* switchLightingContainerLayout = nullptr;
    QFrame* mSharedLightingWidget = nullptr;
    QVBoxLayout* sharedLightingLayout = nullptr;
    LightingWidget* mLightingWidget = nullptr;

    QWidget* mPerSwitchConfigurationGPSPage = nullptr;
    QVBoxLayout* switchGpsPageLayout = nullptr;
    QWidget* mGpsPowerWidget = nullptr;
    QHBoxLayout* gpsPowerLayout = nullptr;
    QLabel* mGpsPowerLabel = nullptr;
    QRadioButton* mGpsPowerOnRadioButton = nullptr;
    QRadioButton* mGpsPowerOffRadioButton = nullptr;
    QFrame* mGpsDataRateControls = nullptr;
    QGridLayout* gpsDataRateLayout = nullptr;
    QFrame* mGpsCaptureRateFrame = nullptr;
    QVBoxLayout* gpsCaptureRateLayout = nullptr;
    QLabel* mGpsCaptureRateLabel = nullptr;
    // Two alternative GPS rate sets: the mGpsVizoHertz buttons offer off, 1, 2, 4 and 5, the
    // mGpsHertz buttons off, 1 and 2; each set has its own parent frame, so exclusivity holds
    // within a set only.
    QFrame* mGpsDataRate124HertzControls = nullptr;
    QVBoxLayout* gpsDataRate124Layout = nullptr;
    QRadioButton* mGpsVizoHertzOffButton = nullptr;
    QRadioButton* mGpsVizoHertz1Button = nullptr;
    QRadioButton* mGpsVizoHertz2Button = nullptr;
    QRadioButton* mGpsVizoHertz4Button = nullptr;
    QRadioButton* mGpsVizoHertz5Button = nullptr;
    QFrame* mGpsDataRate12HertzControls = nullptr;
    QVBoxLayout* gpsDataRate12Layout = nullptr;
    QRadioButton* mGpsHertzOffButton = nullptr;
    QRadioButton* mGpsHertz1Button = nullptr;
    QRadioButton* mGpsHertz2Button = nullptr;

    QWidget* mPerSwitchConfigurationLightsPage = nullptr;
    QVBoxLayout* switchLightsPageLayout = nullptr;
    QFrame* mLaserControls = nullptr;
    QHBoxLayout* laserLayout = nullptr;
    QLabel* mSwitchLaserOnOffLabel = nullptr;
    QRadioButton* mSwitchLaserOnRadioButton = nullptr;
    QRadioButton* mSwitchLaserOffRadioButton = nullptr;
    QFrame* mLedControls = nullptr;
    QHBoxLayout* ledLayout = nullptr;
    QLabel* mSwitchLedOnOffLabel = nullptr;
    QRadioButton* mSwitchLedOnRadioButton = nullptr;
    QRadioButton* mSwitchLedOffRadioButton = nullptr;

    QFrame* mBottomButtonFrame = nullptr;
    QHBoxLayout* bottomButtonLayout = nullptr;
    QPushButton* mRestoreDefaultsButton = nullptr;
    QPushButton* mConfigDoneButton = nullptr;
    QPushButton* mConfigCancelButton = nullptr;

    void setupUi(QWidget* widget);
    void retranslateUi(QWidget* widget);
};
