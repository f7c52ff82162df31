/*
 * Builds the video settings panel and fills it from the loaded camera: a mode menu, a stack of
 * four option pages (three-step quality, two-step quality, photo interval, fixed mode with a
 * warning), a white balance menu and a grid of read-only figures. Its state is mCurrentCamera, the
 * switch flag mIsHiSwitch and the bit-rate key mBitRate. Menu changes reach setBitRate or
 * videoFormatChanged, which settle the visible page and call setFeedbackForVideoType to fill the
 * figures from the camera's text maps. Each menu carries its firmware key and value list as the
 * properties FirmwareKey and FirmwareValue.
 */
#include "VideoQualityWidget.h"

#include <Camera.h>
#include <CameraConstants.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QsLog.h>

// Global capture rate, read only through getFpsCaptureRateSetting; the default 60 puts
// frameRateBase at 30.
int gCurrentFPS = 60;

int getFpsCaptureRateSetting()
{
    return gCurrentFPS;
}

namespace
{
const char* const kContext = "VideoQualityWidget";
const char* const kFirmwareKey = "FirmwareKey";
const char* const kFirmwareValue = "FirmwareValue";
const char* const kBorderLeftNone = "border-left:none;";

// Local tr so the free helpers below translate in the class's context.
QString tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(kContext, text, comment);
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const char* key, const char* value)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Every menu stores its firmware key; the value list is set only when one is given, so the
    // mode menu gets none here.
    combo->setProperty(kFirmwareKey, QString::fromLatin1(key));
    if (value)
        combo->setProperty(kFirmwareValue, QString::fromLatin1(value));
    return combo;
}

void setItems(QComboBox* combo, const QStringList& texts)
{
    // Blocked so that rebuilding or renaming items never reaches setBitRate or videoFormatChanged.
    const QSignalBlocker blocker(combo);
    const int current = combo->currentIndex();
    if (combo->count() != texts.size())
    {
        combo->clear();
        combo->addItems(texts);
        // Keeps the old position where it still fits: e.g. position 2 with two new texts becomes
        // 1, and an empty menu (-1) starts at 0.
        combo->setCurrentIndex(current < 0 ? 0 : qMin(current, texts.size() - 1));
        return;
    }
    // Same item count: texts are replaced in place, so the position and any item data stay.
    for (int i = 0; i < texts.size(); ++i)
        combo->setItemText(i, texts.at(i));
}

// The frame-rate family of the loaded camera: 25 or 30.
int frameRateBase()
{
    const int fps = getFpsCaptureRateSetting();
    // Both 25 and 50 fps give 25; any other rate, including the default 60, gives 30.
    return (fps == 25 || fps == 50) ? 25 : 30;
}
} // namespace

