#pragma once

#include "VMainView.h"

// Stand-in for the camera settings page until the camera configuration is
// built: the main view of kind ConfigureCamera that knows which camera the
// next load edits, is told before another view replaces it, and goes back to
// the previous view when done. It counts the calls of aboutToClose.
class ConfigureView : public VMainView
{
    Q_OBJECT

public:
    explicit ConfigureView(QWidget* parent = nullptr);

    ObjectType_t contentObjectType() const override { return kObjectType_Any; }
    void load(bool) override {}
    void aboutToClose() override;

    // The root path of the camera the next load edits, for the whole
    // program; empty for the first camera of the camera list.
    static void setCurrentCamera(QString& path);
    static QString currentCamera();

    int aboutToCloseCount() const { return mAboutToCloseCount; }

public slots:
    // Back to the view shown before this page.
    void done();

private:
    int mAboutToCloseCount = 0;
};
