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
    Q_UNUSED(force)
    return false;
}

MovieMedia* MediaModule::instantiateMovieMedia(const QString& path, QObject* parent)
{
    // The suffix is the part after the last dot of the file name.
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
    if (suffix.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0)
        return new MovieMediaMP4(parent);
    return new MovieMediaQuickTime(parent);
}
