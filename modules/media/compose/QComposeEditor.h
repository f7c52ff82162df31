#pragma once

#include <QImage>
#include <QMutex>
#include <QString>

#include <cwchar>

// A few edits of the composition functions as methods of one shared object.
// Movies are the records' edit movies (opaque pointers).
class QComposeEditor
{
public:
    static QComposeEditor* SharedVideoEdit();

    // An editable movie of the file, or null.
    void* OpenMovieForEditWithPath(const QString& path);
    // A new movie that will be written to the file (which must not exist), or null.
    void* CreateEmptyMovieWithPath(const QString& path);
    // Deletes [start, start + duration) seconds of the movie.
    bool RemoveSelInMovie(void* movie, double start, double duration);
    // Inserts [start, start + duration) seconds of the source at `at` seconds of the target.
    bool CopySrcSelIntoTargetMovie(void* source, void* target, double start, double duration, double at);
    // Writes the movie into its file and releases it; on failure keeps it and answers false.
    bool CloseMovie(void* movie, const QString& path);

private:
    QComposeEditor() = default;
};

// Picture and text conversions of the composition layer.
namespace Convert
{
// The picture as 32-bit ARGB with straight alpha, the form pictures are pasted in.
QImage bitmapImageRepresentation(const QImage& image);
inline QImage CGImage(const QImage& image) { return bitmapImageRepresentation(image); }
} // namespace Convert

namespace WCarToString
{
QString getStringFromWChar(const wchar_t* text);
QString getStringFromShort(const wchar_t* text);
} // namespace WCarToString
