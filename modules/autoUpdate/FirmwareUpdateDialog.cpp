#include "FirmwareUpdateDialog.h"

#include "AutoUpdateResources.h"
#include "DownloadManager.h"
#include "UpdateTemporaryLocation.h"
#include "VUpdater.h"

#include <Camera.h>
#include <CameraList.h>
#include <CameraTypes.h>
#include <CameraUpdateInformation.h>
#include <QsLog.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>
#include <VUrlOpener.h>

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace
{
const char kDownloadSubFolder[] = "/Travlen/CameraFirmware";
// The firmware notices are short texts.
const qint64 kMaxDocumentBytes = 1024 * 1024;
const char kInstructionsUrlKey[] = "TravlenDefaultFirmwareUpdateInstructionsUrl";
const char kDefaultInstructionsUrl[] = "https://www.travlen.example/software/firmware";

bool isWebUrl(const QString& text)
{
    return VUrlOpener::isWebAddress(QUrl(text));
}

// The file name the Vyra instructions carry in every language.
const char kVyraCardFileMarker[] = "TravlenVYRA.bin";

// The name under which the firmware image lands on the card.
QString vyraCardFileName(const CameraUpdateInformation& info)
{
    if (!info.mInstallName.isEmpty())
        return info.mInstallName;
    return QString::fromLatin1(kVyraCardFileMarker);
}

QString defaultInstructionsUrl()
{
    return VAppSettings::applicationValue(QString::fromLatin1(kInstructionsUrlKey),
                                          QString::fromLatin1(kDefaultInstructionsUrl))
        .toString();
}
} // namespace

int FirmwareUpdateDialog::updateCameraFirmware(Camera* camera, QWidget* parent, const QString& languageKey)
{
    if (!camera)
        return 0;
    // On the heap: a parent that goes while the dialog runs takes the dialog with it.
    QPointer<FirmwareUpdateDialog> dialog = new FirmwareUpdateDialog(camera, parent, languageKey);
    VModalResponder::exec(*dialog);
    delete dialog.data();
    return 0;
}

FirmwareUpdateDialog::FirmwareUpdateDialog(Camera* camera, QWidget* parent, const QString& languageKey)
    : QDialog(parent), mCamera(camera), mLanguageKey(languageKey)
{
    mwInitAutoUpdateResources();
    form.setupUi(this);

    QString name;
    int version = 0;
    QString date;
    if (camera) {
        name = camera->cameraName();
        if (name.isEmpty())
            name = camera->cameraTypeAsString();
        version = camera->mUpdateInfo.mAvailableVersion;
        date = camera->mUpdateInfo.mReleaseDate.toHtmlEscaped();
    }
    // One dialog per camera: the title names the one it updates.
    setWindowTitle(name.isEmpty() ? tr("Camera Firmware Update") : tr("Camera Firmware Update - %1").arg(name));
    QString changes = getUpdateChangesString();
    //: unknnown firmware update time/date/contents
    const QString unknown = tr("unknown");
    if (date.isEmpty())
        date = unknown;
    if (changes.isEmpty())
        changes = unknown;
    QString notice = localizedDocument(QStringLiteral("firmwareUpdateContents.%1.txt"));
    // One pass: a "%2" in the camera's name stays text.
    if (!notice.isEmpty())
        notice = notice.arg(name.toHtmlEscaped(), versionText(version), date, changes);
    // Links of the pages open in the browser; the pages stay.
    for (VWebView* view : {form.mFirmwareChangesWebView, form.mSuccessWebView}) {
        view->setDelegateAllLinks(true);
        connect(view, &QWebView::linkClicked, this, &FirmwareUpdateDialog::openLink);
    }
    form.mFirmwareChangesWebView->showHtml(notice, QUrl());

    connect(form.mFirmwareUpdateButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::showDownload);
    connect(form.mOpenInstructionsPushButton, &QPushButton::clicked, this,
            &FirmwareUpdateDialog::onInstructionsLinkActivated);
    startDownload();
    form.mFirmwareUpdateStackedWidget->setCurrentWidget(form.mFirmwareUpdateNoticePage);
    form.mUpdateControlsStackedWidget->setCurrentWidget(form.mUpdateAvailablePage);
}

FirmwareUpdateDialog::~FirmwareUpdateDialog()
{
    QLOG_TRACE() << "FirmwareUpdateDialog::~FirmwareUpdateDialog()";
    // A dialog that goes with its parent (the program ends) while its
    // download runs leaves nothing of it either.
    stopDownload();
}

