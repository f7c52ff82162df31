#include "SignInDialog.h"

SignInDialog::SignInDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewSignIn)
{
    setWindowTitle(tr("Sign In"));
}
