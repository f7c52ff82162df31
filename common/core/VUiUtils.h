#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QFont;
class QLayout;
class QPainter;
class QWidget;

// Static helpers of the views and dialogs: remembered window places, layout
// chores and the painting of thumbnail shadows and placeholders. GUI thread.
class VUiUtils
{
public:
    // The verdict on one field of a form: its name, whether it passed, an
    // error code (0 when valid), a message and the value that was judged.
    struct FormDataValidation
    {
        QString name;
        bool valid = true;
        int errorCode = 0;
        QString message;
        QString value;
    };

    // Stores size, position and maximised state in the group of this
    // program's user settings.
    static void saveWindowPosition(const QWidget* widget, const QString& group);
    // Restores what saveWindowPosition() stored; false when no size was stored
    // (nothing restored). The window always lands inside the available area
    // of the screen it is restored on: a position off the usable screen
    // becomes the area's top-left corner, a size larger than the area
    // shrinks to it (never below the window's minimum size), and a window
    // reaching over the area's right or bottom edge moves in.
    static bool loadWindowPosition(QWidget* widget, const QString& group, bool show);

    // The available area (without panels and docks) of the screen that
    // holds the point, else of the primary screen; empty without a screen.
    static QRect availableGeometryAt(const QPoint& point);
    // The place of a window that wants the geometry and must lie inside the
    // area: its size is bounded by the area but kept at least the minimum,
    // and it moves left and up until its right and bottom edges are inside,
    // but never past the area's left and top edges, so a window larger than
    // the area keeps its top-left corner (and title bar) on the screen. An
    // empty area changes nothing.
    static QRect fitIntoArea(const QRect& wanted, const QRect& area, const QSize& minimum = QSize());
    // Moves a top-level widget, shrinking it when it is too large, so that
    // it lies with its frame inside the available area of the screen that
    // holds its position.
    static void fitOnScreen(QWidget* widget);

    // Takes every item out of the layout; with the flag the items are
    // deleted (nested layouts with them, widgets not).
    static void clearLayout(QLayout* layout, bool deleteItems);
    static void insertWidget(QWidget* container, QWidget* widget, const QMargins& margins);
    // A negative margin leaves the layout's margins alone.
    static void insertWidget(QWidget* container, QWidget* widget, int margin = -1);
    static void insertWidgetCentered(QWidget* container, QWidget* widget, const QMargins& margins = QMargins());

    // For the start of a widget's destructor: no signal of its children
    // reaches it any more. The children are deleted after the destructor's
    // body, and a child going away may still emit (a line edit that loses the
    // focus finishes its editing, a hidden graph says so); a slot run then
    // works on a half-destroyed widget.
    static void disconnectChildren(QWidget* widget);

    // An 8-pixel shadow along the right and bottom edges of the thumbnail
    // placed at cell's top-left + offset + 10.
    static void drawRectShadow(QPainter* painter, const QRect& cell, const QSize& thumbnailSize, int xOffset,
                               int yOffset);
    // The blank thumbnail, scaled to thumbnailSize and centred in cell.
    static void drawPlaceholderThumbnail(QPainter* painter, const QRect& cell, const QSize& thumbnailSize);

    // The text as the lines it takes in that width with the font, broken
    // between words (inside a word only when it alone is wider): shown whole
    // where eliding would cut it.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width);

private:
    VUiUtils() = delete;
};

// Registers the pictures of the core's widgets; safe to call often.
void mwInitCoreUiResources();
