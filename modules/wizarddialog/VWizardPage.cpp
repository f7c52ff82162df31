/*
 * Default page hooks: no setup, no extra button text, and commit and cancel both succeed.
 */
#include "VWizardPage.h"

VWizardPage::VWizardPage(QWidget* parent) : QWidget(parent) {}

void VWizardPage::initPage() {}

QString VWizardPage::extraButtonText()
{
    return QString();
}

bool VWizardPage::commitChanges()
{
    return true;
}

bool VWizardPage::cancelChanges()
{
    return true;
}

void VWizardPage::extraButtonClicked() {}
