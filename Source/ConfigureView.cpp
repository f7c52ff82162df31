/*
 * Builds and tears down the camera editor that fills this view. The camera path is static, so
 * every ConfigureView shares it. load replaces any editor it holds with a new one for that camera
 * and ties the editor's accept and reject to done. done discards the editor and asks the nearest
 * MainStackedWidget above the view to go back. aboutToClose counts its calls and passes the call
 * on to the editor.
 */
#include "ConfigureView.h"

#include "MainStackedWidget.h"

#include <CameraList.h>
#include <ConfigureCameraWidget.h>
#include <QsLog.h>

#include <QVBoxLayout>

QString ConfigureView::mCurrentCameraPath;

ConfigureView::ConfigureView(QWidget* parent) : VMainView(MainViewConfigureCamera, parent)
{
    setObjectName(widgetName());
    mLayout = new QVBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setSpacing(0);
}

ConfigureView::~ConfigureView() = default;

void ConfigureView::setCurrentCamera(QString& path)
{
    mCurrentCameraPath = path;
}

QString ConfigureView::currentCamera()
{
    return mCurrentCameraPath;
}

void ConfigureView::discardEditor()
{
    if (!mEditor)
        return;
    // mEditor is cleared first, so done reached again while the old editor is still being taken
    // down finds no editor and returns.
    ConfigureCameraWidget* editor = mEditor;
    mEditor = nullptr;
    mLayout->removeWidget(editor);
    editor->hide();
    editor->disconnect(this);
    editor->deleteLater();
}

void ConfigureView::load(bool)
{
    discardEditor();

    CameraList* list = CameraList::getCameraList();
    // The first listed camera is kept when the path is empty or findCameraByPath returns a
    // negative index.
    Camera* camera = list->cameraAtIndex(0);
    if (!mCurrentCameraPath.isEmpty()) {
        const int index = list->findCameraByPath(mCurrentCameraPath);
        if (index >= 0)
            camera = list->cameraAtIndex(index);
    }
    // With no camera to edit, the view stays empty and done will do nothing.
    if (!camera)
        return;

    auto* editor = new ConfigureCameraWidget(this, nullptr);
    if (QLayout* own = editor->layout())
        own->setContentsMargins(0, 0, 0, 0);
    connect(editor, &ConfigureCameraWidget::reject, this, &ConfigureView::done);
    connect(editor, &ConfigureCameraWidget::accept, this, &ConfigureView::done);
    mLayout->addWidget(editor);
    mEditor = editor;
    editor->setCamera(camera);
}

void ConfigureView::aboutToClose()
{
    ++mAboutToCloseCount;
    if (mEditor)
        mEditor->aboutToClose();
}

void ConfigureView::done()
{
    // An editor that emits both accept and reject ends the view only once: the second call finds
    // mEditor null.
    if (!mEditor)
        return;
    discardEditor();
    // The view may sit inside other widgets, so each ancestor is checked until one is the stack.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* stack = qobject_cast<MainStackedWidget*>(widget)) {
            stack->openPreviousView();
            return;
        }
    }
    QLOG_WARN() << "ConfigureView::done(): the view is in no main view stack";
}

ConfigureCameraWidget* ConfigureView::editor() const
{
    return mEditor;
}
