/*
 * A welcome page that keeps no state, so committing and cancelling always succeed.
 */
#include "FteWelcomePage.h"

#include "AutoUpdateResources.h"

FteWelcomePage::FteWelcomePage(QWidget* parent) : VWizardPage(parent)
{
    mwInitAutoUpdateResources();
    mUi.setupUi(this);
}

void FteWelcomePage::initPage() {}

bool FteWelcomePage::commitChanges()
{
    return true;
}

bool FteWelcomePage::cancelChanges()
{
    return true;
}
