#pragma once

#include "VMainView.h"

#include <QPointer>

class ConfigureCameraWidget;
class QVBoxLayout;

// The main view of kind ConfigureCamera: hosts one camera settings editor at
// a time. Every load builds a fresh editor for the camera named by the
// program-wide current camera path (the first listed camera when the path is
// empty or names none); the editor's Save and Cancel end it and go back to
// the view shown before.
class ConfigureView : public VMainView
{
    Q_OBJECT

public:
    explicit ConfigureView(QWidget* parent = nullptr);
    ~ConfigureView() override;

    // No library objects: a value that names no object type.
    ObjectType_t contentObjectType() const override { return ObjectType_t(2); }
    void load(bool) override;
    // Lets the editor offer to save its changes; the editor stays.
    void aboutToClose() override;

    // The root path of the camera the next load edits, for the whole
    // program; empty for the first camera of the camera list.
    static void setCurrentCamera(QString& path);
    static QString currentCamera();

    // The hosted editor; null when the view holds none.
    ConfigureCameraWidget* editor() const;
    int aboutToCloseCount() const { return mAboutToCloseCount; }

public slots:
    // Ends the editor and goes back to the view shown before this one.
    void done();

private:
    // Takes the editor out of the layout and deletes it once control is back
    // in the event loop: it may be in the middle of emitting a signal.
    void discardEditor();

    QVBoxLayout* mLayout = nullptr;
    QPointer<ConfigureCameraWidget> mEditor;
    int mAboutToCloseCount = 0;
    static QString mCurrentCameraPath;
};