void Ui_VideoQualityWidget::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("VideoQualityWidget"));
    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    mPerSwitchVideoQualityFrame = new QFrame(form);
    mPerSwitchVideoQualityFrame->setObjectName(QStringLiteral("mPerSwitchVideoQualityFrame"));
    mPerSwitchVideoQualityFrame->setStyleSheet(QString::fromLatin1(kBorderLeftNone));
    horizontalLayout_88 = new QHBoxLayout(mPerSwitchVideoQualityFrame);
    horizontalLayout_88->setObjectName(QStringLiteral("horizontalLayout_88"));
    horizontalLayout_88->setSpacing(0);
    mVideoModeSwitchLabel = makeLabel(mPerSwitchVideoQualityFrame, "mVideoModeSwitchLabel");
    // Its firmware key "none" is replaced by the camera's video key in setVideoMenuForCamera.
    mPerSwitchVideoModeComboBox = makeCombo(mPerSwitchVideoQualityFrame, "mPerSwitchVideoModeComboBox", "none", nullptr);
    horizontalLayout_88->addWidget(mVideoModeSwitchLabel);
    horizontalLayout_88->addWidget(mPerSwitchVideoModeComboBox);
    horizontalLayout_88->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(mPerSwitchVideoQualityFrame);

    mModeOptionsStackedWidget = new QStackedWidget(form);
    mModeOptionsStackedWidget->setObjectName(QStringLiteral("mModeOptionsStackedWidget"));
    mModeOptionsStackedWidget->setStyleSheet(QStringLiteral("border-left:none"));

    // Pages are added in order, so their stack indexes are 0 three-step quality, 1 two-step
    // quality, 2 photo interval, 3 fixed mode; the final setCurrentIndex(0) picks the first.
    mVideoQualityPage = new QWidget();
    mVideoQualityPage->setObjectName(QStringLiteral("mVideoQualityPage"));
    gridLayout_7 = new QGridLayout(mVideoQualityPage);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    gridLayout_7->setSpacing(0);
    mPerSwitchVideoQualityMenuLabel = makeLabel(mVideoQualityPage, "mPerSwitchVideoQualityMenuLabel");
    // One value for each of the three items retranslateUi sets.
    mPerSwitchVideoQualityComboBox = makeCombo(mVideoQualityPage, "mPerSwitchVideoQualityComboBox", "BR", "L|M|H");
    gridLayout_7->addWidget(mPerSwitchVideoQualityMenuLabel, 0, 0);
    gridLayout_7->addWidget(mPerSwitchVideoQualityComboBox, 0, 1);
    gridLayout_7->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    mModeOptionsStackedWidget->addWidget(mVideoQualityPage);

    mVideoQualityHiLoPage = new QWidget();
    mVideoQualityHiLoPage->setObjectName(QStringLiteral("mVideoQualityHiLoPage"));
    gridLayouHiLot_7 = new QGridLayout(mVideoQualityHiLoPage);
    gridLayouHiLot_7->setObjectName(QStringLiteral("gridLayouHiLot_7"));
    gridLayouHiLot_7->setSpacing(0);
    mPerSwitchVideoQualityHiLoMenuLabel = makeLabel(mVideoQualityHiLoPage, "mPerSwitchVideoQualityHiLoMenuLabel");
    mPerSwitchVideoQualityHiLoComboBox =
        makeCombo(mVideoQualityHiLoPage, "mPerSwitchVideoQualityHiLoComboBox", "BR", "L|H");
    gridLayouHiLot_7->addWidget(mPerSwitchVideoQualityHiLoMenuLabel, 0, 0);
    gridLayouHiLot_7->addWidget(mPerSwitchVideoQualityHiLoComboBox, 0, 1);
    gridLayouHiLot_7->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    mModeOptionsStackedWidget->addWidget(mVideoQualityHiLoPage);

    mStillFrameRatePage = new QWidget();
    mStillFrameRatePage->setObjectName(QStringLiteral("mStillFrameRatePage"));
    horizontalLayout_13 = new QHBoxLayout(mStillFrameRatePage);
    horizontalLayout_13->setObjectName(QStringLiteral("horizontalLayout_13"));
    horizontalLayout_13->setSpacing(0);
    mStillFrameRateMenuLabel = makeLabel(mStillFrameRatePage, "mStillFrameRateMenuLabel");
    mStillFrameRateMenuLabel->setStyleSheet(QString::fromLatin1(kBorderLeftNone));
    // Its value list is replaced per camera by setStillFrameRateMenuForCamera.
    mStillFrameRateComboBox = makeCombo(mStillFrameRatePage, "mStillFrameRateComboBox", "SFPS", "3|5|10|30|60");
    horizontalLayout_13->addWidget(mStillFrameRateMenuLabel);
    horizontalLayout_13->addWidget(mStillFrameRateComboBox);
    horizontalLayout_13->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mModeOptionsStackedWidget->addWidget(mStillFrameRatePage);

    mHdSdVideoModePage = new QWidget();
    mHdSdVideoModePage->setObjectName(QStringLiteral("mHdSdVideoModePage"));
    verticalLayout_18 = new QVBoxLayout(mHdSdVideoModePage);
    verticalLayout_18->setObjectName(QStringLiteral("verticalLayout_18"));
    verticalLayout_18->setContentsMargins(0, 0, 0, 0);
    mTravlenVideoModesFrame = new QFrame(mHdSdVideoModePage);
    mTravlenVideoModesFrame->setObjectName(QStringLiteral("mTravlenVideoModesFrame"));
    horizontalLayout = new QHBoxLayout(mTravlenVideoModesFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    mHdSdVideoModeSwitchLabel = makeLabel(mTravlenVideoModesFrame, "mHdSdVideoModeSwitchLabel");
    mHdSdVideoModeLabel = makeLabel(mTravlenVideoModesFrame, "mHdSdVideoModeLabel");
    horizontalLayout->addWidget(mHdSdVideoModeSwitchLabel);
    horizontalLayout->addWidget(mHdSdVideoModeLabel);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_18->addWidget(mTravlenVideoModesFrame);
    mQualityMenuWarningLabel = makeLabel(mHdSdVideoModePage, "mQualityMenuWarningLabel");
    mQualityMenuWarningLabel->setStyleSheet(QString::fromLatin1(kBorderLeftNone));
    mQualityMenuWarningLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mQualityMenuWarningLabel->setIndent(0);
    verticalLayout_18->addWidget(mQualityMenuWarningLabel);
    mModeOptionsStackedWidget->addWidget(mHdSdVideoModePage);
    verticalLayout->addWidget(mModeOptionsStackedWidget);

    mWhiteBalanceControls = new QFrame(form);
    mWhiteBalanceControls->setObjectName(QStringLiteral("mWhiteBalanceControls"));
    horizontalLayout_2 = new QHBoxLayout(mWhiteBalanceControls);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    mWhiteBalanceLabel = makeLabel(mWhiteBalanceControls, "mWhiteBalanceLabel");
    // Eight values, one for each white balance item set in retranslateUi.
    comboBox = makeCombo(mWhiteBalanceControls, "comboBox", "AWB", "0|1|2|3|4|5|6|7");
    horizontalLayout_2->addWidget(mWhiteBalanceLabel);
    horizontalLayout_2->addWidget(comboBox);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(mWhiteBalanceControls);

    mVideoQualityLineFrame = new QFrame(form);
    mVideoQualityLineFrame->setObjectName(QStringLiteral("mVideoQualityLineFrame"));
    mVideoQualityLineFrame->setFrameShape(QFrame::HLine);
    mVideoQualityLineFrame->setFrameShadow(QFrame::Sunken);
    mVideoQualityLineFrame->setFixedHeight(2);
    verticalLayout->addWidget(mVideoQualityLineFrame);

    mAdvancedInfoWidget = new QWidget(form);
    mAdvancedInfoWidget->setObjectName(QStringLiteral("mAdvancedInfoWidget"));
    mAdvancedInfoWidget->setStyleSheet(QString::fromLatin1(kBorderLeftNone));
    gridLayout_3 = new QGridLayout(mAdvancedInfoWidget);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    gridLayout_3->setHorizontalSpacing(0);
    // The grid has two figure columns: rows 0 to 3 on the left, a vertical rule in column 3 across
    // those rows, rows 0 to 2 on the right, and a stretching spacer in column 6.
    QWidget* panel = mAdvancedInfoWidget;
    mBatteryLifeLabel = makeLabel(panel, "mBatteryLifeLabel");
    mBatteryLifeSettingLabel = makeLabel(panel, "mBatteryLifeSettingLabel");
    mRecordingTimeLabel = makeLabel(panel, "mRecordingTimeLabel");
    mRecordingTimeSettingLabel = makeLabel(panel, "mRecordingTimeSettingLabel");
    mFrameRateLabel = makeLabel(panel, "mFrameRateLabel");
    mFrameRateSettingLabel = makeLabel(panel, "mFrameRateSettingLabel");
    mBitRateLabel = makeLabel(panel, "mBitRateLabel");
    mBitRateSettingLabel = makeLabel(panel, "mBitRateSettingLabel");
    mResolutionLabel = makeLabel(panel, "mResolutionLabel");
    mResolutionSettingLabel = makeLabel(panel, "mResolutionSettingLabel");
    mAspectRatioLabel = makeLabel(panel, "mAspectRatioLabel");
    mAspectRatioSettingLabel = makeLabel(panel, "mAspectRatioSettingLabel");
    mFOVLabel = makeLabel(panel, "mFOVLabel");
    mFOVSettingLabel = makeLabel(panel, "mFOVSettingLabel");
    gridLayout_3->addWidget(mBatteryLifeLabel, 0, 0);
    gridLayout_3->addWidget(mBatteryLifeSettingLabel, 0, 1);
    gridLayout_3->addWidget(mRecordingTimeLabel, 1, 0);
    gridLayout_3->addWidget(mRecordingTimeSettingLabel, 1, 1);
    gridLayout_3->addWidget(mFrameRateLabel, 2, 0);
    gridLayout_3->addWidget(mFrameRateSettingLabel, 2, 1);
    gridLayout_3->addWidget(mBitRateLabel, 3, 0);
    gridLayout_3->addWidget(mBitRateSettingLabel, 3, 1);

    mVideoInfoLineSpacerFrame = new QFrame(panel);
    mVideoInfoLineSpacerFrame->setObjectName(QStringLiteral("mVideoInfoLineSpacerFrame"));
    mVideoInfoLineSpacerFrame->setMinimumWidth(2);
    mVideoInfoLineSpacerFrame->setMaximumWidth(14);
    horizontalLayout_3 = new QHBoxLayout(mVideoInfoLineSpacerFrame);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    mVideoInfoLineFrame = new QFrame(mVideoInfoLineSpacerFrame);
    mVideoInfoLineFrame->setObjectName(QStringLiteral("mVideoInfoLineFrame"));
    mVideoInfoLineFrame->setFrameShape(QFrame::VLine);
    mVideoInfoLineFrame->setFrameShadow(QFrame::Sunken);
    mVideoInfoLineFrame->setMaximumWidth(3);
    horizontalLayout_3->addWidget(mVideoInfoLineFrame);
    gridLayout_3->addWidget(mVideoInfoLineSpacerFrame, 0, 3, 4, 1);

    gridLayout_3->addWidget(mResolutionLabel, 0, 4);
    gridLayout_3->addWidget(mResolutionSettingLabel, 0, 5);
    gridLayout_3->addWidget(mAspectRatioLabel, 1, 4);
    gridLayout_3->addWidget(mAspectRatioSettingLabel, 1, 5);
    gridLayout_3->addWidget(mFOVLabel, 2, 4);
    gridLayout_3->addWidget(mFOVSettingLabel, 2, 5);
    gridLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 6);
    verticalLayout->addWidget(mAdvancedInfoWidget);

    for (QLabel* value : {mBatteryLifeSettingLabel, mRecordingTimeSettingLabel, mFrameRateSettingLabel,
                          mBitRateSettingLabel, mResolutionSettingLabel, mAspectRatioSettingLabel, mFOVSettingLabel})
    {
        // Placeholder text until setFeedbackForVideoType fills the value.
        value->setText(QStringLiteral("###"));
        value->setIndent(6);
    }

    // Runs after all widgets exist because it sets every label and menu.
    retranslateUi(form);
    mModeOptionsStackedWidget->setCurrentIndex(0);
}

