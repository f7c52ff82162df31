#pragma once

#include <QObject>
#include <QString>

class QDomDocument;
class QDomElement;

// The nine summary figures of a track; -9999 marks a figure as not set.
// Copied by assignment or clone(); copies are independent.
class VGpsStats : public QObject
{
    Q_OBJECT

public:
    enum Field_t
    {
        MaxSpeed = 0,
        AvgSpeed,
        MaxVertSpeed,
        MinVertSpeed,
        MaxElevation,
        MinElevation,
        AltitudeGain,
        DistanceTraveled,
        DirectDistance,
        FieldCount
    };
    static constexpr double kUnset = -9999.0;

    explicit VGpsStats(QObject* parent = nullptr);
    VGpsStats& operator=(const VGpsStats& other);
    VGpsStats* clone(QObject* parent = nullptr) const;

    void clear();
    bool isEmpty() const;

    double value(Field_t field) const { return mValues[field]; }
    void setValue(Field_t field, double value) { mValues[field] = value; }
    double maxSpeed() const { return mValues[MaxSpeed]; }
    double avgSpeed() const { return mValues[AvgSpeed]; }
    double maxVertSpeed() const { return mValues[MaxVertSpeed]; }
    double minVertSpeed() const { return mValues[MinVertSpeed]; }
    double maxElevation() const { return mValues[MaxElevation]; }
    double minElevation() const { return mValues[MinElevation]; }
    double altitudeGain() const { return mValues[AltitudeGain]; }
    double distanceTraveled() const { return mValues[DistanceTraveled]; }
    double directDistance() const { return mValues[DirectDistance]; }

    // The element name ("max-speed", ...) and unit ("m/s" or "m") of a figure.
    static QString fieldName(Field_t field);
    static QString fieldUnit(Field_t field);

    void setFieldValue(const QString& name, double value);

    // Appends a "gps-stats" element holding the figures that are set.
    void saveToXml(QDomDocument& document, QDomElement& parent) const;
    static void addDataXmlElement(QDomDocument& document, QDomElement& parent, const QString& name, double value,
                                  const QString& unit);
    // Reads the first "gps-stats" child of parent; always true.
    bool loadFromXml(const QDomElement& parent);

private:
    double mValues[FieldCount];
};
