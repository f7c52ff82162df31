#pragma once

#include <QAbstractItemDelegate>
#include <QFont>

class VMovie;
class VObjectCellCache;

// Registers the pictures of the library grids and of their views' bar
// buttons (the style sheet names the latter); safe to call often.
void mwInitLibraryGridResources();

// Paints a movie cell of the library grids: the thumbnail centred in a
// 207 x 117 box, a selection frame or a drop shadow, the flag overlay and a
// one-line caption (name and, when asked, the length).
class MoviesViewDelegate : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    explicit MoviesViewDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    VObjectCellCache* cache() const { return mCache; }
    // The caption of a movie for a picture width: the name shortened so that
    // it fits with the length suffix (when the preferences ask for it).
    QString captionText(VMovie* movie, int width) const;
    static QFont captionFont();

protected:
    void drawCaption(QPainter* painter, const QRect& cell, VMovie* movie, const QImage& picture, int xo,
                     int yo) const;
    void drawFlagImage(QPainter* painter, const QRect& cell, int xo, int yo, int h) const;

private:
    VObjectCellCache* mCache;
};
