#include "ShareDialog.h"

#include "DescriptionPage.h"

#include <FBConnectDialog.h>
#include <FbUserInfo.h>
#include <QtFacebookLogin.h>
#include <SignInVerdict.h>
#include <TravlenApplication.h>
#include <VAppSettings.h>
#include <VBusyWait.h>
#include <VModalResponder.h>
#include <VMovie.h>

#include <QsLog.h>

#include <QLayout>
#include <QMessageBox>
#include <QPointer>

namespace
{
const int kTopMarginGrowth = 9;
const int kExtraWidth = 30;
const int kWizardHeight = 580;
} // namespace

ShareDialog::ShareDialog(VMovie* movie, QWidget* parent) : VWizardDialog(SubViewShareWizard, parent), mMovie(movie)
{
    setWindowTitle(tr("Share Video"));
    DescriptionPage::loadMarkedGpsTrack(mMovie);

    mDescriptionPage = new DescriptionPage(this, mMovie);
    addPage(mDescriptionPage, tr("Description and Sharing"));
    setShowProgessBar(false);

    if (QLayout* dialogLayout = layout()) {
        QMargins margins = dialogLayout->contentsMargins();
        margins.setTop(margins.top() + kTopMarginGrowth);
        dialogLayout->setContentsMargins(margins);
    }
    setWizardWindowSize(width() + kExtraWidth, height());

    setFinishButtonText(tr("Share", "share dialog share button text"), -1);
    setFinishProgressText(tr("Share", "share dialog finish step text"));
}

ShareDialog::~ShareDialog()
{
    QLOG_TRACE() << "ShareDialog::~ShareDialog()";
}

void ShareDialog::init(const QString& serviceName)
{
    mUploadServiceName = serviceName;
    mDescriptionPage->initPage(serviceName);
    setFixedHeight(kWizardHeight);
}

