#pragma once

#include <VWizardDialog.h>

#include <QString>

class DescriptionPage;
class VMovie;

// The share wizard: one page (the description page) that writes the share
// fields into the movie. On Finish it also signs the user in to Facebook
// when the movie is to be posted there; without a usable Facebook token the
// post is dropped and the share goes on. The main window keeps it as its
// share-wizard sub-view while it runs.
//
// Calling order: construct, init(serviceName) once, startWizard().
class ShareDialog : public VWizardDialog
{
    Q_OBJECT

public:
    ShareDialog(VMovie* movie, QWidget* parent = nullptr);
    ~ShareDialog() override;

    void init(const QString& serviceName);

    VMovie* movie() const { return mMovie; }
    QString uploadServiceName() const { return mUploadServiceName; }
    DescriptionPage* descriptionPage() const { return mDescriptionPage; }

protected:
    bool commitChanges() override;
    bool cancelChanges() override;

private:
    VMovie* mMovie;
    QString mUploadServiceName;
    DescriptionPage* mDescriptionPage = nullptr;
};
