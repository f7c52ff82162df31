/*
 * Maps a volume's identity text to a camera model code. The text is split at "&" and the vendor
 * and product tokens are taken from it. That pair is looked up, ignoring case, in a fixed table of
 * known vendor and product pairs.
 */
#include "CameraTypes.h"

#include <QByteArray>
#include <QList>

namespace
{
// One table row: the vendor and product tokens and the model that they identify.
struct KnownPair_t
{
    const char* vendor;
    const char* product;
    CameraType type;
};

// Rows are searched in order and the first match wins. A model appears in several rows because
// different identity forms name the same camera.
const KnownPair_t kKnownPairs[] = {
    {"VID_0525", "PID_A4A5", kCameraTypeDevelopmentBoard},
    {"VEN_LINUX", "STOR_GADGET", kCameraTypeDevelopmentBoard},
    {"6E9D76B", "0", kCameraTypeDevelopmentBoard},
    {"VEN_", "PROD_RIDUROVIV", kCameraType720},
    {"VID_115B", "PID_A251", kCameraType720},
    {"VEN_", "PROD_RIDUROVIV_1080", kCameraType1080},
    {"VID_115B", "PID_A271", kCameraType1080},
    {"VID_115B", "PID_A531", kCameraTypeGPS},
    {"VEN_SD", "PROD_RIDUROVIV_GPS", kCameraTypeGPS},
    {"VEN_SD", "PROD_RIDUROVIV_VIZO", kCameraTypeVizo},
    {"VEN_SD", "PROD_TRAVLEN+", kCameraTypeVizo},
    {"VID_115B", "PID_A532", kCameraTypeVizo},
    {"VEN_TRAVLEN", "PROD_TRAVLEN_VYRA", kCameraTypeVyra},
    {"VEN_TRAVLEN", "PROD_TRAVLEN_1600", kCameraTypeVyra},
    {"VEN_", "PROD_TRAVLEN_1600", kCameraTypeVyra},
    // Storage identities with doubled field prefixes, cut to 8 and 16 characters.
    {"VEN_VEN_TRAV", "PROD_PROD_TRAVLEN_160", kCameraTypeVyra},
    {"VID_0D64", "PID_5566", kCameraTypeVyra},
    {"VID_4255", "PID_1000", kCameraTypeRidi1700},
    {"VID_0D64", "PID_1700", kCameraTypeRidi1700},
    {"VID_0D64", "PID_1800", kCameraTypeVyra2},
    {"VID_0D64", "PID_1900", kCameraTypeVyra3},
    {"VEN_", "PROD_TRAVLEN_1800", kCameraTypeVyra2},
    {"VEN_", "PROD_TRAVLEN_1900", kCameraTypeVyra3},
    {"VID_4255", "PID_1700", kCameraTypeRidi1700},
    {"VEN_", "PROD_TRAVLEN_1700", kCameraTypeRidi1700},
};

// Identity texts are at most 99 bytes long; anything longer is cut there.
const int kMaxIdentityLength = 99;
} // namespace

CameraType CameraTypes::getCameraType(const char* identity)
{
    if (!identity)
        return kCameraTypeNotACamera;
    // qstrnlen stops at the limit, so no more than 99 bytes are ever read from the pointer.
    const QByteArray text = QByteArray(identity, int(qstrnlen(identity, kMaxIdentityLength)));
    // Separators are counted before empty tokens are dropped. For example, "A&&B" counts 2
    // separators and keeps the tokens A and B, so first becomes 1, fewer than 3 tokens remain, and
    // the result is not a camera.
    const int separators = text.count('&');
    QList<QByteArray> tokens;
    for (const QByteArray& token : text.split('&'))
        if (!token.isEmpty())
            tokens.append(token);

    // "USBSTOR\DISK&VEN_&PROD_TRAVLEN_1800&REV_1.00" has 3 separators, so the leading token is
    // skipped; vendor "VEN_" and product "PROD_TRAVLEN_1800" then give Vyra2. "VID_0D64&PID_1800"
    // has one separator and gives Vyra2 from tokens 0 and 1.
    const int first = separators > 1 ? 1 : 0;
    if (tokens.size() < first + 2)
        return kCameraTypeNotACamera;
    const QByteArray& vendor = tokens.at(first);
    const QByteArray& product = tokens.at(first + 1);
    for (const KnownPair_t& pair : kKnownPairs)
    {
        // qstricmp compares without regard to case, so "vid_0d64" matches "VID_0D64".
        if (qstricmp(vendor.constData(), pair.vendor) == 0 && qstricmp(product.constData(), pair.product) == 0)
            return pair.type;
    }
    return kCameraTypeNotACamera;
}
