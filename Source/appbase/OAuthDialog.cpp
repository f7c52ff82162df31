#include "OAuthDialog.h"

OAuthDialog::OAuthDialog(QWidget* parent) : QDialog(parent), VSubView(SubViewOAuthDialog) {}