QString FirmwareUpdateDialog::versionText(int versionId)
{
    return QString::number(float(versionId) / 10000.0f, 'g', 6);
}

QString FirmwareUpdateDialog::localizedDocument(const QString& pattern)
{
    mwInitAutoUpdateResources();
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    const QString name = pattern.arg(localizer->currentLanguageKey());
    QString path = localizer->externalTranslationFilePath(name);
    if (path.isEmpty())
        path = QStringLiteral(":/") + name;
    // The user's translations folder holds what a translation archive
    // brought: a document is read within a bound.
    QByteArray text;
    if (!QFileInfo::exists(path) || !VFileUtils::readFileWithin(path, kMaxDocumentBytes, &text))
        return QString();
    return QString::fromUtf8(text);
}

QString FirmwareUpdateDialog::getUpdateChangesString()
{
    QString text;
    if (!mCamera)
        return text;
    for (const QString& change : mCamera->mUpdateInfo.mChanges) {
        //: firmware change line prefix
        text += tr("&nbsp;&nbsp;- ") + change.toHtmlEscaped() + QStringLiteral("<br>");
    }
    return text;
}

void FirmwareUpdateDialog::startDownload()
{
    if (mDownloading || mDownloadComplete)
        return;
    const QString folder = UpdateTemporaryLocation::subFolder(QString::fromLatin1(kDownloadSubFolder));
    mDownloadManager = new DownloadManager(folder, this);
    form.mFirmwareUpdateProgressBar->setRange(0, 100);
    form.mFirmwareUpdateProgressBar->setValue(0);
    connect(mDownloadManager, &DownloadManager::finished, this, &FirmwareUpdateDialog::updateFilesDownloadComplete);
    connect(mDownloadManager, &DownloadManager::progress, this, &FirmwareUpdateDialog::updateDownloadProgress);
    connect(form.mDownloadCancelButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::cancelDownload,
            Qt::UniqueConnection);

    mDownloadUrl = mCamera ? mCamera->mUpdateInfo.mDownloadUrl : QString();
    if (mCamera) {
        // A fresh download: what an earlier dialog left in the record does not count.
        mCamera->mUpdateInfo.mDownloadComplete = false;
        mCamera->mUpdateInfo.mDownloadFailed = false;
    }
    // The address comes from the update description: only a web address is
    // fetched. Without a usable one (or without the private folder) the
    // download has failed at once rather than leaving the install waiting.
    if (folder.isEmpty() || !isWebUrl(mDownloadUrl)) {
        QLOG_WARN() << "Firmware download not started: folder" << folder << "address" << mDownloadUrl;
        updateFilesDownloadComplete(true);
        return;
    }
    mDownloadFilePath = mDownloadManager->appendIfNotEmpty(QUrl(mDownloadUrl), DownloadManager::kFirmwareImageMaxBytes);
    mCamera->mUpdateInfo.mLocalFilePath = mDownloadFilePath;
    mDownloading = true;
}

void FirmwareUpdateDialog::updateDownloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal <= 0)
        return;
    form.mFirmwareUpdateProgressBar->setValue(int(100 * bytesReceived / bytesTotal));
}

void FirmwareUpdateDialog::showDownload()
{
    if (mDownloading && !mDownloadComplete) {
        form.mUpdateControlsStackedWidget->setCurrentWidget(form.mUpdateDownloadingPage);
        return;
    }
    startInstall();
}

bool FirmwareUpdateDialog::fileDownloadedSuccessfully(CameraUpdateInformation* info, bool& failed)
{
    bool verified = false;
    if (info && !info->mLocalFilePath.isEmpty() && QFileInfo(info->mLocalFilePath).isFile()
        && !info->mMd5Hash.isEmpty()) {
        const QString digest = VFileUtils::createMD5Signature(info->mLocalFilePath, true, 0);
        verified = !digest.isEmpty() && digest.toUpper() == info->mMd5Hash.toUpper();
    }
    if (!verified)
        failed = true;
    return verified;
}

