#pragma once

#include <QFrame>
#include <QWidget>

// The pieces the editor's forms are built of.
namespace GpsEditorForm
{
// A named frame with the styled-panel shape and a raised shadow.
inline QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

// A named box layout on owner without margins; spacing -1 keeps the style's.
template <typename Layout>
Layout* boxOf(QWidget* owner, const char* name, int spacing)
{
    auto* layout = new Layout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    return layout;
}
} // namespace GpsEditorForm
