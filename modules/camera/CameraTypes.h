#pragma once

// Camera model codes. They are stored as plain integers (in the camera and
// its update record), so their values never change.
enum CameraType
{
    kCameraType1080 = 0,
    kCameraType720 = 1,
    kCameraTypeDevelopmentBoard = 2,
    kCameraTypeGPS = 3,
    kCameraTypeVizo = 4,
    kCameraTypeVyra = 5,
    kCameraTypeRidi1700 = 6,
    kCameraTypeVyra2 = 7,
    kCameraTypeVyra3 = 8,
    kCameraTypeNotACamera = 9
};

// Recognises the camera model from a volume's identity text.
class CameraTypes
{
public:
    // The model code of an identity text: the vendor and product tokens
    // (tokens split at "&", the first one passed over when the text holds
    // more than one "&") compared without regard to case with the known
    // pairs; kCameraTypeNotACamera when none matches.
    static CameraType getCameraType(const char* identity);
};
