#pragma once

#include <QCoreApplication>
#include <QUrl>

class QWidget;

// Opens an address with the desktop's program for it: a web page in the web
// browser, a local file or folder in the program the desktop chooses. Where
// nothing can be started, the user is told so in a box that shows the
// address (or path) as selectable text, to be copied and opened by hand;
// nothing fails in silence. GUI thread.
class VUrlOpener
{
    Q_DECLARE_TR_FUNCTIONS(VUrlOpener)

public:
    // False, after the box, when nothing was opened. The box is a child of
    // parent, else of the message boxes' shared parent.
    static bool open(const QUrl& url, QWidget* parent = nullptr);
    // The box of a failed opening, for callers that open in their own way.
    static void showOpenFailed(const QUrl& url, QWidget* parent = nullptr);

private:
    VUrlOpener() = delete;
};
