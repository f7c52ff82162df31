#pragma once

#include <QString>
#include <QStringRef>

// The parts of one GPX "trkpt" or "wpt" element that the reader looks at,
// gathered either from a stream or from a document element. The texts live
// in one buffer that is reused from point to point; a slot that was not
// filled stands for an absent attribute or child element.
struct VGpxPoint
{
    enum Slot_t
    {
        Lat = 0,
        Lon,
        Time, // the child elements, in the order of childName()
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
        MediaTimeValue, // the extension elements, in the order of extensionName()
        MediaTimeScale,
        Valid,
        SlotCount
    };
    static constexpr int kChildCount = Geoidheight - Time + 1;
    static constexpr int kExtensionCount = Valid - MediaTimeValue + 1;

    QString buffer;
    int start[SlotCount];
    int length[SlotCount];
    bool hasExtensions = false;

    VGpxPoint() { clear(); }

    void clear()
    {
        buffer.resize(0);
        for (int i = 0; i < SlotCount; ++i) {
            start[i] = -1;
            length[i] = 0;
        }
        hasExtensions = false;
    }

    bool has(int slot) const { return start[slot] >= 0; }
    QStringRef text(int slot) const { return has(slot) ? QStringRef(&buffer, start[slot], length[slot]) : QStringRef(); }
    // Starts a slot; its text is then added piece by piece.
    void begin(int slot)
    {
        start[slot] = buffer.size();
        length[slot] = 0;
    }
    void add(int slot, const QStringRef& piece)
    {
        buffer += piece;
        length[slot] += piece.size();
    }
    void set(int slot, const QString& value)
    {
        begin(slot);
        buffer += value;
        length[slot] = value.size();
    }

    // The slot of a child or extension element name, or -1.
    static int childSlot(const QStringRef& name);
    static int extensionSlot(const QStringRef& name);
    static const char* childName(int index);
    static const char* extensionName(int index);
};
