/*
 * Paints each movie cell of a grid view and sizes it, with a VObjectCellCache supplying scaled
 * pictures and fitted captions. paint gets the VMovie behind the index and its picture from the
 * cache, centres the picture in the box, then adds the flag overlay and, when showMovieCaptions is
 * on, the caption. sizeHint reads the same preference, so cell height and caption change together.
 */
#include "MoviesViewDelegate.h"

#include "VObjectCellCache.h"

#include <CameraConstants.h>
#include <VAppSettings.h>
#include <VMovie.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QAbstractItemView>
#include <QPainter>

namespace
{
const QSize kMovieBox(207, 117);

bool showCaptions()
{
    // Read anew on each sizeHint and paint call, and taken as shown when unset.
    return VAppSettings::userPreferenceValue(QStringLiteral("showMovieCaptions"), true).toBool();
}
} // namespace

void mwInitLibraryGridResources()
{
    Q_INIT_RESOURCE(library_grid_resources);
    // The push buttons of the views' bars use the core's small button faces.
    mwInitCoreUiResources();
}

MoviesViewDelegate::MoviesViewDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), mCache(new VObjectCellCache(this))
{
    mwInitLibraryGridResources();
    // The caption follows the duration preference as soon as it is saved.
    connect(VAppSettings::preferenceChangeNotifier(), &VPreferenceChangeNotifier::settingChanged, this,
            [this](const QString& key) {
                // Other keys are ignored, and the repaint needs the delegate's parent to be a
                // QAbstractItemView; otherwise nothing happens.
                if (key != QLatin1String("showMovieDuration"))
                    return;
                if (auto* view = qobject_cast<QAbstractItemView*>(this->parent()))
                    view->viewport()->update();
            });
}

QSize MoviesViewDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The caption adds 35 pixels: 227 x 167 with it, 227 x 132 without.
    return QSize(227, showCaptions() ? 167 : 132);
}

void MoviesViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* movie = qobject_cast<VMovie*>(index.data().value<VObject*>());
    if (!movie)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    const QRect cell = option.rect;

    const QImage picture = mCache->picture(movie, kMovieBox, [movie]() { return movie->frame(); });
    // With no picture yet, the placeholder is drawn and the flag and caption are skipped.
    if (picture.isNull()) {
        VUiUtils::drawPlaceholderThumbnail(painter, cell, kMovieBox);
        painter->restore();
        return;
    }
    const int w = picture.width();
    const int h = picture.height();
    // A 160 x 90 picture gets xo = 103 - 80 = 23 and yo = 58 - 45 = 13; a full 207 x 117 one gets
    // 0 and 0.
    const int xo = 103 - w / 2;
    const int yo = 58 - h / 2;
    VObjectCellCache::drawPicture(painter, cell, picture, xo, yo, option.state & QStyle::State_Selected);
    if (movie->flagged())
        drawFlagImage(painter, cell, xo, yo, h);

    if (showCaptions())
        drawCaption(painter, cell, movie, picture, xo, yo);
    painter->restore();
}

QFont MoviesViewDelegate::captionFont()
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QString MoviesViewDelegate::captionText(VMovie* movie, int width) const
{
    QString suffix;
    // The suffix needs both a known length and the showMovieDuration preference, which is off when
    // unset.
    if (movie->length() > 0 && VAppSettings::userPreferenceValue(QStringLiteral("showMovieDuration"), false).toBool())
        suffix = QStringLiteral(" (%1)").arg(VStringUtils::timeString(movie->lengthInMilliSeconds()));
    return mCache->caption(movie, movie->name().simplified(), suffix, captionFont(), width);
}

void MoviesViewDelegate::drawCaption(QPainter* painter, const QRect& cell, VMovie* movie, const QImage& picture,
                                     int xo, int yo) const
{
    // 24 pixels below the picture, 25 high, as wide as the picture and 10 pixels to the right; the
    // text is fitted to that width.
    const QRect rect(cell.left() + xo + 10, cell.top() + yo + picture.height() + 24, picture.width(), 25);
    painter->setFont(captionFont());
    painter->setPen(THUMBNAIL_FONT_COLOR);
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                      captionText(movie, rect.width()));
}

void MoviesViewDelegate::drawFlagImage(QPainter* painter, const QRect& cell, int xo, int yo, int h) const
{
    // Loaded once, on first use; its top sits 5 pixels above the picture's bottom edge.
    static const QImage overlay(QStringLiteral(":Images/flagOverlay.png"));
    painter->drawImage(QPoint(cell.left() + xo, cell.top() + yo + h - 5), overlay);
}
