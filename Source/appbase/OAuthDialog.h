#pragma once

#include <VSubView.h>

#include <QDialog>

// Stand-in until the sharing module lands: the web sign-in dialog of a
// linked service, empty; it links nothing.
class OAuthDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    explicit OAuthDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    bool isQDialogExtended() override { return true; }
};
