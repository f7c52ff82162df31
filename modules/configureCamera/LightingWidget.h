#pragma once

#include <QWidget>

class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class TickWidget;

class Ui_LightingWidget
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* mMeteringFrame = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* mMeteringLabel = nullptr;
    QRadioButton* mCenterMeteringRadioButton = nullptr;
    QRadioButton* mAverageMeteringRadioButton = nullptr;
    QRadioButton* mSpotMeteringRadioButton = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* mPresetsLabel = nullptr;
    QComboBox* mPresetsComboBox = nullptr;
    QWidget* mCustomLightingControls = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frame_8 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* mContrastLabel = nullptr;
    QSpinBox* mContrastSpinBox = nullptr;
    QLabel* mContrastMinLabel = nullptr;
    QSlider* mContrastSlider = nullptr;
    QLabel* mContrastMaxLabel = nullptr;
    TickWidget* mContrastTickWidget = nullptr;
    QFrame* frame_9 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* mSharpnessLabel = nullptr;
    QSpinBox* mSharpnessSpinBox = nullptr;
    QLabel* mSharpnessMinLabel = nullptr;
    QSlider* mSharpnessSlider = nullptr;
    QLabel* mSharpnessMaxLabel = nullptr;
    TickWidget* mSharpnessTickWidget = nullptr;
    QFrame* frame_10 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* mExposureLabel = nullptr;
    QSpinBox* mExposureSpinBox = nullptr;
    QLabel* mExposureMinLabel = nullptr;
    QSlider* mExposureSlider = nullptr;
    QLabel* mExposureMaxLabel = nullptr;
    TickWidget* mExposureTickWidget = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The lighting page of the settings editor: metering, contrast, sharpness and
// exposure, and a "Conditions:" menu of named presets read from a text file
// (one "name|contrast,exposure,sharpness" per line, ";" starts a comment).
// After the file's presets the menu ends with "Manual Settings on Camera"
// (the values the camera had), a separator and "Manual Settings" (values by
// hand); the custom controls are enabled only while that last entry is chosen.
class LightingWidget : public QWidget, public Ui_LightingWidget
{
    Q_OBJECT

public:
    explicit LightingWidget(QWidget* parent);

    void setCurrentCameraLightingSettings(int contrast, int exposure, int sharpness);
    void matchLightingPresetsMenuToSettings();
    // Appends one preset line to the menu; false, with the menu unchanged,
    // when the line is not "name|three,comma,values".
    bool addLightingPreset(QString& line);
    QString lightingPresetsFilePath() const;
    // The presets file for a language key, by the same rule.
    static QString lightingPresetsFilePath(const QString& languageKey);
    void enablePresetControls(bool enable);

    int menuEntryCount() const { return mMenuEntryCount; }
    int filePresetCount() const { return mFilePresetCount; }

public slots:
    void handlePresetMenuChange(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Tick scales when the main window is wider than 717 pixels, else the
    // minimum and maximum labels. With initial, only the other group is hidden.
    void applyLayoutRule(bool initial);
    void addFixedEntry(const QString& translated, const char* source);
    QString valuesText(int contrast, int exposure, int sharpness) const;

    int mMenuEntryCount = 0;
    int mFilePresetCount = 0;
};
