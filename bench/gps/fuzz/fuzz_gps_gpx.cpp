// libFuzzer target: a GPX document into a track, then written out again.
#include "fuzz_gps_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GpsFuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char*>(data), int(size));
    VGpsTrack track;
    track.parseGpx(document);
    GpsFuzz::exercise(track);
    VGpsTrack decoded;
    decoded.parseGpx(QString::fromUtf8(document));
    return 0;
}
