#pragma once

#include "LibraryGridFixture.h"

#include <LibraryLists.h>

// A recording main window that also records the left pane's visibility, and
// the library lists installed for the views, for the life of the scope.
namespace StackTest
{
class PaneRecordingWindow : public GridTest::ObjectRecordingWindow
{
    Q_OBJECT

public:
    bool leftPaneVisible = true;

public slots:
    void setSplitterLeftPaneVisible(bool visible)
    {
        leftPaneVisible = visible;
        log()->append(QStringLiteral("leftPane %1").arg(int(visible)));
    }
};

struct Scope
{
    Scope() : previous(mainWidget)
    {
        mainWidget = &window;
        LibraryLists::install(&library.movies, &library.events);
    }
    ~Scope()
    {
        LibraryLists::install(nullptr, nullptr);
        mainWidget = previous;
    }
    QStringList& log() { return *window.log(); }
    // The log since the last take, without the selection reports of the
    // grids: what a view's opened() reports ("selection 3 0 0 0"), the left
    // pane and the announcements.
    QStringList take()
    {
        QStringList lines;
        for (const QString& line : qAsConst(log())) {
            if (!line.startsWith(QLatin1String("selection ")) || line == QLatin1String("selection 3 0 0 0"))
                lines << line;
        }
        log().clear();
        return lines;
    }

    GridTest::Library library;
    PaneRecordingWindow window;
    QWidget* previous;
};
} // namespace StackTest
