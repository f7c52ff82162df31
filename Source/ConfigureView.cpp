#include "ConfigureView.h"

#include "MainStackedWidget.h"

#include <QLabel>
#include <QVBoxLayout>

namespace
{
QString gCurrentCamera;
} // namespace

ConfigureView::ConfigureView(QWidget* parent) : VMainView(MainViewConfigureCamera, parent)
{
    setObjectName(widgetName());
    auto* label = new QLabel(tr("Camera Settings"), this);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
}

void ConfigureView::aboutToClose()
{
    ++mAboutToCloseCount;
}

void ConfigureView::setCurrentCamera(QString& path)
{
    gCurrentCamera = path;
}

QString ConfigureView::currentCamera()
{
    return gCurrentCamera;
}

void ConfigureView::done()
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* stack = qobject_cast<MainStackedWidget*>(widget)) {
            stack->openPreviousView();
            return;
        }
    }
}
