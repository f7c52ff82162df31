#include "SimpleSignInDialog.h"

SimpleSignInDialog::SimpleSignInDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewSimpleSignIn)
{
    setWindowTitle(tr("Sign In"));
}
