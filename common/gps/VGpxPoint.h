#pragma once

#include <QByteArray>
#include <QString>

// The parts of one GPX "trkpt" or "wpt" element that the reader looks at,
// gathered either from a stream or from a document element. The texts are
// UTF-8 in one buffer that is reused from point to point; a slot that was not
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

    QByteArray buffer;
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
    // The text of a slot with the white space around it removed, as XML
    // Schema reads numbers, dates and tokens; a view into the buffer.
    QByteArray text(int slot) const;
    // Starts a slot; its text is then added piece by piece.
    void begin(int slot)
    {
        start[slot] = buffer.size();
        length[slot] = 0;
    }
    void add(int slot, const char* piece, int size)
    {
        buffer.append(piece, size);
        length[slot] += size;
    }
    void set(int slot, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        begin(slot);
        add(slot, utf8.constData(), utf8.size());
    }

    // The slot of a child or extension element name, or -1.
    static int childSlot(const char* name);
    static int extensionSlot(const char* name);
    static const char* childName(int index);
    static const char* extensionName(int index);
};
