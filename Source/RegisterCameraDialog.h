#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Stand-in for the camera registration form: the e-mail address and the
// two names, with Register and Cancel.
class Ui_RegisterCameraDialog
{
public:
    QLineEdit* mEmailEdit = nullptr;
    QLineEdit* mFirstNameEdit = nullptr;
    QLineEdit* mLastNameEdit = nullptr;
    QPushButton* mOkButton = nullptr;
    QPushButton* mCancelButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The camera registration dialog: nothing beyond its form.
class RegisterCameraDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RegisterCameraDialog(QWidget* parent = nullptr) : QDialog(parent) {}
};
