#pragma once

#include <VModule.h>

#include <QString>

class MovieMedia;

// Carries the factory of movie media; no module list creates it.
class MediaModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    MediaModule(VModuleManager* manager, QWidget* parent);
    const char* type() const override;
    virtual bool shutdown(bool force);

    // The container a path names by its suffix (the part after the last dot
    // of the file name, any case): 2 for "mp4", 1 for "mov", 0 otherwise.
    static int movieType(const QString& path);

    // MP4 movie media for a path whose suffix is "mp4" in any case, QuickTime
    // movie media for every other path. The caller owns the object; the file
    // is not touched.
    static MovieMedia* instantiateMovieMedia(const QString& path, QObject* parent = nullptr);
};
