#include "MovieBoxTypes.h"

namespace MovieBoxes
{
QString fourccToString(quint32 code)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        s.append((c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('?'));
    }
    return s;
}
} // namespace MovieBoxes
