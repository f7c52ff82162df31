/*
 * Builds a two-page first-time wizard for one camera and keeps its window title showing the
 * current page and the camera. The constructor creates the welcome and configure pages and hooks
 * the wizard's page-change signals to title updates. init() then fills both pages from the camera.
 * On finish, commitChanges() hands the write to the configure page and only reports a failure, so
 * the wizard always closes. Cancelling is left to whichever page is current, and losing the camera
 * object rejects the dialog.
 */
#include "FirstTimeExperienceDialog.h"

#include "FteConfigurePage.h"
#include "FteWelcomePage.h"

#include <Camera.h>
#include <QsLog.h>
#include <VMessageBox.h>
#include <VWizardPage.h>

#include <QLabel>

FirstTimeExperienceDialog::FirstTimeExperienceDialog(Camera* camera, QWidget* parent)
    : VWizardDialog(SubViewFirstTimeExperienceWizard, parent), mCamera(camera)
{
    setWizardWindowSize(698, 520);
    setShowProgessBar(false);
    setShowBackButton(false);
    setUseExitButton();
    mWelcomePage = new FteWelcomePage(this);
    mConfigurePage = new FteConfigurePage(camera, this);
    addPage(mWelcomePage, tr("Welcome"));
    addPage(mConfigurePage, tr("Configure Camera"));
    setFinishButtonText(
        tr("Save && Close", "first time experience dialog done button text for no internet case (no register camera)"),
        170);
    connect(this, &VWizardDialog::advancingToPage, this, &FirstTimeExperienceDialog::handleAdvanceToPage);
    connect(this, &VWizardDialog::returningToPage, this, &FirstTimeExperienceDialog::handleReturnToPage);
    // No advancing signal fires for the first page, so its title is set here.
    showPageTitle(0);
    // A camera taken away ends its wizard without writing.
    connect(camera, &QObject::destroyed, this, &QDialog::reject);
}

FirstTimeExperienceDialog::~FirstTimeExperienceDialog()
{
    QLOG_TRACE() << "FirstTimeExperienceDialog::~FirstTimeExperienceDialog()";
}

void FirstTimeExperienceDialog::init()
{
    mConfigurePage->initPage();
    mWelcomePage->initPage();
    // With two new cameras the user sees which one this wizard sets up.
    for (QWidget* page : {static_cast<QWidget*>(mWelcomePage), static_cast<QWidget*>(mConfigurePage)}) {
        // A page without a label of this name keeps its title untouched.
        if (auto* title = page->findChild<QLabel*>(QStringLiteral("mFteTitleText"))) {
            // The name comes from the card: shown as it is written.
            title->setTextFormat(Qt::PlainText);
            title->setText(QStringLiteral("%1 - %2").arg(title->text(), cameraName()));
        }
    }
    // handleAdvanceToPage switches this back to "Next" once any later page is reached.
    setNextButtonText(tr("Get Started", "first time experience dialog next button on the very first screen."), -1);
}

QString FirstTimeExperienceDialog::cameraName() const
{
    // The camera pointer clears when the camera is destroyed, so the title then falls back to the
    // page name alone.
    if (!mCamera)
        return QString();
    const QString name = mCamera->cameraName();
    // An empty name on the card gives the model's type string instead.
    return name.isEmpty() ? mCamera->cameraTypeAsString() : name;
}

void FirstTimeExperienceDialog::showPageTitle(int pageIndex)
{
    const QString name = cameraName();
    // For example, page "Welcome" and camera "Cam" give the title "Welcome - Cam".
    setWindowTitle(name.isEmpty() ? pageDescription(pageIndex)
                                  : QStringLiteral("%1 - %2").arg(pageDescription(pageIndex), name));
}

void FirstTimeExperienceDialog::handleAdvanceToPage(int pageIndex)
{
    showPageTitle(pageIndex);
    if (pageIndex > 0)
        setNextButtonText(tr("Next", "first time experience dialog next button"), -1);
}

void FirstTimeExperienceDialog::handleReturnToPage(int pageIndex)
{
    showPageTitle(pageIndex);
}

void FirstTimeExperienceDialog::handlePageFinished() {}

bool FirstTimeExperienceDialog::commitChanges()
{
    if (!mConfigurePage->commitChanges()) {
        // The wizard still closes: the camera is set up as far as it goes
        // and is not offered the wizard again.
        VMessageBox::warning(tr("The settings could not be saved on the camera \"%1\". "
                                "Check that its card is inserted and not full, then set it up with Configure Camera.")
                                 .arg(mCamera ? mCamera->cameraName() : QString()));
    }
    // Returning true on failure as well lets the wizard close after the warning.
    return true;
}

bool FirstTimeExperienceDialog::cancelChanges()
{
    VWizardPage* page = currentPageWidget();
    // With no current page there is nothing to refuse, so the cancel goes ahead.
    return page ? page->cancelChanges() : true;
}
