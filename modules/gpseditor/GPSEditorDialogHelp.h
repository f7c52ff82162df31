#pragma once

#include "GPSEditorDialog.h"
#include "GPSEditorDialogHelpForm.h"

#include <QDialog>

// The small window that explains the GPS editor in numbered steps: open a
// GPS file, unlock at a recognisable point of the movie, lock at the
// matching point of the track, save. For aligning and general editing the
// first step is left out and the others count from 1.
class GPSEditorDialogHelp : public QDialog
{
    Q_OBJECT

public:
    GPSEditorDialogHelp(QWidget* parent, GPSEditorDialog::DialogMode mode);
    ~GPSEditorDialogHelp() override;

    const Ui_GPSEditDialogHelp& form() const { return mUi; }

private:
    // A size, and a least size, at which every step's text shows whole.
    void fitToTexts();

    Ui_GPSEditDialogHelp mUi;
};
