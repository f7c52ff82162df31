/*
 * Holds nine track figures in an array indexed by Field_t, each starting as kUnset, and maps them
 * to and from XML. kNames and kUnits give each figure's element name and unit in enum order.
 * saveToXml writes only the figures that are set, and loadFromXml reads them back by element name,
 * so element order does not matter.
 */
#include "VGpsStats.h"

#include <VStringUtils.h>

#include <QDomDocument>
#include <QDomElement>

namespace
{
// Both tables must stay in Field_t order with FieldCount entries; every name and unit lookup
// indexes them by enum value.
const char* const kNames[VGpsStats::FieldCount] = {
    "max-speed",     "avg-speed",     "max-vert-speed",    "min-vert-speed", "max-elevation",
    "min-elevation", "altitude-gain", "distance-traveled", "direct-distance",
};
const char* const kUnits[VGpsStats::FieldCount] = {"m/s", "m/s", "m/s", "m/s", "m", "m", "m", "m", "m"};
} // namespace

VGpsStats::VGpsStats(QObject* parent) : QObject(parent)
{
    clear();
}

// Copies only the values; the QObject parent and identity stay those of this object.
VGpsStats& VGpsStats::operator=(const VGpsStats& other)
{
    for (int i = 0; i < FieldCount; ++i)
        mValues[i] = other.mValues[i];
    return *this;
}

VGpsStats* VGpsStats::clone(QObject* parent) const
{
    VGpsStats* copy = new VGpsStats(parent);
    *copy = *this;
    return copy;
}

void VGpsStats::clear()
{
    for (double& value : mValues)
        value = kUnset;
}

bool VGpsStats::isEmpty() const
{
    for (double value : mValues) {
        if (value != kUnset)
            return false;
    }
    return true;
}

QString VGpsStats::fieldName(Field_t field)
{
    // An out-of-range field gives a null string instead of reading past the table.
    return field >= 0 && field < FieldCount ? QString::fromLatin1(kNames[field]) : QString();
}

QString VGpsStats::fieldUnit(Field_t field)
{
    return field >= 0 && field < FieldCount ? QString::fromLatin1(kUnits[field]) : QString();
}

void VGpsStats::setFieldValue(const QString& name, double value)
{
    for (int i = 0; i < FieldCount; ++i) {
        // An unknown name is ignored, so foreign elements inside gps-stats change nothing.
        if (name == QLatin1String(kNames[i])) {
            mValues[i] = value;
            return;
        }
    }
}

void VGpsStats::saveToXml(QDomDocument& document, QDomElement& parent) const
{
    QDomElement stats = document.createElement(QStringLiteral("gps-stats"));
    for (int i = 0; i < FieldCount; ++i)
        addDataXmlElement(document, stats, QString::fromLatin1(kNames[i]), mValues[i], QString::fromLatin1(kUnits[i]));
    parent.appendChild(stats);
}

void VGpsStats::addDataXmlElement(QDomDocument& document, QDomElement& parent, const QString& name, double value,
                                  const QString& unit)
{
    // kUnset is compared exactly: a figure holding -9999 is never written, which keeps unset
    // figures absent from the XML.
    if (value == kUnset)
        return;
    QDomElement element = document.createElement(name);
    element.setAttribute(QStringLiteral("unit"), unit);
    // Six significant digits: 1234.5678 is written as "1234.57".
    element.appendChild(document.createTextNode(QString::number(value, 'g', 6)));
    parent.appendChild(element);
}

bool VGpsStats::loadFromXml(const QDomElement& parent)
{
    const QDomElement stats = parent.firstChildElement(QStringLiteral("gps-stats"));
    // A missing gps-stats element leaves the current values as they are.
    if (stats.isNull())
        return true;
    for (QDomElement child = stats.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        bool ok = false;
        // kUnset is passed as the fallback value for text that does not parse as a number.
        const double value = VStringUtils::stringToDouble(child.text(), kUnset, &ok);
        setFieldValue(child.tagName(), value);
    }
    return true;
}