void FirmwareUpdateDialog::updateFilesDownloadComplete(bool error)
{
    mDownloading = false;
    mDownloadComplete = true;
    const bool waiting = form.mUpdateControlsStackedWidget->currentWidget() == form.mUpdateDownloadingPage;
    CameraUpdateInformation* info = mCamera ? &mCamera->mUpdateInfo : nullptr;
    bool failed = false;
    if (!error && fileDownloadedSuccessfully(info, failed)) {
        info->mDownloadComplete = true;
        QLOG_INFO() << "Firmware downloaded and verified:" << mDownloadFilePath;
        if (waiting)
            QTimer::singleShot(0, this, &FirmwareUpdateDialog::startInstall);
        return;
    }
    QLOG_WARN() << "Firmware download failed:" << mDownloadUrl
                << (mDownloadManager ? mDownloadManager->lastErrorString() : QString())
                << (error ? "" : "(the file did not verify)");
    discardDownload();
    showFailure(tr("The download of your camera's firmware update failed.<br><br>"));
    mDownloadFailed = true;
    if (info)
        info->mDownloadFailed = true;
    if (waiting)
        QTimer::singleShot(0, this, &FirmwareUpdateDialog::startInstall);
}

void FirmwareUpdateDialog::showFailure(const QString& message)
{
    QUrl link(defaultInstructionsUrl());
    link.setPath(QStringLiteral("/software/firmware"));
    link.setQuery(QString());
    const QString text =
        message
        + tr(" You can download it directly from <a href=\"%1\"><span style=\"text-decoration: underline; "
             "color: #666E15;\">%2</span></a> or restart Mirrowscape to try to automatically update.")
              .arg(link.toString().toHtmlEscaped(), link.host().toHtmlEscaped());
    QString page = localizedDocument(QStringLiteral("firmwareDownloadFailedContents.%1.txt"));
    if (!page.isEmpty())
        page = page.arg(text);
    form.mSuccessWebView->showHtml(page, QUrl());
}

void FirmwareUpdateDialog::startInstall()
{
    if (mInstalling)
        return;
    mInstalling = true;
    bool success = false;
    bool closed = false;
    if (!mDownloadFailed) {
        QPointer<FirmwareUpdateDialog> self(this);
        QPointer<Camera> camera = mCamera;
        const bool remount = camera && camera->supportsRemountOnEject();
        form.mFirmwareUpdateInstallingLabel2->setText(remount ? tr("REBOOTING CAMERA...") : tr("UPDATING CAMERA..."));
        form.mFirmwareUpdateStackedWidget->setCurrentWidget(form.mFirmwareUpdateInstallingPage);
        form.mUpdateControlsStackedWidget->setCurrentWidget(form.mNoControlsPage);
        if (camera) {
            QLOG_INFO() << "Upating camera name and CUID: \"" + camera->cameraName() + "\" \"" + camera->mCuid + "\"";
        }

        // The copy spins the event loop: the dialog and the camera may go meanwhile.
        if (camera && camera->mUpdateInfo.mUpdateAvailable)
            success = camera->mUpdateInfo.updateCameraFirmwareIfNeeded(camera, nullptr);
        if (!self)
            return;
        if (success && camera) {
            camera->mUpdateInfo.mInstallState = CameraUpdateInformation::kInstallDone;
            if (remount) {
                // A camera that comes back is a new object of the list; one that
                // does not come back in time ends the dialog all the same.
                CameraList::getCameraList()->rebootCameraWithWait(camera);
                if (!self)
                    return;
                accept();
                closed = true;
            }
        } else if (!success) {
            // Nothing reached the card: the record stays offered for the next run.
            QLOG_WARN() << "Firmware not installed on the camera.";
            mInstallFailed = true;
            showFailure(tr("Your camera's firmware update could not be copied to the camera.<br><br>"));
        }
    }
    connect(form.mSuccessOkButton, &QPushButton::clicked, this, &FirmwareUpdateDialog::successOkClicked,
            Qt::UniqueConnection);
    if (!closed)
        setFinalPage(success);
    mInstalling = false;
}