bool ShareDialog::commitChanges()
{
    if (!mDescriptionPage->checkTitle())
        return false;
    // The Facebook sign-in comes first, while nothing of the page has reached
    // the movie: a Cancel during it leaves the movie as it was.
    const FacebookAnswer_t facebook =
        mDescriptionPage->postsToFacebook() ? signInToFacebook() : FacebookNotAsked;
    if (facebook == FacebookCancelled)
        return false;
    if (facebook == FacebookProxyRefused || facebook == FacebookCertificateRefused) {
        // What stood in the way is named (the proxy's answer, or a service
        // that could not prove who it is); nothing typed is dropped.
        const bool proxy = facebook == FacebookProxyRefused;
        QMessageBox box(QMessageBox::Warning, proxy ? tr("Proxy Server Refused") : tr("Site Not Verified"),
                        tr("Your Facebook sign-in could not be checked.") + QLatin1Char(' ')
                            + (proxy ? SignInVerdict::proxyRefusedText()
                                     : SignInVerdict::certificateRefusedText(tr("the Travlen service")))
                            + QStringLiteral("\n\n")
                            + tr("Nothing has been shared yet, and what you typed is kept. Try again, or clear "
                                 "\"%1\" to share without the Facebook post.")
                                  .arg(mDescriptionPage->facebookChoiceText()),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return false;
    }
    if (facebook == FacebookNoAnswer) {
        // Nothing typed is dropped in silence: the wizard stays as it is.
        QMessageBox box(QMessageBox::Warning, tr("Could Not Contact Server"),
                        tr("Your Facebook sign-in could not be checked: the server did not answer.\n\nNothing has "
                           "been shared yet, and what you typed is kept. Try again later, or clear \"%1\" to share "
                           "without the Facebook post.")
                            .arg(mDescriptionPage->facebookChoiceText()),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return false;
    }
    if (facebook == FacebookNoToken || facebook == FacebookSignInFailed || facebook == FacebookNotSetUp) {
        // The post the user asked for cannot be made: told, with the
        // typed text kept for another try.
        QString why;
        if (facebook == FacebookNoToken)
            why = tr("The Travlen service handed out no permission to post on your Facebook wall.");
        else if (facebook == FacebookNotSetUp)
            why = tr("This program's settings name no address of the Travlen service for Facebook posts, so no "
                     "post can be made.");
        else if (mFacebookFailure.isEmpty())
            why = tr("Facebook did not sign you in.");
        else
            why = tr("Facebook did not sign you in.") + QLatin1Char(' ') + mFacebookFailure;
        QMessageBox box(QMessageBox::Warning, tr("Facebook Post"),
                        why + QStringLiteral("\n\n")
                            + tr("Nothing has been shared yet, and what you typed is kept. Try again, or clear "
                                 "\"%1\" to share without the Facebook post.")
                                  .arg(mDescriptionPage->facebookChoiceText()),
                        QMessageBox::Ok, this);
        VModalResponder::exec(box);
        return false;
    }
    if (!mDescriptionPage->commitChanges())
        return false;
    if (!mMovie->shareToFacebook())
        return true;
    // The movie is not saved again: the answer travels with the upload
    // module's copy of the movie.
    const bool canShare = facebook == FacebookSignedIn;
    mMovie->setShareToFacebook(canShare);
    if (!canShare)
        mMovie->setFacebookDescription(QString());
    return true;
}

ShareDialog::FacebookAnswer_t ShareDialog::noAnswer(const QtFacebookLogin* login)
{
    if (login->exchangeProxyRefused())
        return FacebookProxyRefused;
    return login->exchangeCertificateRefused() ? FacebookCertificateRefused : FacebookNoAnswer;
}

ShareDialog::FacebookAnswer_t ShareDialog::signInToFacebook()
{
    mFacebookFailure.clear();
    // A fault of the settings, not an answer of the service: no window opens.
    if (!QtFacebookLogin::isServiceSetUp())
        return FacebookNotSetUp;
    VBusyWait::Scope busy(busyWait());
    if (!busy.started())
        return FacebookCancelled;
    // The sign-in below spins the event loop: the wizard (and with it the
    // login object) may be closed meanwhile.
    QPointer<ShareDialog> self(this);
    QPointer<QtFacebookLogin> login = new QtFacebookLogin(
        QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
        TravlenApplication::facebookHmacSecretKey(), TravlenApplication::facebookHttpUserAgentString(), nullptr, this);
    // The user's Cancel closes the sign-in window and drops a token exchange
    // in flight.
    connect(busyWait(), &VBusyWait::cancelRequested, login, [login]() {
        if (login)
            login->abort();
    });
    const bool fresh = login->getAuthenticationToken(this);
    if (!self || !login)
        return FacebookCancelled;
    if (busy.cancelled()) {
        // Cancelled during the first exchange: the window just opened goes too.
        if (FBConnectDialog* window = login->connectDialog())
            window->reject();
        return FacebookCancelled;
    }
    if (!fresh && !login->exchangeAnswered())
        return noAnswer(login);
    // The post needs the token itself: a service that says yes without one
    // gives nothing to post with.
    auto tokenAtHand = []() { return !FbUserInfo::getInstance()->getSessionKey().isEmpty(); };
    if (fresh)
        return tokenAtHand() ? FacebookSignedIn : FacebookNoToken; // asking the service again tells nothing more
    login->waitForAuthentication();
    if (!self || !login || busy.cancelled())
        return FacebookCancelled;
    const bool canShare = login->canShareToFaceBook();
    if (!self || !login || busy.cancelled())
        return FacebookCancelled;
    if (!canShare && !login->exchangeAnswered())
        return noAnswer(login);
    if (canShare && tokenAtHand())
        return FacebookSignedIn;
    // The user went through Facebook's pages, yet the service holds no
    // token: not the user's choice, and told.
    if (canShare || login->signInCompleted())
        return FacebookNoToken;
    if (login->signInFailed()) {
        mFacebookFailure = login->signInFailure();
        return FacebookSignInFailed;
    }
    return FacebookRefused;
}

bool ShareDialog::cancelChanges()
{
    mDescriptionPage->cancelChanges();
    return true;
}
