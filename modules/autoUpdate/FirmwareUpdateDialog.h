#pragma once

#include "DownloadManager.h"
#include "ui_FirmwareUpdateDialog.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class Camera;
class CameraUpdateInformation;
class QCloseEvent;

// Takes one connected camera through a firmware update: a notice page with
// the camera, the new version, its date and changes, while the firmware file
// downloads in the background; on Update it waits for the download, checks
// the file against the description's MD5 digest, copies it onto the card and
// then either reboots the camera and closes (models that remount after a
// reboot) or shows the model's instructions for finishing on the camera.
// Every failure ends on the failure page; the dialog shows no message boxes.
class FirmwareUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    // Runs the dialog for the camera modally and destroys it; always 0.
    static int updateCameraFirmware(Camera* camera, QWidget* parent, const QString& languageKey);

    FirmwareUpdateDialog(Camera* camera, QWidget* parent, const QString& languageKey);
    ~FirmwareUpdateDialog() override;

    // True when the file of the record exists and its whole MD5 digest equals
    // the record's (letter case ignored); failed is set when it does not.
    bool fileDownloadedSuccessfully(CameraUpdateInformation* info, bool& failed);
    // The change list as HTML lines (each text HTML-escaped).
    QString getUpdateChangesString();
    // Fills and shows the final page; success tells whether the copy was made.
    void setFinalPage(bool success);
    void startDownload();
    void openUpdateInstructionsPage();

    // The document of the name pattern ("%1" the language key) for the
    // localizer's current language: the user's translations folder first,
    // then the resources; empty when the language has none.
    static QString localizedDocument(const QString& pattern);
    // The available version id as the notice shows it (30105 reads 3.0105).
    static QString versionText(int versionId);

    // The download manager of the running (or last) download; null before.
    DownloadManager* downloadManager() const { return mDownloadManager; }

public slots:
    virtual void successOkClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void showDownload();
    void cancelDownload();
    void startInstall();
    void updateFilesDownloadComplete(bool error);
    void updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void reject() override;
    void onInstructionsLinkActivated();
    // A link clicked on one of the pages: a web page goes to the browser.
    void openLink(const QUrl& url);

private:
    // The failure page with the message (already HTML) in its document.
    void showFailure(const QString& message);
    void stopDownload();
    // Removes what a download that was left or failed wrote: an image that
    // is not verified never stays behind.
    void discardDownload();

    QPointer<Camera> mCamera;
    QString mDownloadFilePath;
    QString mDownloadUrl;
    bool mDownloading = false;
    bool mInstalling = false;
    bool mDownloadComplete = false;
    bool mShowInstructions = false;
    bool mDownloadFailed = false;
    // The install step ran after a good download, but the copy failed.
    bool mInstallFailed = false;
    QString mLanguageKey;
    QPointer<DownloadManager> mDownloadManager;
    Ui_FirmwareUpdateDialog form;
};
