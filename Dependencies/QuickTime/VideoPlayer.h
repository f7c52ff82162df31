#pragma once

// The binding of the movie engine library. The program does not link against
// the engine; InitFunctionPtrs() finds the library file at run time, loads it
// and resolves its QTP_ functions into the pointers below, which carry the
// names and types of the engine's own functions. The pointers live in the
// QuickTime namespace: code inside it calls them unqualified, other code as
// QuickTime::QTP_...
//
// Rule for every user: call through a pointer only while gQTPState is
// QTP_IsReady (call InitFunctionPtrs() or test gQTPState first) and, for the
// per-movie functions, only with a handle other than 0.

#include <reelvane.h>

#include <QString>

namespace QuickTime
{
enum QTPState_t
{
    QTP_NotReady = 0,
    QTP_IsReady = 1
};

// 1 while the pointers are still to be resolved, 0 once they are.
extern int gInitFuncPtrs;
// QTP_NotReady or QTP_IsReady.
extern int gQTPState;

// X-macro of the engine functions the program binds, in the order in which
// they are resolved after QTP_OpenMovie.
#define MW_QTP_BOUND_FUNCTIONS(X)                                                                               \
    X(QTP_OpenMovieWithoutWindow)                                                                               \
    X(QTP_CloseMovie)                                                                                           \
    X(QTP_SetPlaybackRate)                                                                                      \
    X(QTP_PlayMovie)                                                                                            \
    X(QTP_PauseMovie)                                                                                           \
    X(QTP_GetMediaTime)                                                                                         \
    X(QTP_SetMediaTime)                                                                                         \
    X(QTP_SetLevel)                                                                                             \
    X(QTP_GetLevel)                                                                                             \
    X(QTP_SetMute)                                                                                              \
    X(QTP_GetMute)                                                                                              \
    X(QTP_GetNaturalWidth)                                                                                      \
    X(QTP_GetNaturalHeight)                                                                                     \
    X(QTP_GetWidth)                                                                                             \
    X(QTP_GetHeight)                                                                                            \
    X(QTP_SetMovieRect)                                                                                         \
    X(QTP_GetMediaDuration)                                                                                     \
    X(QTP_GetThumbnail)                                                                                         \
    X(QTP_GetThumbnailFromPath)                                                                                 \
    X(QTP_SaveClipToMovie)                                                                                      \
    X(QTP_UpdateMovie)                                                                                          \
    X(QTP_GetNextMetaData)                                                                                      \
    X(QTP_GetTextData)                                                                                          \
    X(QTP_SetTextData)                                                                                          \
    X(QTP_GetMovieData)                                                                                         \
    X(QTP_SetMovieData)                                                                                         \
    X(QTP_InitializeMovies)                                                                                     \
    X(QTP_InitializeMoviesAndReturnError)                                                                       \
    X(QTP_CleanupMovies)                                                                                        \
    X(QTP_ApplyClipsToMovie)                                                                                    \
    X(QTP_SaveClipsToMovie)                                                                                     \
    X(QTP_SetCallBackPlaybackStarted)                                                                           \
    X(QTP_SetCallBackPlaybackStopped)                                                                           \
    X(QTP_SetCallBackMediaTimeChanged)                                                                          \
    X(QTP_SetCallBackSaveClipDone)                                                                              \
    X(QTP_SetCallBackSaveClipProgress)                                                                          \
    X(QTP_GetSavedClipRange)                                                                                    \
    X(QTP_StepMovie)                                                                                            \
    X(QTP_SetLoop)                                                                                              \
    X(QTP_IsPlaying)                                                                                            \
    X(QTP_GetExactMediaTime)                                                                                    \
    X(QTP_GetMovieTimeScale)                                                                                    \
    X(QTP_GetMovieTimeIndex)                                                                                    \
    X(QTP_SetMovieTimeIndex)                                                                                    \
    X(QTP_GetMovieLengthIndex)                                                                                  \
    X(QTP_EndClipSaves)                                                                                         \
    X(QTP_EndPlayback)                                                                                          \
    X(QTP_OpenMovieWithoutWindowAndStop)                                                                        \
    X(QTP_OpenMovieWithDecoderThreads)

#define MW_QTP_DECLARE_POINTER(name) extern decltype(&::name) name;
MW_QTP_DECLARE_POINTER(QTP_OpenMovie)
MW_QTP_BOUND_FUNCTIONS(MW_QTP_DECLARE_POINTER)
#undef MW_QTP_DECLARE_POINTER

// QTP_IsReady when the engine's functions are bound, QTP_NotReady when no
// engine library was found. Cheap once bound; a failed call searches again
// the next time.
int InitFunctionPtrs();

// The folders searched for the engine, in order: the build tree's library
// folder (the program runs from <build>/bin, the build puts the engine in
// <build>/lib), then the private library folder of an installation
// (<prefix>/lib/mirrowscape).
QString developmentEngineFolder();
QString installedEngineFolder();
// The engine's base name; the library loader adds prefix and suffix.
extern const char kEngineLibraryName[];
} // namespace QuickTime
