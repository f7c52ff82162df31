#pragma once

#include <QByteArray>
#include <QString>

class VGpsData;

// The text of one sample of a GPS text track: the point's NMEA 0183 sentences
// from $GPRMC to the media-time sentence $GPEMT, and the way back.
//
// TODO(gps writers): format() stands in for VGpsData::toString("nmea", false,
// true, false) until the GPS writers land; then it becomes that one call.
namespace GpsSampleText
{
QString format(const VGpsData& point);
// Reads the sentences into the point; false when one could not be parsed.
bool parse(const QByteArray& text, VGpsData* point);
} // namespace GpsSampleText
