/*
 * Measures how readable drawn text is. A picture of a widget is grabbed through its window, so the
 * backgrounds of its parents are included. measureText then counts the picture's colours, takes
 * the most common one as ground and picks an ink colour. Its contrast ratio comes from the
 * relative luminance of the two colours, with sRGB channels linearised first.
 */
#include "MwContrast.h"

#include <QDir>
#include <QHash>
#include <QTextCursor>
#include <QTextEdit>
#include <climits>
#include <QWidget>

#include <cmath>

namespace MwTest
{
namespace
{
double channel(double value)
{
    // Linearises one sRGB channel. For example, 0.5 becomes ((0.555/1.055)^2.4), about 0.214.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

int distance(QRgb a, QRgb b)
{
    // The sum of the channel differences, from 0 to 765.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}
} // namespace

double relativeLuminance(const QColor& colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 offset keeps black from dividing by zero. White on black gives 1.05/0.05 = 21, and
    // equal colours give 1.
    return (qMax(a, b) + 0.05) / (qMin(a, b) + 0.05);
}

QImage grabAsShown(QWidget* widget, const QRect& rect)
{
    if (!widget)
        return QImage();
    QWidget* window = widget->window();
    const QRect part = rect.isValid() ? rect : widget->rect();
    // window->grab takes window coordinates, so the part is mapped there. RGB32 lets pixels
    // compare without their alpha.
    const QRect inWindow(widget->mapTo(window, part.topLeft()), part.size());
    return window->grab(inWindow).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grabTextRange(QTextEdit* edit, int from, int to)
{
    if (!edit)
        return QImage();
    QTextCursor cursor(edit->document());
    cursor.setPosition(from);
    const QRect start = edit->cursorRect(cursor);
    cursor.setPosition(to);
    const QRect end = edit->cursorRect(cursor);
    // Between the two cursor lines, whose own pixels stay out.
    const QRect range(QPoint(start.right() + 1, start.top()), QPoint(end.left() - 1, start.bottom()));
    return grabAsShown(edit->viewport(), range.intersected(edit->viewport()->rect()));
}

void saveLook(QWidget* widget, const QString& name)
{
    const QString folder = QString::fromLocal8Bit(qgetenv("MW_LOOK_DIR"));
    if (folder.isEmpty() || !widget)
        return;
    QDir().mkpath(folder);
    widget->window()->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

QString TextContrast::describe() const
{
    return QStringLiteral("ink %1 on %2: %3:1").arg(ink.name(), ground.name()).arg(ratio, 0, 'f', 2);
}

TextContrast measureText(const QImage& picture, int minPixels, const QColor& nearColour)
{
    TextContrast result;
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    if (counts.isEmpty())
        return result;
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie, the first count met in hash order wins.
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    result.ground = QColor(ground);
    QRgb ink = ground;
    // An ink needs contrast above 1:1. If no colour qualifies, ink stays the ground and the ratio
    // is 1.
    double best = 1.0;
    int nearest = INT_MAX;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() == ground || it.value() < minPixels)
            continue;
        // With a target colour, the nearest qualifying colour wins whatever its contrast.
        if (nearColour.isValid()) {
            const int away = distance(it.key(), nearColour.rgb());
            if (away < nearest) {
                nearest = away;
                ink = it.key();
            }
            continue;
        }
        const double ratio = contrastRatio(QColor(it.key()), result.ground);
        if (ratio > best) {
            best = ratio;
            ink = it.key();
        }
    }
    result.ink = QColor(ink);
    result.ratio = contrastRatio(result.ink, result.ground);
    return result;
}
} // namespace MwTest