void Ui_VideoQualityWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(tr("Form"));
    mVideoModeSwitchLabel->setText(tr("Mode:"));
    mPerSwitchVideoQualityMenuLabel->setText(tr("Quality:"));
    // setItems keeps the chosen item when the count is unchanged, so a language change only
    // renames.
    setItems(mPerSwitchVideoQualityComboBox, {tr("Low"), tr("Medium"), tr("High")});
    mPerSwitchVideoQualityHiLoMenuLabel->setText(tr("Quality:"));
    setItems(mPerSwitchVideoQualityHiLoComboBox, {tr("Low"), tr("High")});
    mStillFrameRateMenuLabel->setText(tr("Photo taken every:"));
    // Filled with defaults only while empty; once a camera has set its own intervals, they are
    // rebuilt by setStillFrameRateMenuForCamera instead.
    if (mStillFrameRateComboBox->count() == 0)
        setItems(mStillFrameRateComboBox,
                 {tr("3 seconds"), tr("5 seconds"), tr("10 seconds"), tr("30 seconds"), tr("60 seconds")});
    mHdSdVideoModeSwitchLabel->setText(tr("Mode:"));
    mHdSdVideoModeLabel->setText(tr("720/WVGA"));
    // The %1 stays in the text until updateCameraVideoText fills it with the bit rate.
    mQualityMenuWarningLabel->setText(tr("Quality is currently set at: %1.  It is set using the camera panel."));
    mWhiteBalanceLabel->setText(tr("White Balance:"));
    setItems(comboBox, {tr("Auto"), tr("2800K - Indoor"), tr("4000K - Sunrise/Sunset"), tr("5000K - Fluorescent"),
                        tr("6500K - Daylight"), tr("7500K - Overcast"), tr("9000K - Shade"),
                        tr("10000K - Heavily Overcast")});
    mBatteryLifeLabel->setText(tr("Battery Life"));
    mRecordingTimeLabel->setText(tr("Average Recording Time"));
    mFrameRateLabel->setText(tr("Frame Rate:"));
    mBitRateLabel->setText(tr("Bit Rate:"));
    mResolutionLabel->setText(tr("Resolution:"));
    mAspectRatioLabel->setText(tr("Aspect Ratio:"));
    mFOVLabel->setText(tr("Field of View:"));
}

