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
    // (nothing restored). A position off the usable screen becomes (0, 0).
    static bool loadWindowPosition(QWidget* widget, const QString& group, bool show);

    // Takes every item out of the layout; with the flag the items are
    // deleted (nested layouts with them, widgets not).
    static void clearLayout(QLayout* layout, bool deleteItems);
    static void insertWidget(QWidget* container, QWidget* widget, const QMargins& margins);
    // A negative margin leaves the layout's margins alone.
    static void insertWidget(QWidget* container, QWidget* widget, int margin = -1);
    static void insertWidgetCentered(QWidget* container, QWidget* widget, const QMargins& margins = QMargins());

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
