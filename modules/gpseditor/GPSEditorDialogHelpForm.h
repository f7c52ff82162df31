#pragma once

#include <QCoreApplication>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;

// The widget tree of the GPS editor's help: four numbered steps side by side,
// each a caption above a frame with its text and a picture of the control it
// names, and a Close button below.
class Ui_GPSEditDialogHelp
{
    Q_DECLARE_TR_FUNCTIONS(GPSEditDialogHelp)

public:
    QFrame* frame_2 = nullptr;
    QLabel* mGPSEditorHelpCaption1 = nullptr;
    QLabel* mGPSEditorHelpCaption2 = nullptr;
    QLabel* mGPSEditorHelpCaption3 = nullptr;
    QLabel* mGPSEditorHelpCaption4 = nullptr;
    QFrame* mGPSEditorHelpFrame1 = nullptr;
    QLabel* mGPSEditorHelpText1 = nullptr;
    QPushButton* pushButton = nullptr;
    QFrame* mGPSEditorHelpFrame2 = nullptr;
    QLabel* mGPSEditorHelpText2 = nullptr;
    QLabel* label_9 = nullptr;
    QFrame* mGPSEditorHelpFrame3 = nullptr;
    QLabel* mGPSEditorHelpText3 = nullptr;
    QLabel* label_12 = nullptr;
    QFrame* mGPSEditorHelpFrame4 = nullptr;
    QLabel* mGPSEditorHelpText4 = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QFrame* frame = nullptr;
    QPushButton* okButton = nullptr;

    // Builds the tree on the dialog; "okButton" accepts it.
    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};
