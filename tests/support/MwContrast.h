#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

class QTextEdit;
class QWidget;

// Readability of text as it is drawn: the contrast ratio of two colours
// (relative luminance in sRGB, 1:1 to 21:1) and the measurement of text in
// a picture of the real widget.
namespace MwTest
{
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& first, const QColor& second);

// The picture of a part of a shown widget (its whole rectangle by default),
// as its window draws it: the backgrounds of its parents included.
QImage grabAsShown(QWidget* widget, const QRect& rect = QRect());

// The picture of the characters from..to (one line) of a shown text edit.
QImage grabTextRange(QTextEdit* edit, int from, int to);

// With MW_LOOK_DIR set, saves a picture of the widget's window there as
// name.png, for a look at what a test measured; otherwise does nothing.
void saveLook(QWidget* widget, const QString& name);

struct TextContrast
{
    QColor ink;
    QColor ground;
    double ratio = 0.0;
    QString describe() const;
};

// Text in a picture: the ground is the colour most pixels have; the ink is,
// among the colours at least minPixels pixels have, the one farthest from
// the ground in contrast (the full-strength core of the strokes). When a
// colour is given, the ink is the pixel colour nearest to it instead (for
// text of two colours, such as tags among plain words).
TextContrast measureText(const QImage& picture, int minPixels = 3, const QColor& nearColour = QColor());
} // namespace MwTest
