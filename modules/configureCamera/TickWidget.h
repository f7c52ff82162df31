#pragma once

#include <QStringList>
#include <QWidget>

// A tick scale under a slider: the end labels at the top corners, the middle
// labels vertically centred just left of their positions, and short tick
// marks between neighbouring labels.
class TickWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TickWidget(QWidget* parent);

    void setTickCountBetweenLabels(int count);
    int tickCountBetweenLabels() const { return mTickCountBetweenLabels; }

    // Filled by the owner, left to right, before the scale is first shown.
    QStringList mLabels;

    static const QColor kDarkColour;
    static const QColor kLightColour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int mTickCountBetweenLabels = 0;
};
