#pragma once

#include "ui_RegisterCameraWidget.h"

#include <QDialog>
#include <QFrame>
#include <QRegExpValidator>
#include <QStringList>

// The fields of a camera registration: the owner's e-mail address and first
// and last name. Callers read the three line edits.
class RegisterCameraWidget : public QFrame, public Ui_RegisterCameraWidget
{
    Q_OBJECT

public:
    explicit RegisterCameraWidget(QFrame* parent = nullptr);

    // An e-mail address pattern, kept for a caller that wants to check the
    // field; the form itself accepts any text (it serves a test tool).
    const QRegExpValidator& emailValidator() const { return mEmailValidator; }
    // The names of the required fields left empty (e-mail, first name, last
    // name), in form order, as the user reads them.
    QStringList missingFields() const;

private:
    QRegExpValidator mEmailValidator;
};

// The camera registration dialog over its form (Ui_RegisterCameraDialog,
// which holds a RegisterCameraWidget). Register accepts it only when every
// field is filled, and otherwise says which are missing; Cancel and Escape
// reject it, and the caller then sends nothing.
class RegisterCameraDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RegisterCameraDialog(QWidget* parent = nullptr) : QDialog(parent) {}

public slots:
    void accept() override;
};
