/*
 * Names the module's type and picks the movie-media subclass for a path from its file-name suffix
 * alone, without opening the file.
 */
#include "MediaModule.h"

#include "MovieMediaMP4.h"
#include "MovieMediaQuickTime.h"

const char MediaModule::kModuleType[] = "MediaModule";

MediaModule::MediaModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
}

const char* MediaModule::type() const
{
    return kModuleType;
}

bool MediaModule::shutdown(bool force)
{
    // The force flag is ignored, and shutdown always reports false.
    Q_UNUSED(force)
    return false;
}

int MediaModule::movieType(const QString& path)
{
    // With no slash, lastIndexOf gives -1, so the whole path is the name. Searching for the dot
    // only in the name makes "dir.v/clip" yield 0.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    const QString suffix = fileName.mid(dot + 1);
    if (suffix.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
        return 2;
    if (suffix.compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

MovieMedia* MediaModule::instantiateMovieMedia(const QString& path, QObject* parent)
{
    // Only type 2 picks MP4; both "mov" and unknown suffixes get QuickTime.
    if (movieType(path) == 2)
        return new MovieMediaMP4(parent);
    return new MovieMediaQuickTime(parent);
}
