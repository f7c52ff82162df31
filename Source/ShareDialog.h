#pragma once

#include <VWizardDialog.h>

#include <QString>

class VMovie;

// Stand-in until the sharing module lands: the share wizard without its
// description page; it keeps the movie and the service it shares to.
class ShareDialog : public VWizardDialog
{
    Q_OBJECT

public:
    ShareDialog(VMovie* movie, QWidget* parent = nullptr);

    void init(const QString& serviceName);

    VMovie* movie() const { return mMovie; }
    QString uploadServiceName() const { return mUploadServiceName; }

private:
    VMovie* mMovie;
    QString mUploadServiceName;
};
