/*
 * Wraps the composition functions behind one shared editor object. Most methods build a
 * zero-filled request record with a movie pointer and a wide path, call one function with no error
 * callback, and turn the returned code into a pointer or a bool. The copy method does not use a
 * record: it works on the Compose::Movie objects directly and converts seconds to units of each
 * movie's time scale. The helper namespaces convert pictures to ARGB32 and wide strings to
 * QString.
 */
#include "QComposeEditor.h"

#include "ComposeMovie.h"
#include "QCompose.h"

#include <string>

namespace
{
std::wstring wide(const QString& text)
{
    return text.toStdWString();
}

// The record keeps only the pointer from c_str(), so the string must stay alive for as long as the
// record is used. For this reason the callers keep the path in a local variable.
QComposeRecord recordFor(void* movie, const std::wstring& path)
{
    QComposeRecord record{};
    record.movie = movie;
    record.path = path.c_str();
    return record;
}
} // namespace

QComposeEditor* QComposeEditor::SharedVideoEdit()
{
    // A function-local static is built on first use, and the language makes that first
    // construction thread-safe.
    static QComposeEditor editor; // made once, thread-safe
    return &editor;
}

void* QComposeEditor::OpenMovieForEditWithPath(const QString& path)
{
    const std::wstring name = wide(path);
    QComposeRecord record = recordFor(nullptr, name);
    // record.movie is read only when the open returned 0. Any toolbox error code gives null.
    return iOpenMovieForEdit(&record, nullptr) == 0 ? record.movie : nullptr;
}

void* QComposeEditor::CreateEmptyMovieWithPath(const QString& path)
{
    const std::wstring name = wide(path);
    QComposeRecord record = recordFor(nullptr, name);
    return iCreateEmptyMovie(&record) == 0 ? record.movie : nullptr;
}

bool QComposeEditor::RemoveSelInMovie(void* movie, double start, double duration)
{
    QComposeRecord record = recordFor(movie, std::wstring());
    record.start = start;
    // The record holds an end time rather than a length. For example, start 2.0 with duration 1.5
    // gives end 3.5.
    record.end = start + duration;
    iRemoveSelectionInMovie(&record, nullptr);
    return true;
}

bool QComposeEditor::CopySrcSelIntoTargetMovie(void* source, void* target, double start, double duration, double at)
{
    if (!source || !target)
        return true;
    // Same as the copy of the functions, without their cut to whole seconds.
    auto* sourceMovie = static_cast<Compose::Movie*>(source);
    auto* targetMovie = static_cast<Compose::Movie*>(target);
    const auto segments = sourceMovie->copyRange(Compose::toUnits(start, sourceMovie->timeScale),
                                                 Compose::toUnits(duration, sourceMovie->timeScale));
    // The target takes the source's time scale before the insert point is converted. This keeps
    // the segment unit counts and the insert position in the same scale.
    targetMovie->setTimeScale(sourceMovie->timeScale);
    targetMovie->insertSegments(Compose::toUnits(at, targetMovie->timeScale), segments);
    return true;
}

bool QComposeEditor::CloseMovie(void* movie, const QString&)
{
    if (!movie)
        return false;
    // The path written into the record is the one the movie object holds. The QString argument is
    // not read.
    const std::wstring name = wide(static_cast<Compose::Movie*>(movie)->path);
    QComposeRecord record = recordFor(movie, name);
    return iCloseMovie(&record, nullptr) == 0;
}

namespace Convert
{
QImage bitmapImageRepresentation(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}
} // namespace Convert

namespace WCarToString
{
QString getStringFromWChar(const wchar_t* text)
{
    // A null pointer gives an empty QString.
    return text ? QString::fromWCharArray(text) : QString();
}

QString getStringFromShort(const wchar_t* text)
{
    return getStringFromWChar(text);
}
} // namespace WCarToString
