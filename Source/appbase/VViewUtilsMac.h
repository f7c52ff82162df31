#pragma once

class QWidget;

// Native-view helpers of the movie views. On Linux a movie view is a plain
// widget that paints its frames, so no view needs a backing layer.
class VViewUtilsMac
{
public:
    // Nothing to do on Linux.
    static void makeBackingLayer(QWidget* widget);
};
