/*
 * Builds in code the widget tree that ConfigureCameraWidget inherits through
 * Ui_ConfigureCameraWidget. setupUi creates, names and lays out every frame, label and control,
 * and ties each setting control to a settings key through the "FirmwareKey" and "FirmwareValue"
 * dynamic properties; retranslateUi then sets every visible text and refills the menus. The form
 * is a header strip, a stack of four camera-wide pages, a second stack holding either a bare video
 * page or a nested stack of five per-switch pages, and a bottom button row. setupUi runs
 * retranslateUi before it picks the start pages and before connectSlotsByName. The helpers in the
 * anonymous namespace keep naming, binding and row layout the same throughout.
 */
#include "ConfigureCameraWidgetForm.h"

#include "LightingWidget.h"
#include "VideoQualityWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// kContext is both the translation context of every text and the default object name of the top
// widget; the two property names are the ones set on bound controls.
const char* const kContext = "ConfigureCameraWidget";
const char* const kFirmwareKey = "FirmwareKey";
const char* const kFirmwareValue = "FirmwareValue";

// Stands in for QObject::tr because the Ui class is not a QObject, so every text of the form is
// looked up under the single context kContext and translations must be filed there; the optional
// comment tells apart identical source texts.
QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(kContext, text, comment);
}

// The widget is owned by parent through Qt's parent-child tree, so nothing here deletes it. Object
// names matter: connectSlotsByName matches slots of the form on_<objectName>_<signal>, so renaming
// a widget changes which slots it reaches.
template <typename T>
T* make(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame* makeFrame(QWidget* parent, const char* name)
{
    // NoFrame makes these frames pure grouping containers with no drawn border.
    auto* frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// A bound control: its key, and its value (none when value is null).
void bind(QWidget* control, const char* key, const char* value)
{
    // The key is stored as a QString property. With a null value no FirmwareValue property is
    // created at all, so a later property read gives an invalid QVariant rather than an empty
    // string; the camera name edit and the two microphone spin boxes are bound this way.
    control->setProperty(kFirmwareKey, QString::fromLatin1(key));
    if (value)
        control->setProperty(kFirmwareValue, QString::fromLatin1(value));
}

// Qt radio buttons are auto-exclusive among siblings of the same parent, so the parent passed here
// decides which buttons form one choice group.
QRadioButton* makeRadio(QWidget* parent, const char* name, const char* key, const char* value)
{
    auto* button = make<QRadioButton>(parent, name);
    bind(button, key, value);
    return button;
}

template <typename Layout>
Layout* makeLayout(QWidget* parent, const char* name, int margin = -1)
{
    // Constructing the layout with a parent installs it on that widget, which can hold only one
    // layout, so each call needs a widget with none yet.
    auto* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    // A negative margin, the default, keeps the style's own margins; bottomButtonLayout is the
    // only layout here created without a margin argument.
    if (margin >= 0)
        layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

QSpacerItem* horizontalStretch()
{
    // A fresh spacer each call, because the layout it is added to takes ownership. Its Expanding
    // width soaks up spare space, so items before it stay packed to the left.
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* verticalStretch()
{
    // The vertical counterpart: placed last in a column, it keeps the items above it at the top.
    return new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// A page of a stack with a vertical layout.
QWidget* makePage(QStackedWidget* stack, const char* name, QVBoxLayout** layout, const char* layoutName)
{
    // The page starts without a parent and addWidget reparents it into the stack; the order of
    // makePage calls fixes each page's index. The layout goes back through the out-parameter so
    // setupUi can keep it in a member.
    auto* page = new QWidget();
    page->setObjectName(QString::fromLatin1(name));
    *layout = makeLayout<QVBoxLayout>(page, layoutName, 0);
    stack->addWidget(page);
    return page;
}

// The grid of one microphone: label, spin box and slider in row 0, the
// range labels under the ends of the slider in row 1.
void buildMicrophoneGrid(QFrame* frame, QGridLayout* grid, QLabel* label, QSpinBox* spin, QSlider* slider,
                         QLabel* minimum, QLabel* maximum)
{
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    // Spin box and slider get the same range 0..59 and start at 30, the bounds that the "0" and
    // "59" range labels show; this function makes no connection between the two controls.
    spin->setMaximum(59);
    spin->setValue(30);
    slider->setOrientation(Qt::Horizontal);
    slider->setMaximum(59);
    slider->setValue(30);
    // A 240 px minimum width keeps the slider usable when the row is squeezed.
    slider->setMinimumWidth(240);
    grid->addWidget(label, 0, 0);
    grid->addWidget(spin, 0, 1);
    // The slider spans columns 2 to 4 of row 0; the minimum label sits in column 2 and the maximum
    // in column 4 of row 1, so they land under the slider's left and right ends with column 3 left
    // empty between them.
    grid->addWidget(slider, 0, 2, 1, 3);
    grid->addWidget(minimum, 1, 2);
    grid->addWidget(maximum, 1, 4);
    maximum->setAlignment(Qt::AlignRight | Qt::AlignTop);
    minimum->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The stretch in column 5 takes the spare width, keeping the grid packed to the left.
    grid->addItem(horizontalStretch(), 0, 5);
    Q_UNUSED(frame);
}

// A row of a radio-button group: label, buttons, stretch.
void buildRadioRow(QHBoxLayout* row, QLabel* label, std::initializer_list<QRadioButton*> buttons)
{
    // Zero margins let the row line up with the other rows of its page; buttons follow the label
    // in list order.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    for (QRadioButton* button : buttons)
        row->addWidget(button);
    row->addItem(horizontalStretch());
}

// A row of a menu setting: a title over a note, the menu, stretch.
void buildMenuRow(QHBoxLayout* row, QLabel* title, QLabel* note, QComboBox* menu)
{
    // The title-and-note column is created without a parent; addLayout hands it to the row, and
    // zero spacing keeps the note directly under the title.
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(title);
    texts->addWidget(note);
    row->addLayout(texts);
    row->addWidget(menu);
    row->addItem(horizontalStretch());
}

// Clears and refills a menu, keeping its current index where it still exists.
void fillMenu(QComboBox* menu, const QStringList& items)
{
    // Example: a menu at index 3 refilled with eight items stays at 3. If the old index is out of
    // range it is left where addItems put it, which is 0 for a non-empty list filled into an empty
    // box; on the first call the index is -1 and is skipped. clear and addItems emit
    // currentIndexChanged, so anything connected to the menu runs during a refill.
    const int current = menu->currentIndex();
    menu->clear();
    menu->addItems(items);
    if (current >= 0 && current < items.size())
        menu->setCurrentIndex(current);
}
} // namespace

void Ui_ConfigureCameraWidget::setupUi(QWidget* widget)
{
    // Only an unnamed widget is renamed, so a name the caller set survives.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QString::fromLatin1(kContext));
    // Starts at 720 by 621 pixels and never gets narrower than 720.
    widget->resize(720, 621);
    widget->setMinimumWidth(720);
    // No margins or spacing on the outer layout, so the main frame and the button row meet the
    // widget's edges.
    verticalLayout = makeLayout<QVBoxLayout>(widget, "verticalLayout", 0);
    verticalLayout->setSpacing(0);

    mConfigureWidgetMainFrame = make<QFrame>(widget, "mConfigureWidgetMainFrame");
    // Unlike the grouping frames, the main frame draws a raised styled panel around everything
    // except the bottom buttons.
    mConfigureWidgetMainFrame->setFrameShape(QFrame::StyledPanel);
    mConfigureWidgetMainFrame->setFrameShadow(QFrame::Raised);
    mainFrameLayout = makeLayout<QVBoxLayout>(mConfigureWidgetMainFrame, "mainFrameLayout", 6);
    mainFrameLayout->setSpacing(4);

    mDialogNameLabel = make<QLabel>(mConfigureWidgetMainFrame, "mDialogNameLabel");
    mDialogNameLabel->setFixedHeight(20);
    mainFrameLayout->addWidget(mDialogNameLabel);

    // The camera in hand: identifier, free space, firmware, auto-update.
    mSelectedCameraFrame = makeFrame(mConfigureWidgetMainFrame, "mSelectedCameraFrame");
    // The header strip is fixed at 44 px high, whatever the window height.
    mSelectedCameraFrame->setFixedHeight(44);
    selectedCameraLayout = makeLayout<QHBoxLayout>(mSelectedCameraFrame, "selectedCameraLayout", 0);
    frame = makeFrame(mSelectedCameraFrame, "frame");
    frameLayout = makeLayout<QHBoxLayout>(frame, "frameLayout", 0);
    mCameraIdentifierLabel = make<QLabel>(frame, "mCameraIdentifierLabel");
    frameLayout->addWidget(mCameraIdentifierLabel);
    // Stretch 1 gives the identifier frame all spare width, so frame_2's status grid keeps only
    // the width it needs, at the right.
    selectedCameraLayout->addWidget(frame, 1);
    frame_2 = makeFrame(mSelectedCameraFrame, "frame_2");
    frame2Layout = makeLayout<QGridLayout>(frame_2, "frame2Layout", 0);
    frame2Layout->setVerticalSpacing(1);
    frame2Layout->setHorizontalSpacing(6);
    mMemoryStatusLabel = make<QLabel>(frame_2, "mMemoryStatusLabel");
    mFreeMemoryStatusLabel = make<QLabel>(frame_2, "mFreeMemoryStatusLabel");
    mFirmwareStatusLabel = make<QLabel>(frame_2, "mFirmwareStatusLabel");
    mFirmwareVersionLabel = make<QLabel>(frame_2, "mFirmwareVersionLabel");
    mAutoUpateStatusLabel = make<QLabel>(frame_2, "mAutoUpateStatusLabel");
    mAutoUpdateOnOffStatusLabel = make<QLabel>(frame_2, "mAutoUpdateOnOffStatusLabel");
    // Each row pairs a right-aligned caption with its value: memory, firmware, then auto-update.
    frame2Layout->addWidget(mMemoryStatusLabel, 0, 0, Qt::AlignRight);
    frame2Layout->addWidget(mFreeMemoryStatusLabel, 0, 1);
    frame2Layout->addWidget(mFirmwareStatusLabel, 1, 0, Qt::AlignRight);
    frame2Layout->addWidget(mFirmwareVersionLabel, 1, 1);
    frame2Layout->addWidget(mAutoUpateStatusLabel, 2, 0, Qt::AlignRight);
    frame2Layout->addWidget(mAutoUpdateOnOffStatusLabel, 2, 1);
    selectedCameraLayout->addWidget(frame_2);
    mainFrameLayout->addWidget(mSelectedCameraFrame);

    // The camera-wide pages.
    mCameraSettingsStackedWidget = make<QStackedWidget>(mConfigureWidgetMainFrame, "mCameraSettingsStackedWidget");
    // Capped at 211 px, the same cap later given the camera audio container, so the camera-wide
    // half cannot take height from the switch pages.
    mCameraSettingsStackedWidget->setMaximumHeight(211);

    // Pages enter this stack as global 0, video 1, lighting 2 and audio 3; setupUi shows index 0
    // at its end.
    mGlobalCameraSettingsPage = makePage(mCameraSettingsStackedWidget, "mGlobalCameraSettingsPage",
                                         &globalPageLayout, "globalPageLayout");
    mGlobalCameraWidgetsFrame = makeFrame(mGlobalCameraSettingsPage, "mGlobalCameraWidgetsFrame");
    globalWidgetsLayout = makeLayout<QVBoxLayout>(mGlobalCameraWidgetsFrame, "globalWidgetsLayout", 6);
    globalWidgetsLayout->setSpacing(4);
    mCameraPageInstructionsLabel = make<QLabel>(mGlobalCameraWidgetsFrame, "mCameraPageInstructionsLabel");
    mCameraPageInstructionsLabel->setWordWrap(true);
    globalWidgetsLayout->addWidget(mCameraPageInstructionsLabel);

    mCameraNameFrame = makeFrame(mGlobalCameraWidgetsFrame, "mCameraNameFrame");
    cameraNameLayout = makeLayout<QHBoxLayout>(mCameraNameFrame, "cameraNameLayout", 0);
    mCameraNameLabel = make<QLabel>(mCameraNameFrame, "mCameraNameLabel");
    mCameraNameLineEdit = make<QLineEdit>(mCameraNameFrame, "mCameraNameLineEdit");
    mCameraNameLineEdit->setMinimumWidth(220);
    // Bound with a key only, so this edit carries no FirmwareValue property.
    bind(mCameraNameLineEdit, "CAMERA NAME", nullptr);
    cameraNameLayout->addWidget(mCameraNameLabel);
    cameraNameLayout->addWidget(mCameraNameLineEdit);
    cameraNameLayout->addItem(horizontalStretch());
    globalWidgetsLayout->addWidget(mCameraNameFrame);

    mVideoCaptureRateFrame = makeFrame(mGlobalCameraWidgetsFrame, "mVideoCaptureRateFrame");
    captureRateLayout = makeLayout<QHBoxLayout>(mVideoCaptureRateFrame, "captureRateLayout", 0);
    mCaptureFrameRateLabel = make<QLabel>(mVideoCaptureRateFrame, "mCaptureFrameRateLabel");
    // Both buttons are children of mVideoCaptureRateFrame and so form one exclusive choice for key
    // FPS, with values "30" and "25".
    mFps30RadioButton = makeRadio(mVideoCaptureRateFrame, "mFps30RadioButton", "FPS", "30");
    mFps25RadioButton = makeRadio(mVideoCaptureRateFrame, "mFps25RadioButton", "FPS", "25");
    buildRadioRow(captureRateLayout, mCaptureFrameRateLabel, {mFps30RadioButton, mFps25RadioButton});
    globalWidgetsLayout->addWidget(mVideoCaptureRateFrame);

    mAutoPowerOffControls = makeFrame(mGlobalCameraWidgetsFrame, "mAutoPowerOffControls");
    autoPowerOffLayout = makeLayout<QHBoxLayout>(mAutoPowerOffControls, "autoPowerOffLayout", 0);
    mAutoPowerOffLabel = make<QLabel>(mAutoPowerOffControls, "mAutoPowerOffLabel");
    mAutoPowerOffExtraText = make<QLabel>(mAutoPowerOffControls, "mAutoPowerOffExtraText");
    mAutomaticPowerOffMenu = make<QComboBox>(mAutoPowerOffControls, "mAutomaticPowerOffMenu");
    // The value list has eight '|'-separated entries, as many as the items retranslateUi puts into
    // this menu.
    bind(mAutomaticPowerOffMenu, "PWR_TIME", "0|60|120|180|300|600|900|1200");
    buildMenuRow(autoPowerOffLayout, mAutoPowerOffLabel, mAutoPowerOffExtraText, mAutomaticPowerOffMenu);
    globalWidgetsLayout->addWidget(mAutoPowerOffControls);

    mBluetoothPowerOffControls = makeFrame(mGlobalCameraWidgetsFrame, "mBluetoothPowerOffControls");
    bluetoothPowerOffLayout = makeLayout<QHBoxLayout>(mBluetoothPowerOffControls, "bluetoothPowerOffLayout", 0);
    mBluetoothPowerOffLabel = make<QLabel>(mBluetoothPowerOffControls, "mBluetoothPowerOffLabel");
    mBluetoothPowerOffMenuLabel = make<QLabel>(mBluetoothPowerOffControls, "mBluetoothPowerOffMenuLabel");
    mBluetoothPowerOffMenu = make<QComboBox>(mBluetoothPowerOffControls, "mBluetoothPowerOffMenu");
    // Ten '|'-separated entries here, and ten items in the menu filled by retranslateUi.
    bind(mBluetoothPowerOffMenu, "BT_TIME", "0|1|3|5|10|15|30|45|60|90");
    buildMenuRow(bluetoothPowerOffLayout, mBluetoothPowerOffLabel, mBluetoothPowerOffMenuLabel, mBluetoothPowerOffMenu);
    globalWidgetsLayout->addWidget(mBluetoothPowerOffControls);

    mAssistNowUpdateFrame = makeFrame(mGlobalCameraWidgetsFrame, "mAssistNowUpdateFrame");
    assistNowLayout = makeLayout<QHBoxLayout>(mAssistNowUpdateFrame, "assistNowLayout", 0);
    // The AssistNow row is labels only; it binds no control.
    mAssistNowLabel = make<QLabel>(mAssistNowUpdateFrame, "mAssistNowLabel");
    mAssistNowUpdateLabel = make<QLabel>(mAssistNowUpdateFrame, "mAssistNowUpdateLabel");
    assistNowLayout->addWidget(mAssistNowLabel);
    assistNowLayout->addWidget(mAssistNowUpdateLabel);
    assistNowLayout->addItem(horizontalStretch());
    globalWidgetsLayout->addWidget(mAssistNowUpdateFrame);
    // The closing stretch keeps the global rows at the top of the page within the 211 px cap.
    globalWidgetsLayout->addItem(verticalStretch());
    globalPageLayout->addWidget(mGlobalCameraWidgetsFrame);

    mCameraSettingsStackedWidgetVideoPage = makePage(mCameraSettingsStackedWidget, "mCameraSettingsStackedWidgetVideoPage",
                                                     &cameraVideoPageLayout, "cameraVideoPageLayout");
    mCameraVideoQualityFrame = makeFrame(mCameraSettingsStackedWidgetVideoPage, "mCameraVideoQualityFrame");
    cameraVideoQualityLayout = makeLayout<QVBoxLayout>(mCameraVideoQualityFrame, "cameraVideoQualityLayout", 6);
    mCameraVideoQualityInstructionsLabel =
        make<QLabel>(mCameraVideoQualityFrame, "mCameraVideoQualityInstructionsLabel");
    mCameraVideoQualityInstructionsLabel->setWordWrap(true);
    cameraVideoQualityLayout->addWidget(mCameraVideoQualityInstructionsLabel);
    mSwitchableVideoQualityFrame = makeFrame(mCameraVideoQualityFrame, "mSwitchableVideoQualityFrame");
    switchableVideoQualityLayout =
        makeLayout<QHBoxLayout>(mSwitchableVideoQualityFrame, "switchableVideoQualityLayout", 0);
    mCameraBitRateMenuLabel = make<QLabel>(mSwitchableVideoQualityFrame, "mCameraBitRateMenuLabel");
    mCameraVideoQualityComboBox = make<QComboBox>(mSwitchableVideoQualityFrame, "mCameraVideoQualityComboBox");
    // Three '|'-separated entries, matching the three quality items retranslateUi adds.
    bind(mCameraVideoQualityComboBox, "BR", "D|H|M");
    switchableVideoQualityLayout->addWidget(mCameraBitRateMenuLabel);
    switchableVideoQualityLayout->addWidget(mCameraVideoQualityComboBox);
    switchableVideoQualityLayout->addItem(horizontalStretch());
    cameraVideoQualityLayout->addWidget(mSwitchableVideoQualityFrame);
    cameraVideoQualityLayout->addItem(verticalStretch());
    cameraVideoPageLayout->addWidget(mCameraVideoQualityFrame);

    mCameraSettingsStackedWidgetLightingPage =
        makePage(mCameraSettingsStackedWidget, "mCameraSettingsStackedWidgetLightingPage", &cameraLightingPageLayout,
                 "cameraLightingPageLayout");
    // Built empty: this container, mCameraAudioWidgetContainer and mCameraVideoWidgetContainer get
    // only a frame and a layout in setupUi, whereas the three switch-side containers each receive
    // a widget.
    mCameraLightingWidgetContainer = makeFrame(mCameraSettingsStackedWidgetLightingPage, "mCameraLightingWidgetContainer");
    cameraLightingContainerLayout =
        makeLayout<QVBoxLayout>(mCameraLightingWidgetContainer, "cameraLightingContainerLayout", 0);
    cameraLightingPageLayout->addWidget(mCameraLightingWidgetContainer);

    mCameraSettingsStackedWidgetAudioPage = makePage(mCameraSettingsStackedWidget, "mCameraSettingsStackedWidgetAudioPage",
                                                     &cameraAudioPageLayout, "cameraAudioPageLayout");
    mCameraAudioWidgetContainer = makeFrame(mCameraSettingsStackedWidgetAudioPage, "mCameraAudioWidgetContainer");
    // The same 211 px cap as the stack holding this page.
    mCameraAudioWidgetContainer->setMaximumHeight(211);
    cameraAudioContainerLayout = makeLayout<QVBoxLayout>(mCameraAudioWidgetContainer, "cameraAudioContainerLayout", 0);
    cameraAudioPageLayout->addWidget(mCameraAudioWidgetContainer);
    mainFrameLayout->addWidget(mCameraSettingsStackedWidget);

    mMainConfigDialogLineFrame = make<QFrame>(mConfigureWidgetMainFrame, "mMainConfigDialogLineFrame");
    mMainConfigDialogLineFrame->setFrameShape(QFrame::HLine);
    mMainConfigDialogLineFrame->setFrameShadow(QFrame::Sunken);
    // A 2 px sunken rule separating the camera-wide half from the per-switch half.
    mMainConfigDialogLineFrame->setFixedHeight(2);
    mMainConfigDialogLineFrame->setContentsMargins(12, 0, 12, 0);
    mainFrameLayout->addWidget(mMainConfigDialogLineFrame);

    // The pages of the switch positions.
    mCameraSwitchesStackedWidget = make<QStackedWidget>(mConfigureWidgetMainFrame, "mCameraSwitchesStackedWidget");
    // At least 240 px tall; it is added to the main layout with stretch 1, so it also takes any
    // extra height.
    mCameraSwitchesStackedWidget->setMinimumHeight(240);

    // Index 0 of the switch stack, holding only an empty container; index 1, the tab page with the
    // nested stack, is the one shown at the end of setupUi.
    mCameraVideoPage = makePage(mCameraSwitchesStackedWidget, "mCameraVideoPage", &cameraVideoPageOuterLayout,
                                "cameraVideoPageOuterLayout");
    mCameraVideoPageFrame = makeFrame(mCameraVideoPage, "mCameraVideoPageFrame");
    mCameraVideoPageFrame->setMaximumHeight(240);
    cameraVideoPageFrameLayout = makeLayout<QVBoxLayout>(mCameraVideoPageFrame, "cameraVideoPageFrameLayout", 0);
    mCameraVideoWidgetContainer = makeFrame(mCameraVideoPageFrame, "mCameraVideoWidgetContainer");
    cameraVideoContainerLayout = makeLayout<QVBoxLayout>(mCameraVideoWidgetContainer, "cameraVideoContainerLayout", 0);
    cameraVideoPageFrameLayout->addWidget(mCameraVideoWidgetContainer);
    cameraVideoPageOuterLayout->addWidget(mCameraVideoPageFrame);

    mSwitchTabsPage = makePage(mCameraSwitchesStackedWidget, "mSwitchTabsPage", &switchTabsPageLayout,
                               "switchTabsPageLayout");
    // The nested stack's pages are added as video 0, audio 1, lighting 2, GPS 3 and lights 4.
    mPerSwitchConfigurationTabsWidget = make<QStackedWidget>(mSwitchTabsPage, "mPerSwitchConfigurationTabsWidget");
    switchTabsPageLayout->addWidget(mPerSwitchConfigurationTabsWidget);

    mPerSwitchConfigurationVideoPage = makePage(mPerSwitchConfigurationTabsWidget, "mPerSwitchConfigurationVideoPage",
                                                &switchVideoPageLayout, "switchVideoPageLayout");
    mSwitchVideoWidgetContainer = makeFrame(mPerSwitchConfigurationVideoPage, "mSwitchVideoWidgetContainer");
    switchVideoContainerLayout = makeLayout<QVBoxLayout>(mSwitchVideoWidgetContainer, "switchVideoContainerLayout", 0);
    // Built with new instead of make, so its object name is set on the next line; the name still
    // matters for connectSlotsByName.
    mSharedVideoQualityWidget = new VideoQualityWidget(mSwitchVideoWidgetContainer);
    mSharedVideoQualityWidget->setObjectName(QStringLiteral("mSharedVideoQualityWidget"));
    switchVideoContainerLayout->addWidget(mSharedVideoQualityWidget);
    switchVideoPageLayout->addWidget(mSwitchVideoWidgetContainer);

    mPerSwitchConfigurationAudioPage = makePage(mPerSwitchConfigurationTabsWidget, "mPerSwitchConfigurationAudioPage",
                                                &switchAudioPageLayout, "switchAudioPageLayout");
    mSwitchAudioWidgetContainer = makeFrame(mPerSwitchConfigurationAudioPage, "mSwitchAudioWidgetContainer");
    switchAudioContainerLayout = makeLayout<QVBoxLayout>(mSwitchAudioWidgetContainer, "switchAudioContainerLayout", 0);
    // A plain frame grouping three rows: microphone sensitivity, external microphone sensitivity
    // and camera beeps.
    mSharedAudioWidget = makeFrame(mSwitchAudioWidgetContainer, "mSharedAudioWidget");
    sharedAudioLayout = makeLayout<QVBoxLayout>(mSharedAudioWidget, "sharedAudioLayout", 6);
    mMicSensitivityFrame = makeFrame(mSharedAudioWidget, "mMicSensitivityFrame");
    micSensitivityLayout = makeLayout<QGridLayout>(mMicSensitivityFrame, "micSensitivityLayout", 0);
    mMicGainLabel = make<QLabel>(mMicSensitivityFrame, "mMicGainLabel");
    mMicGainSpinBox = make<QSpinBox>(mMicSensitivityFrame, "mMicGainSpinBox");
    // Only the spin box is bound, with key MIC; the slider in the same grid carries no key.
    bind(mMicGainSpinBox, "MIC", nullptr);
    mMicGainSlider = make<QSlider>(mMicSensitivityFrame, "mMicGainSlider");
    mMicGainMinLabel = make<QLabel>(mMicSensitivityFrame, "mMicGainMinLabel");
    mMicGainMaxLabel = make<QLabel>(mMicSensitivityFrame, "mMicGainMaxLabel");
    buildMicrophoneGrid(mMicSensitivityFrame, micSensitivityLayout, mMicGainLabel, mMicGainSpinBox, mMicGainSlider,
                        mMicGainMinLabel, mMicGainMaxLabel);
    sharedAudioLayout->addWidget(mMicSensitivityFrame);
    mExternalMicSensitivityControls = makeFrame(mSharedAudioWidget, "mExternalMicSensitivityControls");
    externalMicSensitivityLayout =
        makeLayout<QGridLayout>(mExternalMicSensitivityControls, "externalMicSensitivityLayout", 0);
    mExternalMicGainLabel = make<QLabel>(mExternalMicSensitivityControls, "mExternalMicGainLabel");
    mExternalMicGainSpinBox = make<QSpinBox>(mExternalMicSensitivityControls, "mExternalMicGainSpinBox");
    // Same build as the internal microphone row, bound to EXT_MIC on the spin box only.
    bind(mExternalMicGainSpinBox, "EXT_MIC", nullptr);
    mExternalMicGainSlider = make<QSlider>(mExternalMicSensitivityControls, "mExternalMicGainSlider");
    mExternalMicGainMinLabel = make<QLabel>(mExternalMicSensitivityControls, "mExternalMicGainMinLabel");
    mExternalMicGainMaxLabel = make<QLabel>(mExternalMicSensitivityControls, "mExternalMicGainMaxLabel");
    buildMicrophoneGrid(mExternalMicSensitivityControls, externalMicSensitivityLayout, mExternalMicGainLabel,
                        mExternalMicGainSpinBox, mExternalMicGainSlider, mExternalMicGainMinLabel,
                        mExternalMicGainMaxLabel);
    sharedAudioLayout->addWidget(mExternalMicSensitivityControls);
    // A plain QWidget rather than a frame; its two radio buttons form one exclusive group for
    // SILENT.
    mCameraBeepsControls = make<QWidget>(mSharedAudioWidget, "mCameraBeepsControls");
    cameraBeepsLayout = makeLayout<QHBoxLayout>(mCameraBeepsControls, "cameraBeepsLayout", 0);
    mCameraBeepsLabel = make<QLabel>(mCameraBeepsControls, "mCameraBeepsLabel");
    // On stores "0" for SILENT.
    mCameraBeepsOnRadioButton = makeRadio(mCameraBeepsControls, "mCameraBeepsOnRadioButton", "SILENT", "0");
    // Its value is set with the texts (retranslateUi).
    mCameraBeepsOffRadioButton = makeRadio(mCameraBeepsControls, "mCameraBeepsOffRadioButton", "SILENT", nullptr);
    buildRadioRow(cameraBeepsLayout, mCameraBeepsLabel, {mCameraBeepsOnRadioButton, mCameraBeepsOffRadioButton});
    sharedAudioLayout->addWidget(mCameraBeepsControls);
    sharedAudioLayout->addItem(verticalStretch());
    switchAudioContainerLayout->addWidget(mSharedAudioWidget);
    switchAudioPageLayout->addWidget(mSwitchAudioWidgetContainer);

    mPerSwitchConfigurationLightingPage =
        makePage(mPerSwitchConfigurationTabsWidget, "mPerSwitchConfigurationLightingPage", &switchLightingPageLayout,
                 "switchLightingPageLayout");
    mSwitchLightingWidgetContainer = makeFrame(mPerSwitchConfigurationLightingPage, "mSwitchLightingWidgetContainer");
    switchLightingContainerLayout =
        makeLayout<QVBoxLayout>(mSwitchLightingWidgetContainer, "switchLightingContainerLayout", 0);
    mSharedLightingWidget = makeFrame(mSwitchLightingWidgetContainer, "mSharedLightingWidget");
    sharedLightingLayout = makeLayout<QVBoxLayout>(mSharedLightingWidget, "sharedLightingLayout", 0);
    mLightingWidget = new LightingWidget(mSharedLightingWidget);
    mLightingWidget->setObjectName(QStringLiteral("mLightingWidget"));
    sharedLightingLayout->addWidget(mLightingWidget);
    switchLightingContainerLayout->addWidget(mSharedLightingWidget);
    switchLightingPageLayout->addWidget(mSwitchLightingWidgetContainer);

    mPerSwitchConfigurationGPSPage = makePage(mPerSwitchConfigurationTabsWidget, "mPerSwitchConfigurationGPSPage",
                                              &switchGpsPageLayout, "switchGpsPageLayout");
    // The GPS page gets 6 px margins instead of the zero margins makePage sets.
    switchGpsPageLayout->setContentsMargins(6, 6, 6, 6);
    mGpsPowerWidget = make<QWidget>(mPerSwitchConfigurationGPSPage, "mGpsPowerWidget");
    gpsPowerLayout = makeLayout<QHBoxLayout>(mGpsPowerWidget, "gpsPowerLayout", 0);
    mGpsPowerLabel = make<QLabel>(mGpsPowerWidget, "mGpsPowerLabel");
    // Within mGpsPowerWidget, On stores "0" and Off stores "1" for GPS_PWR.
    mGpsPowerOnRadioButton = makeRadio(mGpsPowerWidget, "mGpsPowerOnRadioButton", "GPS_PWR", "0");
    mGpsPowerOffRadioButton = makeRadio(mGpsPowerWidget, "mGpsPowerOffRadioButton", "GPS_PWR", "1");
    buildRadioRow(gpsPowerLayout, mGpsPowerLabel, {mGpsPowerOnRadioButton, mGpsPowerOffRadioButton});
    switchGpsPageLayout->addWidget(mGpsPowerWidget);
    mGpsDataRateControls = makeFrame(mPerSwitchConfigurationGPSPage, "mGpsDataRateControls");
    gpsDataRateLayout = makeLayout<QGridLayout>(mGpsDataRateControls, "gpsDataRateLayout", 0);
    mGpsCaptureRateFrame = makeFrame(mGpsDataRateControls, "mGpsCaptureRateFrame");
    gpsCaptureRateLayout = makeLayout<QVBoxLayout>(mGpsCaptureRateFrame, "gpsCaptureRateLayout", 0);
    mGpsCaptureRateLabel = make<QLabel>(mGpsCaptureRateFrame, "mGpsCaptureRateLabel");
    gpsCaptureRateLayout->addWidget(mGpsCaptureRateLabel);
    gpsCaptureRateLayout->addItem(verticalStretch());
    // Grid columns: 0 caption, 1 the five-button set, 2 the three-button set, 3 stretch.
    gpsDataRateLayout->addWidget(mGpsCaptureRateFrame, 0, 0);
    // Two GPS_REC sets live in separate frames, so each is its own exclusive group. This one
    // offers 0, 1, 2, 4 and 5, the other 0, 1 and 2; a stored 0, 1 or 2 matches a button in both
    // sets, while 4 or 5 matches only this one.
    mGpsDataRate124HertzControls = makeFrame(mGpsDataRateControls, "mGpsDataRate124HertzControls");
    gpsDataRate124Layout = makeLayout<QVBoxLayout>(mGpsDataRate124HertzControls, "gpsDataRate124Layout", 0);
    mGpsVizoHertzOffButton = makeRadio(mGpsDataRate124HertzControls, "mGpsVizoHertzOffButton", "GPS_REC", "0");
    mGpsVizoHertz1Button = makeRadio(mGpsDataRate124HertzControls, "mGpsVizoHertz1Button", "GPS_REC", "1");
    mGpsVizoHertz2Button = makeRadio(mGpsDataRate124HertzControls, "mGpsVizoHertz2Button", "GPS_REC", "2");
    mGpsVizoHertz4Button = makeRadio(mGpsDataRate124HertzControls, "mGpsVizoHertz4Button", "GPS_REC", "4");
    mGpsVizoHertz5Button = makeRadio(mGpsDataRate124HertzControls, "mGpsVizoHertz5Button", "GPS_REC", "5");
    for (QRadioButton* button : {mGpsVizoHertzOffButton, mGpsVizoHertz1Button, mGpsVizoHertz2Button,
                                 mGpsVizoHertz4Button, mGpsVizoHertz5Button})
        gpsDataRate124Layout->addWidget(button);
    gpsDataRateLayout->addWidget(mGpsDataRate124HertzControls, 0, 1);
    mGpsDataRate12HertzControls = makeFrame(mGpsDataRateControls, "mGpsDataRate12HertzControls");
    gpsDataRate12Layout = makeLayout<QVBoxLayout>(mGpsDataRate12HertzControls, "gpsDataRate12Layout", 0);
    mGpsHertzOffButton = makeRadio(mGpsDataRate12HertzControls, "mGpsHertzOffButton", "GPS_REC", "0");
    mGpsHertz1Button = makeRadio(mGpsDataRate12HertzControls, "mGpsHertz1Button", "GPS_REC", "1");
    mGpsHertz2Button = makeRadio(mGpsDataRate12HertzControls, "mGpsHertz2Button", "GPS_REC", "2");
    for (QRadioButton* button : {mGpsHertzOffButton, mGpsHertz1Button, mGpsHertz2Button})
        gpsDataRate12Layout->addWidget(button);
    // The stretch keeps the three buttons packed at the top beside the taller five-button column.
    gpsDataRate12Layout->addItem(verticalStretch());
    gpsDataRateLayout->addWidget(mGpsDataRate12HertzControls, 0, 2);
    gpsDataRateLayout->addItem(horizontalStretch(), 0, 3);
    switchGpsPageLayout->addWidget(mGpsDataRateControls);
    switchGpsPageLayout->addItem(verticalStretch());

    mPerSwitchConfigurationLightsPage = makePage(mPerSwitchConfigurationTabsWidget, "mPerSwitchConfigurationLightsPage",
                                                 &switchLightsPageLayout, "switchLightsPageLayout");
    // Same 6 px margins as the GPS page.
    switchLightsPageLayout->setContentsMargins(6, 6, 6, 6);
    mLaserControls = makeFrame(mPerSwitchConfigurationLightsPage, "mLaserControls");
    laserLayout = makeLayout<QHBoxLayout>(mLaserControls, "laserLayout", 0);
    mSwitchLaserOnOffLabel = make<QLabel>(mLaserControls, "mSwitchLaserOnOffLabel");
    // Laser and LED sit in separate frames, so each On/Off pair is its own exclusive group; in
    // both, On stores "0" and Off "1".
    mSwitchLaserOnRadioButton = makeRadio(mLaserControls, "mSwitchLaserOnRadioButton", "LSR", "0");
    mSwitchLaserOffRadioButton = makeRadio(mLaserControls, "mSwitchLaserOffRadioButton", "LSR", "1");
    buildRadioRow(laserLayout, mSwitchLaserOnOffLabel, {mSwitchLaserOnRadioButton, mSwitchLaserOffRadioButton});
    switchLightsPageLayout->addWidget(mLaserControls);
    mLedControls = makeFrame(mPerSwitchConfigurationLightsPage, "mLedControls");
    ledLayout = makeLayout<QHBoxLayout>(mLedControls, "ledLayout", 0);
    mSwitchLedOnOffLabel = make<QLabel>(mLedControls, "mSwitchLedOnOffLabel");
    mSwitchLedOnRadioButton = makeRadio(mLedControls, "mSwitchLedOnRadioButton", "LED", "0");
    mSwitchLedOffRadioButton = makeRadio(mLedControls, "mSwitchLedOffRadioButton", "LED", "1");
    buildRadioRow(ledLayout, mSwitchLedOnOffLabel, {mSwitchLedOnRadioButton, mSwitchLedOffRadioButton});
    switchLightsPageLayout->addWidget(mLedControls);
    switchLightsPageLayout->addItem(verticalStretch());
    mainFrameLayout->addWidget(mCameraSwitchesStackedWidget, 1);
    // Stretch 1 gives the main frame all spare height; the button row below keeps its fixed 50 px.
    verticalLayout->addWidget(mConfigureWidgetMainFrame, 1);

    // Restore Defaults on the left, Save and Cancel on the right.
    mBottomButtonFrame = makeFrame(widget, "mBottomButtonFrame");
    mBottomButtonFrame->setFixedHeight(50);
    bottomButtonLayout = makeLayout<QHBoxLayout>(mBottomButtonFrame, "bottomButtonLayout");
    mRestoreDefaultsButton = make<QPushButton>(mBottomButtonFrame, "mRestoreDefaultsButton");
    mRestoreDefaultsButton->setMinimumWidth(180);
    // autoDefault only matters inside a QDialog: there Restore Defaults never becomes the default
    // button on focus, while Save does.
    mRestoreDefaultsButton->setAutoDefault(false);
    mConfigDoneButton = make<QPushButton>(mBottomButtonFrame, "mConfigDoneButton");
    mConfigDoneButton->setAutoDefault(true);
    mConfigCancelButton = make<QPushButton>(mBottomButtonFrame, "mConfigCancelButton");
    bottomButtonLayout->addWidget(mRestoreDefaultsButton);
    bottomButtonLayout->addItem(horizontalStretch());
    bottomButtonLayout->addWidget(mConfigDoneButton);
    bottomButtonLayout->addWidget(mConfigCancelButton);
    verticalLayout->addWidget(mBottomButtonFrame);

    // Texts come first, and with them the Off beeps button's FirmwareValue. Start pages are then
    // the global page (0), the switch tab page (1) and the GPS page (3) of the nested stack.
    // connectSlotsByName runs last, so the menu refills inside retranslateUi reach no slot
    // connected by name during setup.
    retranslateUi(widget);
    mCameraSettingsStackedWidget->setCurrentIndex(0);
    mCameraSwitchesStackedWidget->setCurrentIndex(1);
    mPerSwitchConfigurationTabsWidget->setCurrentIndex(3);
    QMetaObject::connectSlotsByName(widget);
}

void Ui_ConfigureCameraWidget::retranslateUi(QWidget* widget)
{
    // The window title is left empty; the form's own heading label carries the name.
    widget->setWindowTitle(QString());
    mDialogNameLabel->setText(tr("CONFIGURE CAMERA"));
    // These texts are starting contents of labels that show camera state: identifier, free memory,
    // firmware version and auto-update state.
    mCameraIdentifierLabel->setText(tr("TextLabel"));
    mMemoryStatusLabel->setText(tr("Memory:"));
    mFreeMemoryStatusLabel->setText(tr("0 GB Free (0%)"));
    mFirmwareStatusLabel->setText(tr("Firmware:"));
    mFirmwareVersionLabel->setText(tr("V1.0"));
    mAutoUpateStatusLabel->setToolTip(tr("Firmware Auto-Update can be set using the Mirrowscape Preferences dialog."));
    mAutoUpateStatusLabel->setText(tr("Auto-Update"));
    mAutoUpdateOnOffStatusLabel->setText(tr("1 or 0"));
    // Set with %1 and %2 unfilled; nothing in this function substitutes them.
    mCameraPageInstructionsLabel->setText(
        tr("Settings on this page affect the entire camera.  Use the %1 and %2 sections to modify specific switch "
           "settings."));
    mCameraNameLabel->setText(tr("Camera Name"));
    mCaptureFrameRateLabel->setText(tr("Frame Rate"));
    mFps30RadioButton->setText(tr("30 fps"));
    mFps25RadioButton->setText(tr("25 fps"));
    mAutoPowerOffLabel->setText(tr("Automatic Power Off"));
    mAutoPowerOffExtraText->setText(tr("When camera is inactive"));
    // Eight items, matching the eight PWR_TIME entries; fillMenu keeps the chosen item if this
    // runs again.
    fillMenu(mAutomaticPowerOffMenu,
             {tr("Never"), tr("1 minute"), tr("2 minutes"), tr("3 mintues"), tr("5 minutes"), tr("10 minutes"),
              tr("15 minutes"), tr("20 minutes")});
    mBluetoothPowerOffLabel->setText(tr("Bluetooth Power Off"));
    mBluetoothPowerOffMenuLabel->setText(tr("When no connection after"));
    fillMenu(mBluetoothPowerOffMenu,
             {tr("Never"), tr("1 minute"), tr("3 minutes"), tr("5 minutes"), tr("10 minutes"), tr("15 minutes"),
              tr("30 minutes"), tr("45 minutes"), tr("60 minutes"), tr("90 minutes")});
    mAssistNowLabel->setText(tr("AssistNow"));
    // QLabel detects the <b> tags as rich text and shows the value in bold; %1 stays unfilled
    // here.
    mAssistNowUpdateLabel->setText(tr("Last update on camera:  <b>%1</b>"));
    mCameraVideoQualityInstructionsLabel->setText(
        tr("Quality settings are the same for all video.  Use the %1 and %2 tabs to see the specific switch "
           "settings."));
    mCameraBitRateMenuLabel->setText(tr("Quality:"));
    fillMenu(mCameraVideoQualityComboBox, {tr("Low"), tr("Medium"), tr("High")});
    mMicGainLabel->setText(tr("Mic Sensitivity:"));
    mMicGainMinLabel->setText(tr("0"));
    // "0" and "59" are the bounds set on the spin boxes and sliders in buildMicrophoneGrid.
    mMicGainMaxLabel->setText(tr("59"));
    mExternalMicGainLabel->setText(tr("External Mic Sensitivity:"));
    mExternalMicGainMinLabel->setText(tr("0"));
    mExternalMicGainMaxLabel->setText(tr("59"));
    mCameraBeepsLabel->setText(tr("Camera Beeps:"));
    mCameraBeepsOnRadioButton->setText(tr("On"));
    mCameraBeepsOffRadioButton->setText(tr("Off"));
    // The Off value goes through tr, so the property holds whatever tr returns for "1", which is
    // "1" itself when no translation of it is loaded; it pairs with the On button's "0" for SILENT
    // and exists only once retranslateUi has run.
    mCameraBeepsOffRadioButton->setProperty(kFirmwareValue, tr("1"));
    mGpsPowerLabel->setText(tr("Power:"));
    mGpsPowerOnRadioButton->setText(tr("On"));
    mGpsPowerOffRadioButton->setText(tr("Off"));
    mGpsCaptureRateLabel->setText(tr("Capture Rate:"));
    // Texts for the three-button GPS_REC set; the five-button set follows with its own texts.
    mGpsHertzOffButton->setText(tr("Off"));
    mGpsHertz1Button->setText(tr("1x per second"));
    mGpsHertz2Button->setText(tr("2x per second"));
    mGpsVizoHertzOffButton->setText(tr("Off"));
    mGpsVizoHertz1Button->setText(tr("1x second"));
    mGpsVizoHertz2Button->setText(tr("2x per second"));
    mGpsVizoHertz4Button->setText(tr("4x per second"));
    mGpsVizoHertz5Button->setText(tr("5x per second"));
    mSwitchLaserOnOffLabel->setText(tr("Show alignment laser on power on:"));
    mSwitchLaserOnRadioButton->setText(tr("On"));
    mSwitchLaserOffRadioButton->setText(tr("Off"));
    mSwitchLedOnOffLabel->setText(tr("Enable camera LEDs:"));
    mSwitchLedOnRadioButton->setText(tr("On"));
    mSwitchLedOffRadioButton->setText(tr("Off"));
    mRestoreDefaultsButton->setText(tr("Restore Defaults"));
    // The done button reads Save; the cancel button beside it reads Cancel.
    mConfigDoneButton->setText(tr("Save"));
    mConfigCancelButton->setText(tr("Cancel"));
}