VideoQualityWidget::VideoQualityWidget(QWidget* parent)
    : QWidget(parent)
    , mBitRate(QStringLiteral("low"))
{
    // Menus are filled before the connections below, so the initial filling calls no slot.
    setupUi(this);
    connect(mPerSwitchVideoQualityComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            qOverload<int>(&VideoQualityWidget::setBitRate));
    connect(mPerSwitchVideoQualityHiLoComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            qOverload<int>(&VideoQualityWidget::setBitRate));
    connect(mPerSwitchVideoModeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VideoQualityWidget::videoFormatChanged);
}

void VideoQualityWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
    {
        // New texts for the same items: the chosen interval and mode stay.
        const int still = mStillFrameRateComboBox->currentIndex();
        retranslateUi(this);
        // Rebuilding resets the interval to the first item, hence the saved position restored just
        // below.
        setStillFrameRateMenuForCamera();
        if (still >= 0 && still < mStillFrameRateComboBox->count())
        {
            const QSignalBlocker blocker(mStillFrameRateComboBox);
            mStillFrameRateComboBox->setCurrentIndex(still);
        }
        // Mode titles come from the camera, so the menu is rebuilt; it restores its own position,
        // and the sync then sets page and figures for that mode.
        setVideoMenuForCamera();
        syncVideoTypeToFormatMenu();
    }
    QWidget::changeEvent(event);
}

