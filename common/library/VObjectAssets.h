#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "VLibraryTypes.h"

class VGpsTrack;
class VStagedImageFile;
class VObject;

// The background metadata loader works in three steps so that no library
// object is touched off the GUI thread: the object describes on its own
// thread what is to be read (VObject::prepareAssets, plain paths and flags),
// the loader reads and decodes it on its thread (VObjectAssetReader), and the
// object takes the results back on its own thread (VObject::applyAssetFiles,
// VObject::applyAssetFrame), where everything that must be written is written.

// One metadata file of an object (a picture or a GPS track).
struct VAssetFile
{
    MetadataType_t type = kMetadataType_NotSet;
    QString path;        // the item's file
    QString objectPath;  // the object's own file, for the age check
    bool checkAge = false;
    // Found by the reader.
    bool present = false;  // the file exists
    bool outdated = false; // older than the object's file: not read
    bool read = false;
    QImage picture; // at its kept size (VKeptPicture)
    std::shared_ptr<const VGpsTrack> track;
};

// The thumbnail picture of an object, when it has none in memory.
struct VFrameAssets
{
    enum Kind
    {
        kNone,  // nothing to do
        kMovie, // library JPEG, else the camera's thumbnail, else a frame of the movie
        kEvent  // the event's picture, made from its movies when unreadable
    };
    enum Source
    {
        kSourceNone,
        kSourceLibrary,
        kSourceCamera,
        kSourceMovie
    };

    Kind kind = kNone;
    QString libraryPath;     // the object's thumbnail file
    QString cameraPath;      // the camera's thumbnail; empty: not to be tried
    QString cameraObjectPath; // the movie's original file, for the age check
    bool keepCamera = false; // a large enough camera thumbnail becomes the library's
    QString moviePath;       // the movie file; empty: extraction not to be tried
    qint64 mediaTime = -1;
    // Found by the reader.
    Source source = kSourceNone;
    QImage picture;            // at its kept size (VKeptPicture)
    QByteArray encoded;        // the whole picture to be written to libraryPath
    QString encodedFormat;     // its format
    // encoded, already written and flushed beside libraryPath when the
    // folder was there: taking it is a rename. Null: write encoded.
    std::shared_ptr<VStagedImageFile> staged;
    bool extractionFailed = false; // the movie is missing, or opened without a frame
};

struct VObjectAssets
{
    QPointer<VObject> object;
    QList<VAssetFile> files;
    VFrameAssets frame;
};

// A frame taken from a movie file by the engine.
struct VMovieFrameGrab
{
    bool opened = false; // a movie that fails to open is tried again another time
    QImage picture;      // null when no frame came out
    QImage kept;         // the same frame at its kept size (VKeptPicture), made from the decoded picture
};

// Reads and decodes what an object described, on any thread. Touches no
// library object, item or QObject of another thread.
class VObjectAssetReader
{
public:
    static void readFiles(VObjectAssets& assets);
    // After readFiles() of the same assets.
    static void readFrame(VObjectAssets& assets);

    // A frame at the movie's own size (the stored picture's), and what is
    // kept of it in memory, converted at its kept size from the same decode.
    static VMovieFrameGrab grabFrame(const QString& moviePath, qint64 mediaTime);
    // Kept: decoded at the size held in memory (VKeptPicture); otherwise whole.
    static QImage readPicture(const QString& path, const QString& format, bool kept);
    // Whether a camera thumbnail of this size (its file's) is large enough to
    // become the library's.
    static bool isKeptCameraThumbnail(const QSize& size);

private:
    VObjectAssetReader() = delete;
    // The picture's JPEG, staged beside the library file when it can be.
    static void encodeFrame(VFrameAssets& frame);
};
