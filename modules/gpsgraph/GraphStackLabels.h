#pragma once

#include <QPoint>
#include <QString>
#include <QVector>

// What the overlay over a stack of graphs needs to know to draw its
// mouse-over texts: one text per graph shown, and where that graph's frame
// ends, in the overlay's coordinates. The graph stack answers it, so the
// overlay depends on this small interface and not on the stack itself.
class GraphStackLabels
{
public:
    struct Label
    {
        QString text;
        int frameBottom = 0;
    };

    virtual ~GraphStackLabels() = default;
    // False while the graphs are empty (no track): nothing to point at.
    virtual bool hasGraphData() const = 0;
    // The labels of the graphs shown, top to bottom, at a point.
    virtual QVector<Label> mouseOverLabels(const QPoint& pos) = 0;
};
