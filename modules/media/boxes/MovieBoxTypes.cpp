/*
 * Provides helpers on four-character codes and the one shared test for whether a track holds timed
 * text.
 */
#include "MovieBoxTypes.h"

namespace MovieBoxes
{
QString fourccToString(quint32 code)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        // Bytes outside printable ASCII become '?', so even a damaged code gives four printable
        // characters for messages.
        s.append((c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?'));
    }
    return s;
}

namespace
{
// The code with its ASCII letters in lower case.
quint32 lowerCase(quint32 code)
{
    quint32 lowered = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        // Lowers each byte on its own, so 'TEXT' and 'text' compare equal.
        quint32 c = (code >> shift) & 0xFF;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        lowered |= c << shift;
    }
    return lowered;
}
} // namespace

bool isTextTrack(const TrackInfo& info)
{
    // A matching handler alone is not enough: the sample entry type must match as well.
    const quint32 handler = lowerCase(info.handlerType);
    const quint32 entry = lowerCase(info.sampleEntryType);
    return (handler == fourcc("text") || handler == fourcc("sbtl") || handler == fourcc("subt"))
           && (entry == fourcc("text") || entry == fourcc("tx3g"));
}
} // namespace MovieBoxes
