#pragma once

#include <VAccountServices.h>
#include <VSubView.h>

#include <QDialog>
#include <QString>

// Stand-in for the own-service sign-in dialog until the sign-in widget is
// built: it keeps the dialog's interface for the authentication module (the
// page to open, the result and the four account values) and shows only a
// Cancel button. The main window keeps one as its sub-view of this kind.
//
// A test answers the modal run through VModalResponder and, to script a
// success, calls complete() on the dialog it is handed.
class SignInDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    explicit SignInDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }

    // Resets the result to 4 and runs the dialog modally on the page;
    // returns the dialog code.
    int setPage(SignInDialogPage_t page);
    int display();

    const QString& username() const { return mUsername; }
    const QString& email() const { return mEmail; }
    const QString& password() const { return mPassword; }
    const QString& userId() const { return mUserId; }
    // 0 after a sign-in or sign-up, 4 while none happened.
    int result() const { return mResult; }
    SignInDialogPage_t page() const { return mPage; }

    // What a successful sign-in leaves in the dialog: the result and the
    // account's values (the stand-in's scripted answer).
    void complete(int result, const QString& userId, const QString& username, const QString& email,
                  const QString& password);

private slots:
    void dialogComplete();

private:
    QString mUsername;
    QString mEmail;
    QString mPassword;
    QString mUserId;
    int mResult = 4;
    SignInDialogPage_t mPage = SignInDialogPageSignIn;
};
