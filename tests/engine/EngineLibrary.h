/*
 * Declares EngineLibrary, which loads the shared library named by the REELVANE_PATH environment
 * variable with QLibrary and fills one function pointer for each name in two X-macro lists. Each
 * pointer takes its type from the declaration of the same name in reelvane.h, through decltype.
 * Until load() has run, every pointer is null. After it runs, a pointer stays null for each name
 * the library does not export, and that name goes into missing. load() returns true only when the
 * library loaded and no name was missing.
 */
#pragma once

#include "reelvane.h"

#include <QLibrary>
#include <QString>
#include <QtGlobal>

// The engine library loaded at run time, with the functions the tests call
// resolved by name, as the program binds them.
#define MW_ENGINE_FUNCTIONS(X)                                                                              \
    X(QTP_OpenMovie) X(QTP_OpenMovieWithoutWindow) X(QTP_CloseMovie) X(QTP_SetPlaybackRate) X(QTP_PlayMovie) \
    X(QTP_PauseMovie) X(QTP_GetMediaTime) X(QTP_SetMediaTime) X(QTP_SetLevel) X(QTP_GetLevel) X(QTP_SetMute)  \
    X(QTP_GetMute) X(QTP_GetNaturalWidth) X(QTP_GetNaturalHeight) X(QTP_GetWidth) X(QTP_GetHeight)           \
    X(QTP_SetMovieRect) X(QTP_GetMediaDuration) X(QTP_GetThumbnail) X(QTP_GetThumbnailFromPath)              \
    X(QTP_SaveClipToMovie) X(QTP_UpdateMovie) X(QTP_GetNextMetaData) X(QTP_GetTextData) X(QTP_SetTextData)   \
    X(QTP_GetMovieData) X(QTP_SetMovieData) X(QTP_InitializeMovies) X(QTP_InitializeMoviesAndReturnError)    \
    X(QTP_CleanupMovies) X(QTP_ApplyClipsToMovie) X(QTP_SaveClipsToMovie) X(QTP_SetCallBackPlaybackStarted)  \
    X(QTP_SetCallBackPlaybackStopped) X(QTP_SetCallBackMediaTimeChanged) X(QTP_SetCallBackSaveClipDone)      \
    X(QTP_SetCallBackSaveClipProgress)

// Further exported names, expanded with the same member and resolve macros as the list above.
#define MW_ENGINE_EXTRAS(X)                                                                                 \
    X(GetNumberOfMovies) X(GPSParserProcessNMEA) X(GPSParserCheckSumValid) X(GPSParserParseNMEA)            \
    X(GPSParserPosition) X(BGR32ToRGB24) X(BGR24ToRGB24) X(QTP_GetSavedClipRange)      \
    X(QTP_EndClipSaves) X(QTP_EndPlayback) X(QTP_OpenMovieWithoutWindowAndStop)

struct EngineLibrary
{
// Each name becomes a member whose type is a pointer to the function of that name, so a changed
// signature in reelvane.h changes the member type with it.
#define MW_ENGINE_MEMBER(name) decltype(&::name) name = nullptr;
    MW_ENGINE_FUNCTIONS(MW_ENGINE_MEMBER)
    MW_ENGINE_EXTRAS(MW_ENGINE_MEMBER)
#undef MW_ENGINE_MEMBER

    QLibrary library;
    // Names whose lookup came back null; it is appended to and never cleared, so calling load
    // again adds to earlier entries.
    QStringList missing;

    bool load()
    {
        library.setFileName(qEnvironmentVariable("REELVANE_PATH"));
        // If the library fails to load, every pointer stays null and missing is left as it was;
        // QLibrary::errorString gives the reason.
        if (!library.load())
            return false;
// #name turns the member name into the symbol looked up, and a failed lookup does not stop the
// others, so missing lists every absent name at once.
#define MW_ENGINE_RESOLVE(name)                                                                             \
    name = reinterpret_cast<decltype(name)>(library.resolve(#name));                                        \
    if (!name)                                                                                              \
        missing << QStringLiteral(#name);
        MW_ENGINE_FUNCTIONS(MW_ENGINE_RESOLVE)
        MW_ENGINE_EXTRAS(MW_ENGINE_RESOLVE)
#undef MW_ENGINE_RESOLVE
        return missing.isEmpty();
    }
};
