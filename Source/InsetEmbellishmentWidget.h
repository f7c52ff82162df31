#pragma once

#include <EmbellisherWidget.h>
#include <VMovie.h>

#include <QMimeData>
#include <QPixmap>
#include <QRect>
#include <QSize>

// The overlay of the inset-position picker: shows the GPS inset picture in
// the chosen corner of the still picture beneath, and lets the user drag it
// into another corner. A drag carries "image/x-inset-location" with the
// dragged inset's corner as one 32-bit integer; a drop takes the new corner
// from its position. Without an inset source (or with an empty one) or with
// the switch off it draws nothing and ignores the mouse.
class InsetEmbellishmentWidget : public EmbellisherWidget
{
    Q_OBJECT

public:
    static const char kMimeType[];
    static const int kMargin = 4;

    explicit InsetEmbellishmentWidget(QWidget* parent = nullptr);

    // The data of a drag of the inset from corner: kMimeType with the corner
    // as a big-endian 32-bit integer.
    static QMimeData* dragData(InsetLocationType corner);

    void setThumbnailPreviewSize(QSize& size) override;

    void setShowInset(bool show) { mShowInset = show; }
    bool showInset() const { return mShowInset; }
    // Points at the host's picture (not owned; it must outlive this overlay's
    // use of it), scales it and repaints.
    void setInsetSource(const QPixmap* source);
    InsetLocationType insetLocation() const { return mInsetLocation; }

    // Scales the inset source for the overlay's size.
    void sizeInsetPixmap();
    QPixmap insetPixmap() const { return mInsetPixmap; }
    QSize previewSize() const { return mPreviewSize; }
    // The rectangle of a corner (1 to 4), computed again when needed.
    QRect cornerRect(InsetLocationType corner);
    // The corner (1 to 4) whose rectangle holds point, 0 for none; the
    // current corner counts only when includeCurrent is set.
    InsetLocationType cornerAt(const QPoint& point, bool includeCurrent);
    // Whether the overlay draws and answers the mouse.
    bool isActive() const;
    // Whether the pointer is over the inset.
    bool isMouseHovering() const { return mMouseHovering; }

signals:
    void insetLocationChanged(InsetLocationType insetLocation);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateCornerRects();
    void updateCornersIfDirty();
    QRect targetRect(const QPoint& point, bool includeCurrent);
    // Where the inset picture goes inside the corner area.
    QRect insetRect() const;

    bool mShowInset = true;
    InsetLocationType mInsetLocation = 2;
    QRect mDropTarget;
    QSize mPreviewSize{-1, -1};
    const QPixmap* mInsetSource = nullptr;
    QPixmap mInsetPixmap;
    QPixmap mNormalMarker;
    QPixmap mHoverMarker;
    bool mCornersDirty = true;
    QRect mGrabbedCorner;
    QRect mCornerRects[4];
    bool mDragHovering = false;
    bool mMouseHovering = false;
};