void FirmwareUpdateDialog::setFinalPage(bool success)
{
    const bool failed = mDownloadFailed || mInstallFailed || !success;
    const bool remount = mCamera && mCamera->supportsRemountOnEject();
    if (!failed && !remount && mCamera) {
        form.mOpenWebPageFrame->hide();
        QString heading;
        QString document;
        const int type = mCamera->mCameraType;
        switch (type) {
        case kCameraTypeVizo:
            heading = tr("To complete the update for your Travlen+, follow these instructions:");
            document = localizedDocument(QStringLiteral("firmwareUpdateSuccessTextVizo.%1.txt"));
            break;
        case kCameraTypeVyra:
        case kCameraTypeVyra2:
        case kCameraTypeVyra3:
            heading = tr("To complete the update for your TravlenVYRA, follow these instructions:");
            document = localizedDocument(QStringLiteral("firmwareUpdateSuccessTextVyra.%1.txt"));
            // The file to delete is the one written to the card, which the
            // update description names; the model's name stays out of it.
            document.replace(QLatin1String(kVyraCardFileMarker), QStringLiteral("\x01"));
            if (type != kCameraTypeVyra) {
                const QString model = type == kCameraTypeVyra3 ? QStringLiteral("TravlenVYRA3")
                                                               : QStringLiteral("TravlenVYRA2");
                heading.replace(QStringLiteral("TravlenVYRA"), model);
                document.replace(QStringLiteral("TravlenVYRA"), model);
            }
            document.replace(QStringLiteral("\x01"), vyraCardFileName(mCamera->mUpdateInfo).toHtmlEscaped());
            break;
        default:
            heading = tr("The update has been successfully downloaded to your camera's SD card.");
            document = localizedDocument(QStringLiteral("firmwareUpdateSuccessTextGpsOther.%1.txt"));
            form.mOpenWebPageFrame->show();
            break;
        }
        form.mSuccessWebView->showHtml(document, QUrl());
        form.mFirmwareUpdateBody1Label->setText(heading);
    }
    // A failure always shows its page: the empty completion page is for a
    // camera that remounts, and that one closed after its reboot.
    QWidget* page = (remount && !failed) ? form.mCameraUpdateCompletePage : form.mFirmwareUpdateSuccessPage;
    form.mFirmwareUpdateStackedWidget->setCurrentWidget(page);
    form.mUpdateControlsStackedWidget->setCurrentWidget(form.mUpdateDonePage);
    mShowInstructions = success || failed;
}

void FirmwareUpdateDialog::onInstructionsLinkActivated()
{
    openUpdateInstructionsPage();
}

void FirmwareUpdateDialog::openUpdateInstructionsPage()
{
    if (!mShowInstructions)
        return;
    QString address = mCamera ? mCamera->mUpdateInfo.mInstructionsUrl : QString();
    if (!address.isEmpty() && !isWebUrl(address)) {
        // The address comes from the update description and goes to the
        // desktop's opener: only a web page is opened.
        QLOG_WARN() << "Firmware update instructions address refused:" << address;
        address.clear();
    }
    if (address.isEmpty()) {
        address = defaultInstructionsUrl();
    } else if (!mLanguageKey.isEmpty() && mLanguageKey.toLower() != QLatin1String("en")) {
        address += QStringLiteral("?language=%1").arg(mLanguageKey);
    }
    QLOG_INFO() << "Firmware update, showing instructions for URL: \"" + address + "\"";
    VUrlOpener::open(QUrl(address), this);
    mShowInstructions = false;
}

void FirmwareUpdateDialog::openLink(const QUrl& url)
{
    // A link of a page the update server sent: anything but a web page is
    // refused, with a word to the user.
    QLOG_INFO() << "Firmware update dialog, opening link:" << url.toString(QUrl::RemoveUserInfo);
    VUrlOpener::open(url, this);
}

void FirmwareUpdateDialog::successOkClicked()
{
    mInstalling = false;
    accept();
}

void FirmwareUpdateDialog::cancelDownload()
{
    reject();
}

void FirmwareUpdateDialog::stopDownload()
{
    if (!mDownloading)
        return;
    mDownloading = false;
    if (mDownloadManager) {
        disconnect(mDownloadManager, &DownloadManager::progress, this, nullptr);
        disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
        mDownloadManager->cancelCurrentDownload();
    }
    discardDownload();
}

void FirmwareUpdateDialog::discardDownload()
{
    if (!mDownloadFilePath.isEmpty() && QFile::exists(mDownloadFilePath) && !QFile::remove(mDownloadFilePath)) {
        QLOG_WARN() << "Cannot remove the firmware download" << mDownloadFilePath;
    }
}

void FirmwareUpdateDialog::reject()
{
    stopDownload();
    if (!mInstalling)
        QDialog::reject();
}

void FirmwareUpdateDialog::closeEvent(QCloseEvent* event)
{
    stopDownload();
    if (mInstalling) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::closeEvent(event);
}
