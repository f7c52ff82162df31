#pragma once

#include <QWidget>

class Camera;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The frame-rate base of the camera loaded in the settings editor (60 until
// the editor loads one); the editor writes it, the video widget reads it.
extern int gCurrentFPS;
int getFpsCaptureRateSetting();

class Ui_VideoQualityWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* mPerSwitchVideoQualityFrame = nullptr;
    QHBoxLayout* horizontalLayout_88 = nullptr;
    QLabel* mVideoModeSwitchLabel = nullptr;
    QComboBox* mPerSwitchVideoModeComboBox = nullptr;
    QStackedWidget* mModeOptionsStackedWidget = nullptr;
    QWidget* mVideoQualityPage = nullptr;
    QGridLayout* gridLayout_7 = nullptr;
    QLabel* mPerSwitchVideoQualityMenuLabel = nullptr;
    QComboBox* mPerSwitchVideoQualityComboBox = nullptr;
    QWidget* mVideoQualityHiLoPage = nullptr;
    QGridLayout* gridLayouHiLot_7 = nullptr;
    QLabel* mPerSwitchVideoQualityHiLoMenuLabel = nullptr;
    QComboBox* mPerSwitchVideoQualityHiLoComboBox = nullptr;
    QWidget* mStillFrameRatePage = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QLabel* mStillFrameRateMenuLabel = nullptr;
    QComboBox* mStillFrameRateComboBox = nullptr;
    QWidget* mHdSdVideoModePage = nullptr;
    QVBoxLayout* verticalLayout_18 = nullptr;
    QFrame* mTravlenVideoModesFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* mHdSdVideoModeSwitchLabel = nullptr;
    QLabel* mHdSdVideoModeLabel = nullptr;
    QLabel* mQualityMenuWarningLabel = nullptr;
    QFrame* mWhiteBalanceControls = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* mWhiteBalanceLabel = nullptr;
    QComboBox* comboBox = nullptr;
    QFrame* mVideoQualityLineFrame = nullptr;
    QWidget* mAdvancedInfoWidget = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* mBatteryLifeLabel = nullptr;
    QLabel* mBatteryLifeSettingLabel = nullptr;
    QLabel* mRecordingTimeLabel = nullptr;
    QLabel* mRecordingTimeSettingLabel = nullptr;
    QLabel* mFrameRateLabel = nullptr;
    QLabel* mFrameRateSettingLabel = nullptr;
    QLabel* mBitRateLabel = nullptr;
    QLabel* mBitRateSettingLabel = nullptr;
    QFrame* mVideoInfoLineSpacerFrame = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* mVideoInfoLineFrame = nullptr;
    QLabel* mResolutionLabel = nullptr;
    QLabel* mResolutionSettingLabel = nullptr;
    QLabel* mAspectRatioLabel = nullptr;
    QLabel* mAspectRatioSettingLabel = nullptr;
    QLabel* mFOVLabel = nullptr;
    QLabel* mFOVSettingLabel = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The video block of the settings editor for one switch position: mode,
// quality and photo-interval menus, white balance, and a read-only panel
// that says what the chosen mode and quality mean. It stores no setting:
// the editor binds its menus to settings keys; it fills menus and labels
// from the camera's capabilities and display texts.
class VideoQualityWidget : public QWidget, public Ui_VideoQualityWidget
{
    Q_OBJECT

public:
    explicit VideoQualityWidget(QWidget* parent);

    void setCurrentCamera(Camera* camera) { mCurrentCamera = camera; }
    Camera* currentCamera() const { return mCurrentCamera; }

    virtual void setIsHiSwitch(bool hi);
    virtual void setWidgetToStillType();
    virtual void setVideoMenuForCamera();
    virtual void setStillFrameRateMenuForCamera();
    virtual void setFeedbackForVideoTypeToCurrentCamera();
    virtual void setFeedbackForVideoType(QString& mode, QString& bitRateKey);
    virtual void setBitRate(int lowMedHigh, bool update);
    virtual QString bitRateToText(const QString& key);
    virtual QString frameRateSettingText();

    bool isHiSwitch() const { return mIsHiSwitch; }
    QString bitRateKey() const { return mBitRate; }

    void syncVideoTypeToFormatMenu();
    void updateVideoSettingsFeedback();
    // The identifier of the mode the switch records.
    QString currentVideoMode() const;

public slots:
    void setBitRate(int lowMedHigh);
    void updateCameraVideoText();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    virtual void videoFormatChanged(int index);

private:
    // The quality page that fits the camera; the notice page without per-switch settings.
    QWidget* qualityPageForCamera() const;
    void setAverageRecordingTimeLabel(const QString& key);

    bool mIsHiSwitch = true;
    QString mBitRate;
    Camera* mCurrentCamera = nullptr;
};
