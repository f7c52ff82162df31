#pragma once

#include <VSubView.h>

#include <QDialog>

// Stand-in for the wizard dialog until the sharing subsystem lands: a modal
// dialog without pages that a responder (or the user, with its buttons)
// finishes or cancels.
class VWizardDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    VWizardDialog(SubViewType_t type, QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }

    // Runs the dialog modally: 1 when it was finished, 0 when cancelled.
    int startWizard();
};
