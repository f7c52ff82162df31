#pragma once

#include <VWizardDialog.h>

#include <QPointer>

class Camera;
class FteConfigurePage;
class FteWelcomePage;

// The first-time camera wizard: a welcome page and the configure page of the
// camera's switch positions. Exit on the welcome page, Escape or the close
// button end it without writing; "Save & Close" on the configure page writes
// the camera's settings file and tells the user when that failed. The
// caller owns the dialog for its modal run; the camera must outlive it.
class FirstTimeExperienceDialog : public VWizardDialog
{
    Q_OBJECT

public:
    FirstTimeExperienceDialog(Camera* camera, QWidget* parent = nullptr);
    ~FirstTimeExperienceDialog() override;

    // Fills the pages from the camera; once, before startWizard().
    void init();

public slots:
    void handleAdvanceToPage(int pageIndex);
    void handleReturnToPage(int pageIndex);

protected slots:
    void handlePageFinished() override;

protected:
    bool commitChanges() override;
    bool cancelChanges() override;

private:
    // The camera's own name, else its model's.
    QString cameraName() const;
    // The window title: the page's name and the camera's.
    void showPageTitle(int pageIndex);

    FteWelcomePage* mWelcomePage;
    FteConfigurePage* mConfigurePage;
    QPointer<Camera> mCamera;
};
