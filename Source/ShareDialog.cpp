#include "ShareDialog.h"

#include <VMovie.h>

ShareDialog::ShareDialog(VMovie* movie, QWidget* parent) : VWizardDialog(SubViewShareWizard, parent), mMovie(movie)
{
    setWindowTitle(tr("Share Video"));
}

void ShareDialog::init(const QString& serviceName)
{
    mUploadServiceName = serviceName;
    setFixedHeight(580);
}
