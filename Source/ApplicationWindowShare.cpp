// The main window's part of sharing a movie: the checks before the share
// wizard, the sign-in, the wizard, and the hand-off to the upload queue or,
// for a clip, to the export queue first.

#include "ApplicationWindow.h"

#include "DirectSharingService.h"
#include "MainStackedWidget.h"
#include "ShareClipSuggestionDialog.h"
#include "ShareDialog.h"
#include "VApplication.h"
#include "VMessageBox.h"

#include <SignInVerdict.h>
#include <SignInWeb.h>

#include <UploadDialog.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VMovie.h>
#include <VUser.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace
{
// Movies longer than this get the suggestion to share a clip instead.
const qint64 kClipSuggestionLengthMs = 120000;
const qint64 kDefaultMaxUploadFileSize = 2147483646;
// The sign-in's result when its dialog was shown and did not succeed.
const int kSignInDialogLeft = 3;

// The wait cursor for the life of the object.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool movieSizeIsOk(VMovie* movie, const QString& service)
{
    if (service == DirectSharingService::kTravlenUploadService) {
        const qint64 limit = VAppSettings::applicationValue(QStringLiteral("MaxUploadFileSize"),
                                                            kDefaultMaxUploadFileSize)
                                 .toLongLong();
        return movie->fileSize(true) <= limit || movie->hasOffsetSegment();
    }
    if (service == DirectSharingService::kYouTubeUploadService)
        return DirectSharingService::getYouTubeService(nullptr)->movieSizeIsOk(movie);
    return true;
}
} // namespace

void ApplicationWindow::showCannotContactServer(const QString& service)
{
    // The user's proxy refused its own sign-in: the proxy is named, not the
    // connection or the service.
    if (SignInVerdict::proxyRefused()) {
        QMessageBox box(QMessageBox::Warning, tr("Proxy Server Refused"), SignInVerdict::proxyRefusedText(),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    // The site could not prove who it is: its identity is named, not the
    // connection.
    if (SignInVerdict::certificateRefused()) {
        const QString name =
            service == DirectSharingService::kTravlenUploadService ? SignInWeb::capitalisedSiteDomain() : service;
        QMessageBox box(QMessageBox::Warning, tr("Site Not Verified"), SignInVerdict::certificateRefusedText(name),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    // A service that answered with a failure of its own was reached: its
    // failure is named, not the connection.
    if (SignInVerdict::serviceFailed()) {
        const QString name =
            service == DirectSharingService::kTravlenUploadService ? SignInWeb::capitalisedSiteDomain() : service;
        QMessageBox box(QMessageBox::Warning, tr("Service Failure"),
                        SignInWeb::serviceFailedText(name, "ApplicationWindow"), QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Could Not Contact Server"),
                    tr("Unable to contact the server. Please check your Internet connection, or try again later."),
                    QMessageBox::Ok, this);
    VModalResponder::exec(box);
}

bool ApplicationWindow::handleShareMovie(const QList<VObject*>& objects, const QString& serviceName)
{
    // The dialogs below run nested event loops: the movie may go meanwhile.
    QPointer<VMovie> movie = qobject_cast<VMovie*>(objects.first());
    if (!movie)
        return false;
    const QString service = serviceName.isEmpty() ? DirectSharingService::kYouTubeUploadService : serviceName;

    // One share at a time.
    if (haveSubView(SubViewShareWizard))
        return true;

    if (!movieSizeIsOk(movie, service)) {
        // The name is the user's text: shown as written, never as markup.
        VMessageBox::showMessageBox(tr("The movie \"%1\" is too large to be uploaded. Please select an Vivazov "
                                       "segment and share this.")
                                        .arg(movie->name().toHtmlEscaped()),
                                    VMessageBox::StopIcon, false, false);
        return false;
    }

    if (movie->lengthInMilliSeconds(true) > kClipSuggestionLengthMs && !movie->hasOffsetSegment()) {
        ShareClipSuggestionDialog suggestion(this);
        if (VModalResponder::exec(suggestion) != QDialog::Accepted || !movie)
            return false;
        if (suggestion.mClipVideo) {
            // Opens the movie in the player, where the clip is marked.
            if (myMainStackedWidget && myMainStackedWidget->currentViewType() != MainViewPlayer) {
                QList<VObject*> open{movie.data()};
                myMainStackedWidget->handleObjects(open, HandleObjectOpen);
            }
            return false;
        }
    }

    // The sign-in's result; -1 while another sign-in of the window runs.
    int signInResult = -1;
    {
        WaitCursor wait;
        if (!mAuthenticating) {
            mAuthenticating = true;
            VUser* account = user();
            signInResult = account ? account->signIn(service, true, false, SignInDialogPageSignIn, true, false) : 4;
            setLoginOutEnabled();
            mAuthenticating = false;
        }
    }
    // Only a connection known to be missing is told; one not yet known is
    // none. A sign-in dialog the user left (3) has said all there was to
    // say: a Cancel shows nothing more.
    if (signInResult != 0 || VApplication::internetMissing()) {
        if (VApplication::internetMissing() && signInResult != kSignInDialogLeft)
            showCannotContactServer(service);
        return false;
    }
    if (!movie)
        return false;

    QPointer<ShareDialog> wizard = dynamic_cast<ShareDialog*>(subView(SubViewShareWizard, true, QString(), movie));
    if (!wizard)
        return false;
    wizard->init(service);
    const int result = wizard->startWizard();
    if (wizard)
        removeSubView(wizard.data(), true);
    if (result != 1 || !movie)
        return false;

    if (movie->uploadSegmentOnly()) {
        // The export hands the written clip to onShareMovie.
        exportMovies({movie.data()}, QString(), service);
        return true;
    }
    UploadModule* upload = uploadModule();
    if (upload && upload->addMovie(movie, movie->path(), service, true)) {
        if (mUploadDialog && mUploadDialog->isHidden())
            mUploadDialog->show();
        setLoginOutEnabled();
    }
    return true;
}
