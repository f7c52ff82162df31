#pragma once

#include "ui_SupportInfoWaitDlg.h"

#include <QDialog>

class VBusyWait;

// The small modal window with a busy bar that the support sender shows while
// it collects and sends; a title bar without buttons. Its Cancel, Escape or
// a close end the work it waits for (busyWait() reports the cancel).
class SupportInfoWaitDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SupportInfoWaitDlg(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    VBusyWait* busyWait() const { return mBusyWait; }

public slots:
    void done(int result) override;

private:
    Ui_SupportInfoWaitDlg mUi;
    VBusyWait* mBusyWait;
};
