#include "ShareDialog.h"

#include "DescriptionPage.h"

#include <QtFacebookLogin.h>
#include <TravlenApplication.h>
#include <VAppSettings.h>
#include <VMovie.h>

#include <QsLog.h>

#include <QLayout>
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
    if (!mDescriptionPage->commitChanges())
        return false;
    if (!mMovie->shareToFacebook())
        return true;

    // The sign-in below spins the event loop: the wizard (and with it the
    // login object) may be closed meanwhile.
    QPointer<ShareDialog> self(this);
    QPointer<QtFacebookLogin> login = new QtFacebookLogin(
        QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()),
        TravlenApplication::facebookHmacSecretKey(), TravlenApplication::facebookHttpUserAgentString(), nullptr, this);
    if (!login->getAuthenticationToken(this) && login)
        login->waitForAuthentication();
    if (!self || !login)
        return false;
    const bool canShare = login->canShareToFaceBook();
    if (!self)
        return false;
    mMovie->setShareToFacebook(canShare);
    if (!canShare)
        mMovie->setFacebookDescription(QString());
    return true;
}

bool ShareDialog::cancelChanges()
{
    mDescriptionPage->cancelChanges();
    return true;
}