QString VideoQualityWidget::currentVideoMode() const
{
    // On this camera type the mode comes from the switch alone.
    if (mCurrentCamera && mCurrentCamera->mCameraType == kCameraType720)
        return QString::fromLatin1(mIsHiSwitch ? kRidurovIVVideo : kFastSDVideo);
    if (mCurrentCamera && mPerSwitchVideoModeComboBox->currentIndex() >= 0)
    {
        // The selected item's data is the second "|" field of a format entry; the first field of
        // the matching entry is the mode, e.g. data B among entries P|x and Q|B gives Q.
        const QString letter = mPerSwitchVideoModeComboBox->currentData().toString();
        const QStringList formats = mCurrentCamera->supportedVideoFormats(mIsHiSwitch);
        for (const QString& format : formats)
        {
            const QStringList parts = format.split(QLatin1Char('|'));
            if (parts.value(1) == letter)
                return parts.value(0);
        }
    }
    // No camera, no selection or no match gives the fallback mode.
    return QString::fromLatin1(kRidurovIVVideo);
}

QWidget* VideoQualityWidget::qualityPageForCamera() const
{
    // Needs a camera; every caller checks mCurrentCamera first. Without extended hi/lo settings
    // the fixed-mode page with its warning is used; otherwise two offered bit rates give the
    // two-step menu and any other count the three-step one.
    if (!mCurrentCamera->supportsExtendedHiLoSettingsConfiguration())
        return mHdSdVideoModePage;
    return mCurrentCamera->supportedBitRates().size() == 2 ? mVideoQualityHiLoPage : mVideoQualityPage;
}

