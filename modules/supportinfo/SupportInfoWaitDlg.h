#pragma once

#include "ui_SupportInfoWaitDlg.h"

#include <QDialog>

// The small modal window with a busy bar that the support sender shows while
// it collects and sends; a title bar without buttons, so it cannot be closed.
class SupportInfoWaitDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SupportInfoWaitDlg(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    Ui_SupportInfoWaitDlg mUi;
};
