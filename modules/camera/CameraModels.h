/*
 * Declares eight Camera subclasses, one for each model, which the base class drives through its
 * virtual methods. Every model overrides the same five hooks: text maps, configuration file name,
 * default firmware path, and the type and model strings. The models differ only in the extra hooks
 * they take over. Five models override switch names, the Vyra, Ridi1700, Vyra2 and Vyra3 override
 * firmware updating, and the last three of those also override the two INI key hooks.
 */
#pragma once

#include "Camera.h"

// The camera models. Each contributes its constants, its display texts and a
// few small overrides; everything else is the definition text it names.

class CameraTravlen1080 : public Camera
{
    Q_OBJECT

public:
    // The root path and volume name are taken by non-const reference, so callers must pass named
    // QString objects rather than temporaries.
    CameraTravlen1080(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    QString switchName(int position) override;
};

class CameraTravlen : public Camera
{
    Q_OBJECT

public:
    CameraTravlen(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    QString switchName(int position) override;
};

// The GPS model has no switchName override, so switch names come from Camera, and it leaves
// firmware updating to Camera as well.
class CameraTravlenGPS : public Camera
{
    Q_OBJECT

public:
    CameraTravlenGPS(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
};

// Vizo, like the GPS model, overrides only the five common hooks.
class CameraTravlenVizo : public Camera
{
    Q_OBJECT

public:
    CameraTravlenVizo(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
};

class CameraTravlenVyra : public Camera
{
    Q_OBJECT

public:
    CameraTravlenVyra(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    // This override is reached through the update record's updateCameraFirmwareIfNeeded, but only
    // after that method has turned down Japan cameras and records of another model.
    bool updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog) override;
    QString switchName(int position) override;
};

class CameraTravlenRidi1700 : public Camera
{
    Q_OBJECT

public:
    CameraTravlenRidi1700(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    // Only Ridi1700, Vyra2 and Vyra3 replace these two INI key hooks; every other model keeps the
    // keys Camera gives.
    QString alwaysNewIniKey() override;
    QString forceWebCuidCheckIniKey() override;
    bool updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog) override;
};

class CameraTravlenVyra2 : public Camera
{
    Q_OBJECT

public:
    CameraTravlenVyra2(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    QString alwaysNewIniKey() override;
    QString forceWebCuidCheckIniKey() override;
    bool updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog) override;
    QString switchName(int position) override;
};

class CameraTravlenVyra3 : public Camera
{
    Q_OBJECT

public:
    CameraTravlenVyra3(QString& rootPath, QString& volumeName);

    void initTextMaps() override;
    QString cameraConfigFileName() override;
    QString defaultFirmwareFilePath() override;
    QString cameraTypeAsString() override;
    QString cameraModelAsString() override;
    QString alwaysNewIniKey() override;
    QString forceWebCuidCheckIniKey() override;
    bool updateFirmwareIfNeeded(CameraUpdateInformation* info, QProgressDialog* dialog) override;
    QString switchName(int position) override;
};