void VideoQualityWidget::setVideoMenuForCamera()
{
    if (!mCurrentCamera)
        return;
    updateCameraVideoText();
    // A camera whose resolution cannot be configured gets the fixed-mode page with its mode line
    // shown and no mode menu.
    if (!mCurrentCamera->supportsVideoResolutionConfiguration())
    {
        mModeOptionsStackedWidget->setCurrentWidget(mHdSdVideoModePage);
        mTravlenVideoModesFrame->setVisible(true);
        mPerSwitchVideoQualityFrame->setVisible(false);
        return;
    }
    mPerSwitchVideoQualityFrame->setVisible(true);
    QWidget* page = qualityPageForCamera();
    mModeOptionsStackedWidget->setCurrentWidget(page);
    // When the fixed-mode page serves as the quality page, its mode line is hidden, as the mode
    // menu above already shows the mode.
    if (page == mHdSdVideoModePage)
        mTravlenVideoModesFrame->setVisible(false);

    // Blocked so the rebuild does not fire videoFormatChanged; callers sync the page themselves
    // afterwards.
    const QSignalBlocker blocker(mPerSwitchVideoModeComboBox);
    const int remembered = mPerSwitchVideoModeComboBox->currentIndex();
    // The video key depends on the switch, so it is refreshed with the list.
    mPerSwitchVideoModeComboBox->setProperty(kFirmwareKey, mCurrentCamera->firmwareVideoKey(mIsHiSwitch));
    mPerSwitchVideoModeComboBox->clear();
    const int base = frameRateBase();
    const QStringList formats = mCurrentCamera->supportedVideoFormats(mIsHiSwitch);
    for (const QString& format : formats)
    {
        const QStringList parts = format.split(QLatin1Char('|'));
        const QString mode = parts.value(0);
        QString title = mCurrentCamera->mVideoModeTitles.value(mode);
        int rate = 0;
        // WVGA 30, 60 and 120 modes get 1, 2 and 4 times the base: 25, 50, 100 at base 25 or 30,
        // 60, 120 at base 30; other modes keep their title as it is.
        if (mode == QLatin1String(kWvga30Video))
            rate = base;
        else if (mode == QLatin1String(kWvga60Video))
            rate = 2 * base;
        else if (mode == QLatin1String(kWvga120Video))
            rate = 4 * base;
        if (rate > 0 && title.contains(QLatin1String("%1")))
            title = title.arg(rate);
        // Item data is the format's second field, read back by currentVideoMode.
        mPerSwitchVideoModeComboBox->addItem(title, parts.value(1));
    }
    // Restores the position held before the rebuild, so a language change or switch flip keeps the
    // same slot.
    mPerSwitchVideoModeComboBox->setCurrentIndex(remembered);
}

void VideoQualityWidget::setStillFrameRateMenuForCamera()
{
    if (!mCurrentCamera)
        return;
    // A model without photo intervals has a definition of one empty entry: no items then.
    QStringList rates = mCurrentCamera->supportedStillFrameRates();
    rates.removeAll(QString());
    // Stored for frameRateSettingText, e.g. intervals 3 and 10 give "3|10".
    mStillFrameRateComboBox->setProperty(kFirmwareValue, rates.join(QLatin1Char('|')));
    {
        const QSignalBlocker blocker(mStillFrameRateComboBox);
        mStillFrameRateComboBox->clear();
        for (const QString& rate : rates)
        {
            // Only an interval of exactly 1 takes the singular text.
            if (rate == QLatin1String("1"))
                mStillFrameRateComboBox->addItem(tr("%1 second", "still frame ever %1 second (singular)").arg(rate));
            else
                mStillFrameRateComboBox->addItem(tr("%1 seconds", "still frame ever %1 seconds").arg(rate));
        }
        // Always the first interval after a rebuild; changeEvent puts the previous one back.
        mStillFrameRateComboBox->setCurrentIndex(0);
    }
    // Refreshes the warning, mode line and figures for the new interval list.
    updateCameraVideoText();
}

