// libFuzzer target: NMEA text into a track, then written out again.
#include "fuzz_gps_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GpsFuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    VGpsData single;
    single.parseNmea(text);
    single.toString(QStringLiteral("nmea"), true, true, false);
    VGpsTrack track;
    track.parseNmea(text);
    GpsFuzz::exercise(track);
    return 0;
}
