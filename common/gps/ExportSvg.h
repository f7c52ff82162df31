#pragma once

#include "VGpsTrack.h"

#include <QString>

// Stand-in for the inset-picture renderer of the GPS views and exports. It
// keeps that renderer's interface and its file contract (the folder rules and
// one "<prefix>NNNNNN.svg" plus "<prefix>NNNNNN.<format>" pair per fix) and
// draws a plain picture: the track path in its area and the chosen values as
// text. The real renderer replaces this class in place, in this library, so
// the GPS writers need no link to the views.
class ExportSvg
{
public:
    ExportSvg(const VGpsTrack& track, bool metricUnits, int pathWidth, int pathHeight, int pictureWidth,
              int pictureHeight);

    // Draws one picture per fix into the folder (made with its parents) and
    // returns the folder text; an empty text when the folder cannot be made.
    // Options 1 to 3 choose the speed, elevation and distance texts, option 4
    // the track path.
    QString renderTrackAsImages(QString folder, bool option1, bool option2, bool option3, bool option4, double scale,
                                const QString& imageFormat, const QString& namePrefix);

    // Pictures written by the last call (SVG and image files counted as one).
    int imagesWritten() const { return mImagesWritten; }

private:
    QString svgText(int index, const QVector<QPointF>& path, bool speed, bool elevation, bool distance,
                    bool drawPath) const;
    QStringList valueTexts(const VGpsData& fix, bool speed, bool elevation, bool distance) const;

    VGpsTrack mTrack; // a copy: the caller's track may change meanwhile
    bool mMetricUnits;
    int mPathWidth;
    int mPathHeight;
    int mPictureWidth;
    int mPictureHeight;
    int mImagesWritten = 0;
};
