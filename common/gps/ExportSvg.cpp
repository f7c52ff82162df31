#include "ExportSvg.h"
#include "VUtm.h"

#include <QsLog.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QStandardPaths>

ExportSvg::ExportSvg(const VGpsTrack& track, bool metricUnits, int pathWidth, int pathHeight, int pictureWidth,
                     int pictureHeight)
    : mMetricUnits(metricUnits)
    , mPathWidth(pathWidth)
    , mPathHeight(pathHeight)
    , mPictureWidth(pictureWidth)
    , mPictureHeight(pictureHeight)
{
    mTrack = track;
}

QStringList ExportSvg::valueTexts(const VGpsData& fix, bool speed, bool elevation, bool distance) const
{
    QStringList texts;
    if (speed && VGeoUtils::validateGpsValue(GpsFieldSpeed, fix.speed(), true)) {
        const Unit_t unit = mMetricUnits ? UnitKilometersPerHour : UnitMilesPerHour;
        texts << QStringLiteral("%1 %2")
                     .arg(VGeoUtils::convert(fix.speed(), UnitMetersPerSecond, unit), 0, 'f', 0)
                     .arg(mMetricUnits ? QStringLiteral("km/h") : QStringLiteral("mph"));
    }
    if (elevation && VGeoUtils::validateGpsValue(GpsFieldAltitude, fix.altitude(), true)) {
        const double value = mMetricUnits ? fix.altitude() : VGeoUtils::convert(fix.altitude(), UnitMeters, UnitFeet);
        texts << QStringLiteral("%1 %2").arg(value, 0, 'f', 0).arg(mMetricUnits ? QStringLiteral("m") : QStringLiteral("ft"));
    }
    if (distance && VGeoUtils::validateGpsValue(GpsFieldDistanceTravelled, fix.distanceTravelled(), true)) {
        const Unit_t unit = mMetricUnits ? UnitKilometers : UnitMiles;
        texts << QStringLiteral("%1 %2")
                     .arg(VGeoUtils::convert(fix.distanceTravelled(), UnitMeters, unit), 0, 'f', 2)
                     .arg(mMetricUnits ? QStringLiteral("km") : QStringLiteral("mi"));
    }
    return texts;
}

QString ExportSvg::svgText(int index, const QVector<QPointF>& path, bool speed, bool elevation, bool distance,
                           bool drawPath) const
{
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">\n"
                                 "  <rect width=\"%1\" height=\"%2\" fill=\"#202020\" fill-opacity=\"0.6\"/>\n")
                      .arg(mPictureWidth)
                      .arg(mPictureHeight);
    if (drawPath && !path.isEmpty()) {
        QString points;
        for (const QPointF& p : path)
            points += QStringLiteral("%1,%2 ").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
        svg += QStringLiteral("  <polyline points=\"%1\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\"/>\n")
                   .arg(points.trimmed());
        if (index < path.size())
            svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"5\" fill=\"#ff3030\"/>\n")
                       .arg(path.at(index).x(), 0, 'f', 1)
                       .arg(path.at(index).y(), 0, 'f', 1);
    }
    int y = 24;
    for (const QString& text : valueTexts(mTrack.at(index), speed, elevation, distance)) {
        svg += QStringLiteral("  <text x=\"10\" y=\"%1\" fill=\"#ffffff\" font-size=\"18\">%2</text>\n")
                   .arg(y)
                   .arg(text.toHtmlEscaped());
        y += 22;
    }
    return svg + QStringLiteral("</svg>\n");
}

QString ExportSvg::renderTrackAsImages(QString folder, bool option1, bool option2, bool option3, bool option4,
                                       double scale, const QString& imageFormat, const QString& namePrefix)
{
    mImagesWritten = 0;
    if (folder.isEmpty()) {
        // A private per-user folder rather than a fixed name in the shared temporary folder.
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Travlen/");
    }
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    if (!QDir().mkpath(folder)) {
        QLOG_ERROR() << "ExportSvg: cannot create the folder" << folder;
        return QString();
    }

    // The path in UTM metres, fitted into the path area and centred in the picture.
    QVector<QPointF> path;
    path.reserve(mTrack.count());
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    QVector<QPointF> metres(mTrack.count(), QPointF(qQNaN(), qQNaN()));
    for (int i = 0; i < mTrack.count(); ++i) {
        const VGpsData& fix = mTrack.at(i);
        if (!fix.valid(ForExport))
            continue;
        double northing = 0, easting = 0;
        if (LLtoUTM(kEllipsoidWgs84, fix.latitude(), fix.longitude(), northing, easting).isEmpty())
            continue;
        metres[i] = QPointF(easting, northing);
        minX = qMin(minX, easting);
        maxX = qMax(maxX, easting);
        minY = qMin(minY, northing);
        maxY = qMax(maxY, northing);
    }
    const double spanX = qMax(maxX - minX, 1.0), spanY = qMax(maxY - minY, 1.0);
    const double fit = qMin(mPathWidth / spanX, mPathHeight / spanY);
    const double left = (mPictureWidth - spanX * fit) / 2, top = (mPictureHeight - spanY * fit) / 2;
    QPointF last(mPictureWidth / 2.0, mPictureHeight / 2.0);
    for (const QPointF& m : qAsConst(metres)) {
        if (!qIsNaN(m.x()))
            last = QPointF(left + (m.x() - minX) * fit, top + (maxY - m.y()) * fit);
        path.append(last);
    }

    const QString extension = imageFormat.isEmpty() ? QStringLiteral("png") : imageFormat;
    const double factor = scale > 0 ? scale : 1.0;
    const QSize size(qMax(1, int(mPictureWidth * factor)), qMax(1, int(mPictureHeight * factor)));
    for (int i = 0; i < mTrack.count(); ++i) {
        const QString base = folder + namePrefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));

        QSaveFile svgFile(base + QStringLiteral(".svg"));
        if (!svgFile.open(QIODevice::WriteOnly)) {
            QLOG_ERROR() << "ExportSvg: cannot write" << svgFile.fileName();
            break;
        }
        svgFile.write(svgText(i, path, option1, option2, option3, option4).toUtf8());
        if (!svgFile.commit())
            break;

        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(32, 32, 32, 153));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(factor, factor);
        if (option4 && path.size() > 1) {
            painter.setPen(QPen(Qt::white, 2));
            painter.drawPolyline(path.constData(), path.size());
            painter.setBrush(QColor(255, 48, 48));
            painter.drawEllipse(path.at(i), 5, 5);
        }
        painter.setPen(Qt::white);
        int y = 24;
        for (const QString& text : valueTexts(mTrack.at(i), option1, option2, option3)) {
            painter.drawText(10, y, text);
            y += 22;
        }
        painter.end();
        QSaveFile imageFile(base + QLatin1Char('.') + extension);
        if (!imageFile.open(QIODevice::WriteOnly) || !image.save(&imageFile, extension.toLatin1().constData())
            || !imageFile.commit()) {
            QLOG_ERROR() << "ExportSvg: cannot write" << imageFile.fileName();
            break;
        }
        ++mImagesWritten;
    }
    return folder;
}
