#include "SupportInfoWaitDlg.h"

SupportInfoWaitDlg::SupportInfoWaitDlg(QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    mUi.setupUi(this);
    setModal(true);
}

void SupportInfoWaitDlg::setText(const QString& text)
{
    mUi.label->setText(text);
}

QString SupportInfoWaitDlg::text() const
{
    return mUi.label->text();
}