void VideoQualityWidget::setFeedbackForVideoTypeToCurrentCamera()
{
    updateVideoSettingsFeedback();
}

void VideoQualityWidget::updateVideoSettingsFeedback()
{
    QString mode = currentVideoMode();
    // Copied because setFeedbackForVideoType takes non-const references.
    QString key = mBitRate;
    setFeedbackForVideoType(mode, key);
}

void VideoQualityWidget::setBitRate(int lowMedHigh)
{
    // Menu changes always refresh the display.
    setBitRate(lowMedHigh, true);
}

void VideoQualityWidget::setBitRate(int lowMedHigh, bool update)
{
    switch (lowMedHigh)
    {
    case 0:
        mBitRate = QStringLiteral("low");
        break;
    case 1:
        // Position 1 is Medium only on the three-step menu; with two or fewer bit rates, or no
        // camera, it is the High item of the two-step menu.
        mBitRate = (!mCurrentCamera || mCurrentCamera->supportedBitRates().size() <= 2) ? QStringLiteral("high")
                                                                                        : QStringLiteral("med");
        break;
    case 2:
        mBitRate = QStringLiteral("high");
        break;
    // Any other position, such as -1 from a cleared menu, falls back to med.
    default:
        mBitRate = QStringLiteral("med");
        break;
    }
    // With update false, or no camera, only the key is stored.
    if (!update || !mCurrentCamera)
        return;
    if (mCurrentCamera->supportsVideoConfiguration())
        updateCameraVideoText();
    updateVideoSettingsFeedback();
}

void VideoQualityWidget::setIsHiSwitch(bool hi)
{
    // An unchanged switch returns at once.
    if (hi == mIsHiSwitch)
        return;
    mIsHiSwitch = hi;
    // Without a camera only the flag changes.
    if (!mCurrentCamera)
        return;
    if (!mCurrentCamera->supportsVideoResolutionConfiguration())
    {
        // Fixed-resolution cameras show the switch only through the mode line and warning text.
        updateCameraVideoText();
        return;
    }
    // The offered formats depend on the switch, so the mode menu is rebuilt, then page and figures
    // follow the new choice.
    setVideoMenuForCamera();
    syncVideoTypeToFormatMenu();
    updateVideoSettingsFeedback();
}

void VideoQualityWidget::videoFormatChanged(int)
{
    syncVideoTypeToFormatMenu();
}

void VideoQualityWidget::syncVideoTypeToFormatMenu()
{
    if (!mCurrentCamera)
        return;
    QString mode = currentVideoMode();
    // Continuous stills swap the quality page for the photo interval page and skip bit-rate
    // figures.
    if (mode == QLatin1String(k5MpContinousStills))
    {
        setWidgetToStillType();
        return;
    }
    setFeedbackForVideoType(mode, mBitRate);
    // Any video mode brings back the quality page, undoing a switch to the interval page.
    mModeOptionsStackedWidget->setCurrentWidget(qualityPageForCamera());
}

void VideoQualityWidget::setWidgetToStillType()
{
    mModeOptionsStackedWidget->setCurrentWidget(mStillFrameRatePage);
    QString mode = QString::fromLatin1(k5MpContinousStills);
    // The key "-" marks no bit rate; the stills mode itself makes bitRateToText show "-".
    QString key = QStringLiteral("-");
    setFeedbackForVideoType(mode, key);
    mModeOptionsStackedWidget->update();
}

void VideoQualityWidget::updateCameraVideoText()
{
    // bitRateToText gives an empty text while no camera is loaded.
    mQualityMenuWarningLabel->setText(
        tr("Quality is currently set at: %1.  It is set using the camera panel.").arg(bitRateToText(mBitRate)));
    // Only the switch decides the fixed mode line.
    mHdSdVideoModeLabel->setText(mIsHiSwitch ? tr("Travlen HD - 720p") : tr("Fast SD - WVGA"));
    updateVideoSettingsFeedback();
}

