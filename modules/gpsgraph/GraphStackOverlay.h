#pragma once

#include <QWidget>

class GraphStackLabels;

// A transparent layer over the stack's graphs: draws the current-position
// line across them and, while the mouse is over them, a second line with the
// three values at the mouse position. Mouse events pass through to the graphs.
class GraphStackOverlay : public QWidget
{
public:
    // The labels are asked of `labels`, which must outlive the overlay.
    GraphStackOverlay(QWidget* parent, GraphStackLabels* labels);

    void setPositionLineX(int x);
    int positionLineX() const { return mPositionLineX; }
    void setLineMargin(int margin) { mLineMargin = margin; }
    int lineMargin() const { return mLineMargin; }
    void setShowMouseOver(bool show) { mShowMouseOver = show; }
    bool showMouseOver() const { return mShowMouseOver; }
    void updateMouseOverLine() { update(); }

    void drawCurrentPositionLine(QPainter& painter);
    void drawCurrentMouseOverLine(QPainter& painter);
    // The mouse-over line and texts for a position in overlay coordinates.
    void drawMouseOverAt(QPainter& painter, const QPoint& pos);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Hidden until the first report of a current point.
    int mPositionLineX = 0;
    bool mPositionLineReported = false;
    int mLineMargin = 4;
    bool mShowMouseOver = true;
    GraphStackLabels* mLabels;
};
