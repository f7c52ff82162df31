/*
 * Memoises each object's picture and caption for cell painters in a hash keyed by the object's
 * pointer. entry() creates an entry on first use and subscribes to the object's updated and
 * destroyed signals. picture() and caption() compare a stored key (the box, or text, suffix, font
 * and width) and rebuild on a mismatch. The two slots drop an object's whole entry.
 */
#include "VObjectCellCache.h"

#include <VObject.h>
#include <CameraConstants.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>

VObjectCellCache::VObjectCellCache(QObject* parent) : QObject(parent) {}

VObjectCellCache::Entry& VObjectCellCache::entry(VObject* object)
{
    // A new object gets a default entry and its signals connected. Qt::UniqueConnection keeps an
    // entry that was dropped and then recreated from connecting the same slots twice.
    auto found = mEntries.find(object);
    if (found != mEntries.end())
        return found.value();
    connect(object, &VObject::updated, this, &VObjectCellCache::onObjectUpdated, Qt::UniqueConnection);
    connect(object, &QObject::destroyed, this, &VObjectCellCache::onObjectDestroyed, Qt::UniqueConnection);
    return mEntries[object];
}

QImage VObjectCellCache::picture(VObject* object, const QSize& box, const std::function<QImage()>& loader)
{
    Entry& cached = entry(object);
    // A cached picture is reused only for the same box; a new box calls the loader again and
    // rescales.
    if (cached.havePicture && cached.box == box)
        return cached.picture;
    QImage picture = loader();
    // No picture yet: the asset loader hands it in later, so the next paint
    // asks again rather than keeping the placeholder.
    if (picture.isNull())
        return picture;
    // Example: a 400x300 picture in a 200x200 box becomes 200x150, while a 150x100 one stays as it
    // is.
    if (picture.width() > box.width() || picture.height() > box.height())
        picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    cached.havePicture = true;
    cached.box = box;
    cached.picture = picture;
    return picture;
}

QString VObjectCellCache::caption(VObject* object, const QString& text, const QString& suffix, const QFont& font,
                                  int width)
{
    Entry& cached = entry(object);
    // Every input that changes the result is in the key, separated by newlines, so any change
    // recomputes the caption.
    const QString key = QStringLiteral("%1\n%2\n%3\n%4").arg(text, suffix, font.key()).arg(width);
    if (cached.captionKey == key)
        return cached.caption;
    const QFontMetrics metrics(font);
    // Example: width 120 and a suffix 20 pixels wide leave 100 pixels for the text.
    const int room = suffix.isEmpty() ? width : width - metrics.horizontalAdvance(suffix);
    const QString ellipsis = QCoreApplication::translate("QObject", "...", "ellipse for truncated string");
    cached.caption = VStringUtils::ellipseString(metrics, text, room, ellipsis) + suffix;
    cached.captionKey = key;
    return cached.caption;
}

// Other update types keep the entry; a removal drops the caption along with the picture.
void VObjectCellCache::onObjectUpdated(VObject* object, ObjectListUpdateType_t type)
{
    // A picture read by the asset loader arrives as a metadata load; a saved
    // object may have a new picture as well.
    if (type == kObjectListUpdate_Saved || type == kObjectListUpdate_MetadataLoaded
        || type == kObjectListUpdate_MetadataSaved)
        mEntries.remove(object);
}

void VObjectCellCache::onObjectDestroyed(QObject* object)
{
    // Keyed by QObject pointer, so the destroyed signal, which carries only a QObject, still finds
    // the entry.
    mEntries.remove(object);
}

void VObjectCellCache::drawPicture(QPainter* painter, const QRect& cell, const QImage& picture, int xo, int yo,
                                   bool selected)
{
    const int w = picture.width();
    const int h = picture.height();
    painter->drawImage(QPoint(cell.left() + xo + 10, cell.top() + yo + 10), picture);
    if (selected) {
        // Saved and restored so the caller's pen and brush are left as they were.
        painter->save();
        painter->setPen(QPen(SELECTION_COLOR, 4, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // The frame rectangle lies 2 pixels outside the picture on every side, and the 4-pixel pen
        // straddles that line.
        painter->drawRoundedRect(QRect(cell.left() + xo + 8, cell.top() + yo + 8, w + 4, h + 4), 4, 4,
                                 Qt::AbsoluteSize);
        painter->restore();
    } else {
        VUiUtils::drawRectShadow(painter, cell, QSize(w, h), xo, yo);
    }
}
