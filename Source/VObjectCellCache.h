#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <VLibraryTypes.h>

#include <functional>

class QPainter;
class VObject;

// What the cell painters would otherwise work out on every paint: each
// object's picture scaled to its box and its shortened caption. An entry
// lives until its object announces that it was saved or that metadata (its
// picture) was loaded or saved, or until it is destroyed. A missing picture
// is not kept.
class VObjectCellCache : public QObject
{
    Q_OBJECT

public:
    explicit VObjectCellCache(QObject* parent = nullptr);

    // The object's picture, as the loader gives it, scaled down to fit the
    // box (smaller pictures keep their size); null without a picture.
    QImage picture(VObject* object, const QSize& box, const std::function<QImage()>& loader);
    // The text shortened with the font to width minus the suffix's width,
    // followed by the suffix (which is never shortened).
    QString caption(VObject* object, const QString& text, const QString& suffix, const QFont& font, int width);

    // Draws a cell's picture with its top-left corner at cell + (xo + 10,
    // yo + 10), then the 4-pixel selection frame around it when selected,
    // else its drop shadow.
    static void drawPicture(QPainter* painter, const QRect& cell, const QImage& picture, int xo, int yo,
                            bool selected);

    int size() const { return mEntries.size(); }
    void clear() { mEntries.clear(); }

private slots:
    void onObjectUpdated(VObject* object, ObjectListUpdateType_t type);
    void onObjectDestroyed(QObject* object);

private:
    struct Entry
    {
        bool havePicture = false;
        QImage picture;
        QSize box;
        QString captionKey;
        QString caption;
    };

    Entry& entry(VObject* object);

    QHash<const QObject*, Entry> mEntries;
};
