#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;
class VWidget;

// Lets the user drag a floating widget (the source) over an area (the
// overlay's parent) and drop it into one of four corner zones; on the drop
// the source snaps to that corner of the area. The overlay is a frameless
// tool window laid over its parent in screen coordinates; between drags it is
// masked down to one pixel. With null pictures nothing is drawn and only the
// snapping shows.
class VDropZoneOverlay : public QWidget
{
    Q_OBJECT

public:
    enum CornerPositionType
    {
        CornerNone = -1,
        TopLeft = 0,
        TopRight = 1,
        BottomLeft = 2,
        BottomRight = 3
    };

    VDropZoneOverlay(QWidget* parent, VWidget* source, QImage& zonePicture, QImage& highlightPicture);
    ~VDropZoneOverlay() override;

    // Lays the overlay over its parent and, unless fixed, sizes the zones.
    void updatePosition();
    void moveSourceWidgetToCorner(CornerPositionType corner);
    // Snaps the source into the zone under its centre; false when none.
    bool moveSourceWidgetToZone();
    void setDropZoneCorners(QSize zoneSize, int margin);
    QRect cornerRect(CornerPositionType corner) const;
    bool isSourceWidgetOverZone(QRect zone) const;
    void specialResetWidgetMask();
    void specialHideWidget();
    void drawZones();
    void drawZone(QPainter* painter, QRect zone, bool highlighted);

    // State, for the owners and tests.
    int currentCorner() const { return mCurrentCorner; }
    QRect ownRect() const { return mOwnRect; }
    int zoneWidth() const { return mZoneWidth; }
    int zoneHeight() const { return mZoneHeight; }
    int margin() const { return mMargin; }
    bool isMoving() const { return mMoving; }

signals:
    void sourceWidgetChangedCorner(int positionType);

public slots:
    void parentWidgetResized();

protected slots:
    void dropSourceWidgetMoving();
    void dropSourceWidgetMovingDone();
    void dropSourceWidgetResized();

protected:
    // Watches the source's moves, so that a drag is undone to where it began
    // and not to where its first move took the source.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The source's centre in overlay coordinates.
    QPoint sourceCentre() const;
    QRect zoneRect(int corner) const;
    static bool zoneContains(const QRect& zone, const QPoint& point);
    // Overlay coordinates are those of the area (the parent) that the overlay
    // covers; mapping goes through the area's own global geometry.
    QPoint areaToGlobal(const QPoint& point) const;
    QPoint globalToArea(const QPoint& point) const;

    int mCurrentCorner = CornerNone;
    QRect mOwnRect;
    VWidget* mSource = nullptr;
    bool mMoving = false;
    QImage mZoneImage;
    QImage mHighlightImage;
    QRect mSavedGeometry;
    // The source's geometry before its latest move.
    QRect mGeometryBeforeMove;
    bool mZonesFixed = false;
    int mZoneWidth = -1;
    int mZoneHeight = -1;
    int mMargin = 0;
};
