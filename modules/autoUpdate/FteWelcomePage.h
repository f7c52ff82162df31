#pragma once

#include <VWizardPage.h>

#include "ui_WelcomePage.h"

// The first page of the first-time camera wizard: a greeting with a picture.
// It keeps nothing, so committing and cancelling always succeed.
class FteWelcomePage : public VWizardPage
{
    Q_OBJECT

public:
    explicit FteWelcomePage(QWidget* parent = nullptr);

    void initPage() override;
    bool commitChanges() override;
    bool cancelChanges() override;

private:
    Ui_WelcomePage mUi;
};