void VideoQualityWidget::setAverageRecordingTimeLabel(const QString& key)
{
    // Needs a camera; it is reached only from setFeedbackForVideoType, after its check.
    const auto found = mCurrentCamera->mRecordingTimeTexts.constFind(key);
    if (found == mCurrentCamera->mRecordingTimeTexts.constEnd())
    {
        mRecordingTimeSettingLabel->clear();
        // An unknown mode and bit-rate pair leaves the label empty and is logged as an error.
        QLOG_ERROR() << QStringLiteral("VideoQualityWidget::setAverageRecordingTimeLabel(): bit rate key %1 not found.")
                            .arg(key);
        return;
    }
    mRecordingTimeSettingLabel->setText(found.value());
}

void VideoQualityWidget::setFeedbackForVideoType(QString& mode, QString& bitRateKey)
{
    if (!mCurrentCamera)
        return;
    const bool still = mode == QLatin1String(k5MpContinousStills);
    // Per-mode texts are looked up by mode alone, per-rate ones by mode, dash and key, e.g. mode M
    // with high gives M-high.
    const QString key = mode + QLatin1Char('-') + bitRateKey;
    mResolutionSettingLabel->setText(mCurrentCamera->mResolutionTexts.value(mode));
    if (still)
        mRecordingTimeSettingLabel->setText(tr("up to 2000 photos/GB"));
    else
        setAverageRecordingTimeLabel(key);
    // Photos use fixed recording and battery texts instead of map entries.
    mBatteryLifeSettingLabel->setText(still ? tr("Long") : mCurrentCamera->mBatteryLifeTexts.value(key));
    mAspectRatioSettingLabel->setText(mCurrentCamera->mAspectRatioTexts.value(mode));
    mFOVSettingLabel->setText(mCurrentCamera->mFieldOfViewTexts.value(mode));
    // For stills the mode is passed, which bitRateToText turns into "-".
    mBitRateSettingLabel->setText(bitRateToText(still ? mode : bitRateKey));

    if (still)
    {
        mFrameRateSettingLabel->setText(frameRateSettingText());
        return;
    }
    // Base 25 gives the 25-family rates: 100, 50 or 25 FPS instead of 120, 60 or 30.
    const bool pal = frameRateBase() == 25;
    QString rate;
    if (mode == QLatin1String(kWvga120Video))
        rate = pal ? tr("100 FPS") : tr("120 FPS");
    else if (mode == QLatin1String(kWvga60Video) || mode == QLatin1String(kActionHDVideo) ||
             mode == QLatin1String(kFastSDVideo))
        rate = pal ? tr("50 FPS") : tr("60 FPS");
    else
        rate = pal ? tr("25 FPS") : tr("30 FPS");
    mFrameRateSettingLabel->setText(rate);
}

QString VideoQualityWidget::bitRateToText(const QString& key)
{
    if (key == QLatin1String(k5MpContinousStills))
        return QStringLiteral("-");
    return mCurrentCamera ? mCurrentCamera->mBitRateTexts.value(key) : QString();
}

QString VideoQualityWidget::frameRateSettingText()
{
    // Reads the interval list stored by setStillFrameRateMenuForCamera and picks the entry at the
    // menu's position, with position -1 counting as 0.
    const QStringList entries = mStillFrameRateComboBox->property(kFirmwareValue).toString().split(QLatin1Char('|'));
    const int index = qMax(0, mStillFrameRateComboBox->currentIndex());
    bool ok = false;
    int seconds = entries.value(index).trimmed().toInt(&ok);
    // An empty, zero or unreadable interval counts as the shortest one offered, 3 seconds.
    if (!ok || seconds <= 0)
        seconds = 3;
    // Examples: 5 s gives 12, 60 s gives 1 and the singular text, 7 s gives 8.571..., shown with
    // two significant digits as 8.6.
    const double perMinute = 60.0 / seconds;
    const bool whole = perMinute == double(qRound(perMinute));
    const QString number = whole ? QString::number(qRound(perMinute)) : QString::number(perMinute, 'g', 2);
    if (whole && qRound(perMinute) == 1)
        return tr("%1 photo/min").arg(number);
    return tr("%1 photos/min").arg(number);
}
