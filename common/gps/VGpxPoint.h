#pragma once

#include <QString>

// The parts of one GPX "trkpt" or "wpt" element that the reader looks at,
// gathered either from a stream or from a document element. A null text
// means that the attribute or child element is absent.
struct VGpxPoint
{
    enum Child_t
    {
        Time = 0,
        Ele,
        Speed,
        Course,
        Magvar,
        Fix,
        Sat,
        Pdop,
        Hdop,
        Vdop,
        Geoidheight,
        ChildCount
    };
    enum Extension_t
    {
        MediaTimeValue = 0,
        MediaTimeScale,
        Valid,
        ExtensionCount
    };

    QString lat;
    QString lon;
    QString children[ChildCount];
    bool hasExtensions = false;
    QString extensions[ExtensionCount];

    void clear()
    {
        lat = QString();
        lon = QString();
        for (QString& text : children)
            text = QString();
        hasExtensions = false;
        for (QString& text : extensions)
            text = QString();
    }

    // The index of a child or extension element name, or -1.
    static int childIndex(const QStringRef& name);
    static int extensionIndex(const QStringRef& name);
    static const char* childName(int index);
    static const char* extensionName(int index);
};
