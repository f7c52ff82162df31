#pragma once

#include <VSubView.h>

#include <QDialog>
#include <QString>
#include <QStringList>

class QShowEvent;
class Ui_WizardDialog;
class VBusyWait;
class VWizardPage;

// A modal dialog of pages with a step bar across the top and a row of
// buttons at the bottom (Back, Exit, an optional extra button, Finish, Next,
// Cancel). A concrete wizard derives from it, adds its pages with a step
// name each, sets sizes and texts and overrides commitChanges() and
// cancelChanges(); startWizard() then runs it once.
//
// A hook that waits (a web sign-in, a reply) holds a VBusyWait::Scope on
// busyWait(): Finish, Next, Back and the extra button are off meanwhile, and
// Cancel, Exit, Escape or the close control end the wait and the wizard with
// 0 (the hook sees Scope::cancelled() and changes nothing).
class VWizardDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    VWizardDialog(SubViewType_t type, QWidget* parent = nullptr);
    ~VWizardDialog() override;

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    // Appends a page (it becomes a child of the page stack) with its step name.
    void addPage(QWidget* page, const QString& stepName);
    // Shows page 0 and runs the dialog modally: 1 when it was accepted, 0
    // when it was rejected.
    int startWizard();

    // The step name of page index; empty when there is none.
    QString pageDescription(int index) const;
    // The current page, or null when it is no wizard page.
    VWizardPage* currentPageWidget() const;
    int currentPageIndex() const { return mCurrentIndex; }

    // Set the button's text; a width other than -1 also fixes the button to
    // that width.
    void setNextButtonText(const QString& text, int width);
    void setFinishButtonText(const QString& text, int width);
    // The text of the step bar's last segment.
    void setFinishProgressText(const QString& text);
    // Exit takes the place of Cancel, for good.
    void setUseExitButton();
    // Shows or hides the frame with the step bar.
    void setShowProgessBar(bool show);
    // Back may show (on every page but the first) only while this is set.
    void setShowBackButton(bool show);
    // Fixes the dialog to exactly this size.
    void setWizardWindowSize(int width, int height);

    // The busy state of the hooks' waits.
    VBusyWait* busyWait() const { return mBusyWait; }

public slots:
    // Escape, the close control, Cancel and Exit end a running wait first.
    void done(int result) override;

signals:
    // Next is about to show page pageIndex.
    void advancingToPage(int pageIndex);
    // Back is about to show page pageIndex.
    void returningToPage(int pageIndex);

protected slots:
    // A page emitted pageFinished(); the base does nothing.
    virtual void handlePageFinished();

protected:
    // Finish asks this; true accepts the dialog, false keeps it open.
    virtual bool commitChanges();
    // Cancel and Exit ask this; true rejects the dialog, false keeps it open.
    virtual bool cancelChanges();

    void showEvent(QShowEvent* event) override;

    // The form's widgets.
    Ui_WizardDialog* mUi;

private slots:
    virtual void onCancelButtonClicked();
    virtual void onFinishButtonClicked();
    virtual void onBackButtonClicked();
    virtual void onNextButtonClicked();
    virtual void onExtraButtonClicked();

private:
    // Shows the buttons that the current page calls for.
    void updateButtonVisiblity();
    // Makes page index current in the stack and the step bar.
    void showPage(int index);
    bool isLastPage() const;

    VBusyWait* mBusyWait;
    int mCurrentIndex = 0;
    int mPageCount = -1;
    bool mShowBackButton = true;
    bool mUseExitButton = false;
    QStringList mStepNames;
    QString mFinishText;
};
