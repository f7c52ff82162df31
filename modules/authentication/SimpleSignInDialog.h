#pragma once

#include <VSubView.h>

#include <QDialog>

// Stand-in until the accounts subsystem lands: an empty modal dialog kept by
// the main window as its sub-view of this kind; it signs nobody in.
class SimpleSignInDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    explicit SimpleSignInDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }
};
