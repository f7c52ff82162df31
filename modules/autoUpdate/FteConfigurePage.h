#pragma once

#include <SettingsMap.h>
#include <VWizardPage.h>

#include "ui_ConfigurePage.h"

#include <QPointer>
#include <QString>

class Camera;
class QComboBox;
class QLabel;

// The configure page of the first-time camera wizard: for each switch
// position of the camera a video-mode menu and, for continuous photos, an
// interval menu, started at the values of the camera's settings file. Its
// commit writes the chosen modes back with the computer's frame-rate family
// (NTSC or PAL, by the system locale's country), UTC offset and clock.
class FteConfigurePage : public VWizardPage
{
    Q_OBJECT

public:
    // The camera is required and must outlive the page.
    FteConfigurePage(Camera* camera, QWidget* parent = nullptr);

    // Reads the camera's settings file and fills and sets the menus; once,
    // before the wizard is shown.
    void initPage() override;
    // Writes the settings file; false (with an error line in the log) when
    // it could not be read at initPage() or not be written now.
    bool commitChanges() override;

    // 25 when the system locale names a country outside the NTSC list,
    // else 30.
    static int localFrameRate();
    // The value of key in the map; empty when the map lacks it.
    static QString findFirmwareValue(SettingsMap& map, const QString& key);

public slots:
    void currentVideoIndexChanged(int index);
    void currentFpsIndexChanged(int index);

private:
    void setVideoMenuForCamera(Camera* camera);
    void setStillFrameRateMenuForCamera(Camera* camera);
    // Selects the mode in the video menu; the interval widgets show only for
    // continuous photos, at interval (the first entry for -1 or no match).
    void setMenusToVideoMode(const QString& mode, QComboBox* videoMenu, QComboBox* intervalMenu,
                             QLabel* intervalLabel, int interval);
    // The menu text of a video mode at the local frame rate.
    QString videoModeText(const QString& id) const;

    Ui_ConfigurePage mUi;
    // The camera may go away (its card removed) while the wizard is open.
    QPointer<Camera> mCamera;
    bool mChanged = false;
    bool mSettingsRead = false;
    int mPositions = 2;
    QString mMode1;
    QString mMode2;
    int mInterval1 = 0;
    int mInterval2 = 0;
    int mLocalFrameRate;
    QString mUtcOffset;
    SettingsMap mSwitch1Settings;
    SettingsMap mSwitch2Settings;
    SettingsMap mGlobalSettings;
};
