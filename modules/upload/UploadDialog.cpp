#include "UploadDialog.h"

#include <QCloseEvent>

UploadDialog::UploadDialog(const QString&, bool, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::Dialog)
{
    setWindowTitle(tr("Travlen Upload"));
    resize(700, 455);
}

void UploadDialog::init(const QString&, bool) {}

void UploadDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    hide();
}
