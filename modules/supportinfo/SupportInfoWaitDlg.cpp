/*
 * Builds the modal wait window with a title bar and no buttons, where Cancel rejects; every ending
 * passes through done.
 */
#include "SupportInfoWaitDlg.h"

#include <VBusyWait.h>

SupportInfoWaitDlg::SupportInfoWaitDlg(QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint), mBusyWait(new VBusyWait(this))
{
    mUi.setupUi(this);
    setModal(true);
    connect(mUi.mCancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void SupportInfoWaitDlg::done(int result)
{
    // When takeDone returns true the window stays open and the busy wait takes the result;
    // otherwise it closes as usual.
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

void SupportInfoWaitDlg::setText(const QString& text)
{
    mUi.label->setText(text);
}

QString SupportInfoWaitDlg::text() const
{
    return mUi.label->text();
}
