#pragma once

#include "ConfigureCameraWidgetForm.h"

#include <SettingsMap.h>

#include <QString>
#include <QWidget>

class Camera;
class QLabel;
class VTabMatrixWidget;

// The camera settings editor for one connected camera. It reads the camera's
// settings file into three maps (switch position 1, switch position 2, the
// whole camera), shows them in the controls of its form, records every change
// the user makes in the map the control belongs to, and writes the maps back
// when the user saves. Controls are bound to settings keys by their dynamic
// properties "FirmwareKey" and "FirmwareValue" only, found by walking the
// editor's descendants; the "settingsMap" property of an ancestor ("switch"
// or "universal") says which map a control writes to. At every load the
// editor fits texts, visible controls and frame positions to the camera model.
class ConfigureCameraWidget : public QWidget, public Ui_ConfigureCameraWidget
{
    Q_OBJECT

public:
    // What a save did.
    enum SaveResult_t
    {
        NothingToSave = 0,
        Saved = 1,
        SaveFailed = 2
    };

    ConfigureCameraWidget(QWidget* parent, Camera* camera);
    ~ConfigureCameraWidget() override;

    // Loads the camera (not null) into the editor.
    void setCamera(Camera* camera);
    // Asks to save unsaved changes, then shows the changed-camera notice
    // when settings were written.
    void aboutToClose();

    // Read by tests and the configure view.
    Camera* camera() const { return mCamera; }
    const SettingsMap& hiSettings() const { return mHiSettingsMap; }
    const SettingsMap& loSettings() const { return mLoSettingsMap; }
    const SettingsMap& globalSettings() const { return mGlobalSettingsMap; }
    int currentSwitch() const { return mCurrentSwitch; }
    bool settingsSaved() const { return mSettingsSaved; }
    VTabMatrixWidget* cameraSettingsMatrix() const { return mCameraSettingsMatrix; }
    VTabMatrixWidget* switchMatrix() const { return mSwitchMatrix; }
    QLabel* switch1IconLabel() const { return mSwitch1IconLabel; }
    QLabel* switch2IconLabel() const { return mSwitch2IconLabel; }

    // The value of a key in the current map, else in the global map.
    QString findFirmwareValue(const QString& key) const;

    // The text the save error box shows.
    static QString saveFailedText();

signals:
    void accept();
    void reject();

public slots:
    void doneButtonClicked();
    void cancelButtonClicked();
    // Saves the changes; false when they could not be written (the error
    // box has then been shown).
    bool applyButtonClicked();
    void resetDefaults();
    void cameraNameEdited(const QString& changedName);
    void settingChanged();
    void cameraSwitchChanged(int switchIndex);

private slots:
    void onDeviceRemoved(Camera& camera);
    void handleCameraSettingsSideTabChange(const QString& name);
    void handleSwitchTopTabChange(int index);
    void handleSwitchSideTabChange(const QString& name);

private:
    void updateDialogSettingsForCamera(Camera* camera, bool resetToDefaults);
    SaveResult_t saveConfig(const QString& path, bool force);
    SaveResult_t updateCameraSettings();
    void updateFirmwareWidgets();
    void connectFirmwareWidgets();
    void settingChanged(QObject* control);
    void notifyUserOfChangedCameras();
    void syncVideoModeMenuToSwitchSetting();
    void showPagesForCamera(Camera* camera);
    void handLightingToWidget();
    bool anyMapDirty() const;
    void suspendMarkingDirty(bool suspend);

    // Fitting the form to the camera model.
    void setCameraIdentifier(const QString& name);
    void setCameraIdentifier();
    void setCameraBasedText(Camera* camera);
    void hideShowCameraSpecificControls(Camera* camera);
    void hideShowControl(const QString& objectName, bool visible);
    void moveSharedWidgetFrames(Camera* camera);
    void reparentWidget(QWidget* widget, QWidget* newParent);
    void lightenButtonTexts();
    void updateSwitchIconsForCamera(Camera* camera);
    void setCurrentBitRate(Camera* camera);
    void setMicrophoneValues(Camera* camera);
    void tweakUiForPlatform();

    Camera* mCamera = nullptr;
    SettingsMap mHiSettingsMap;
    SettingsMap mLoSettingsMap;
    SettingsMap mGlobalSettingsMap;
    SettingsMap* mCurrentSettingsMap = nullptr;
    int mCurrentSwitch = 0;
    QString mOriginalCameraName;
    bool mSettingsSaved = false;
    bool mHandleSettingChanges = true;
    VTabMatrixWidget* mCameraSettingsMatrix = nullptr;
    VTabMatrixWidget* mSwitchMatrix = nullptr;
    QLabel* mSwitch1IconLabel = nullptr;
    QLabel* mSwitch2IconLabel = nullptr;
};
