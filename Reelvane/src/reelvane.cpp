// The exported C layers: QTP_ functions over handles and VideoPlayer_
// functions over controllers.

#include "reelvane.h"

#include "EngineTrace.h"
#include "MovieRegistry.h"
#include "PlaybackCore.h"
#include "QTKitCall.h"

#include <QCoreApplication>

#include <algorithm>
#include <new>
#include <string>

using reelvane::trace;

namespace
{
// A null path becomes an empty string, because building a std::string from a null pointer is
// undefined behaviour; the lower layer always receives a valid string.
std::string pathOf(const char* path)
{
    return path ? std::string(path) : std::string();
}

// The nothrow form yields null when allocation fails rather than throwing through the exported C
// functions, so every caller tests the pointer before using it.
QTKitCall* newController()
{
    return new (std::nothrow) QTKitCall();
}

// A controller is returned even when hostView is null; it is then never opened, and the caller
// still owns it. A negative thread count is clamped, so -3 reaches OpenMovie as 0.
QTKitCall* openInView(void* hostView, const char* path, int32_t width, int32_t height, int32_t decoderThreads)
{
    QTKitCall* controller = newController();
    if (controller && hostView)
        controller->OpenMovie(hostView, pathOf(path), width, height, std::max(0, decoderThreads));
    return controller;
}

// Registers a controller made by the lower layer; 0 when none was made.
int32_t registerController(QTKitCall* controller)
{
    // Handle 0 means failure to every QTP_ open function. If the registry refuses the controller,
    // the controller is released here so that it is not left unowned.
    if (!controller)
        return 0;
    const int32_t movie = AddMovie(controller);
    if (movie == 0)
        VideoPlayer_FreeMovieObject(controller);
    return movie;
}
} // namespace

extern "C" {

// ---- Lower layer ------------------------------------------------------------

QTKitCall* VideoPlayer_open(void* hostView, const char* path, int32_t width, int32_t height)
{
    // Passes 0 decoder threads, the same request QTP_OpenMovieWithDecoderThreads makes when the
    // caller gives 0 or less.
    return openInView(hostView, path, width, height, 0);
}

QTKitCall* VideoPlayer_openWithoutWindow(const char* path)
{
    // The plain open is the stopping open with no callback and no context.
    return VideoPlayer_openWithoutWindowAndStop(path, nullptr, nullptr);
}

QTKitCall* VideoPlayer_openWithoutWindowAndStop(const char* path, void* context, QTP_StopAskedCallback stopAsked)
{
    // The enter and leave traces frame the whole open, so a slow or stuck open shows up as an
    // enter without its leave.
    trace("VideoPlayer_openWithoutWindow >>");
    QTKitCall* controller = newController();
    if (controller) {
        // In place before the open, whose reads ask it too.
        controller->SetStopAskedCallbackFunc(stopAsked, context);
        controller->OpenMovie(nullptr, pathOf(path), 0, 0);
    }
    trace("VideoPlayer_openWithoutWindow <<");
    return controller;
}

// Closing does not free the controller; VideoPlayer_FreeMovieObject does that separately. The
// result is 1 for any non-null controller, whatever the close achieved.
int32_t VideoPlayer_close(QTKitCall* controller)
{
    if (!controller)
        return 0;
    controller->CloseMovie();
    return 1;
}

// Each setter follows one pattern: 0 for a null controller, otherwise it forwards the call and
// returns 1 without checking what the controller did.
int32_t VideoPlayer_setPlaybackRate(QTKitCall* controller, float rate)
{
    if (!controller)
        return 0;
    controller->SetPlaybackRate(rate);
    return 1;
}

int32_t VideoPlayer_play(QTKitCall* controller)
{
    if (!controller)
        return 0;
    controller->PlayMovie();
    return 1;
}

int32_t VideoPlayer_pause(QTKitCall* controller)
{
    if (!controller)
        return 0;
    controller->PauseMovie();
    return 1;
}

// Getters answer 0 for a null controller, which a caller cannot tell apart from a real zero time,
// level or size.
float VideoPlayer_getMediaTime(QTKitCall* controller)
{
    return controller ? controller->GetMediaTime() : 0.0f;
}

int32_t VideoPlayer_setMediaTime(QTKitCall* controller, float seconds)
{
    if (!controller)
        return 0;
    controller->SetMediaTime(seconds);
    return 1;
}

float VideoPlayer_getMediaDuration(QTKitCall* controller)
{
    return controller ? controller->GetMediaDuration() : 0.0f;
}

int32_t VideoPlayer_setLevel(QTKitCall* controller, float volume)
{
    if (!controller)
        return 0;
    controller->SetVolumeLevel(volume);
    return 1;
}

float VideoPlayer_getLevel(QTKitCall* controller)
{
    return controller ? controller->GetVolumeLevel() : 0.0f;
}

int32_t VideoPlayer_setMute(QTKitCall* controller, int32_t mute)
{
    if (!controller)
        return 0;
    controller->SetMute(mute);
    return 1;
}

int32_t VideoPlayer_getMute(QTKitCall* controller)
{
    return controller ? controller->GetMute() : 0;
}

int32_t VideoPlayer_getWidth(QTKitCall* controller)
{
    return controller ? controller->GetWidth() : 0;
}

int32_t VideoPlayer_getHeight(QTKitCall* controller)
{
    return controller ? controller->GetHeight() : 0;
}

int32_t VideoPlayer_getNaturalWidth(QTKitCall* controller)
{
    return controller ? controller->GetNaturalWidth() : 0;
}

int32_t VideoPlayer_getNaturalHeight(QTKitCall* controller)
{
    return controller ? controller->GetNaturalHeight() : 0;
}

// Only save == 1 requests the file, so save = 2 is treated as false. The fixed name "/test.bmp"
// goes with that request, and the unused argument is dropped here.
unsigned char* VideoPlayer_getThumbnail(QTKitCall* controller, float seconds, int32_t width, int32_t height,
                                        int32_t unused, int32_t save)
{
    if (!controller)
        return nullptr;
    // The controller already delivers exactly width x height x 3 bytes.
    return controller->GetThumbnail(seconds, width, height, "/test.bmp", save == 1);
}

// Unlike the plain setters, this returns the controller's own result, and 0 for a null controller.
int32_t VideoPlayer_saveClipToMovie(QTKitCall* controller, const char* destinationPath, float start, float end,
                                    int32_t unused)
{
    if (!controller)
        return 0;
    return controller->SaveClipToMovie(pathOf(destinationPath), start, end);
}

int32_t VideoCanvas_setMovieRect(QTKitCall* controller, int32_t top, int32_t left, int32_t right, int32_t bottom)
{
    return controller ? controller->SetMovieRect(top, left, right, bottom) : 0;
}

// Where the controller's text calls are the failing ones shown in QTKitCallTextUnavailable.cpp,
// the answer is -1 while a null controller gives 0, so a caller can tell the two cases apart.
float VideoPlayer_getNextMetaData(QTKitCall* controller, QTMetaData* record, float unused)
{
    return controller ? controller->GetNextMetaData(record, unused) : 0.0f;
}

int32_t VideoPlayer_setTextData(QTKitCall* controller, VMovieTextData* request)
{
    return controller ? controller->SetTextData(request) : 0;
}

int32_t VideoPlayer_getTextData(QTKitCall* controller, VMovieTextData* request)
{
    return controller ? controller->GetTextData(request) : 0;
}

int32_t VideoPlayer_setMovieData(QTKitCall* controller, VMovieTextData* request)
{
    return controller ? controller->SetMovieData(request) : 0;
}

int32_t VideoPlayer_getMovieData(QTKitCall* controller, VMovieTextData* request)
{
    return controller ? controller->GetMovieData(request) : 0;
}

// Any non-zero value counts as on. QTP_ApplyClipsToMovie masks its flag to the low byte before
// this test.
int32_t VideoPlayer_applyClipsToMovie(QTKitCall* controller, int32_t on, int32_t count, QTCLip* clips)
{
    return controller ? controller->ApplyClipsToMovie(on != 0, count, clips) : 0;
}

int32_t VideoPlayer_saveClipsToMovie(QTKitCall* controller, const char* path, int32_t count, QTCLip* clips)
{
    return controller ? controller->SaveClipsToMovie(pathOf(path), count, clips) : 0;
}

int32_t VideoPlayer_setMovieFullScreen(QTKitCall* controller, int32_t on)
{
    return controller ? controller->SetMovieFullScreen(on != 0) : 0;
}

int32_t VideoPlayer_setClock(QTKitCall* controller, VideoPlayer_ClockFunction now, void* context)
{
    if (!controller)
        return 0;
    controller->SetClock(now, context);
    return 1;
}

// Both times start at -1.0 and stay there when the controller is null. Null output pointers are
// skipped. The result is 1 only when the controller reports both times.
int32_t VideoPlayer_presentedTimes(QTKitCall* controller, double* picture, double* sound)
{
    double shown = -1.0;
    double heard = -1.0;
    const bool both = controller && controller->presentedTimes(&shown, &heard);
    if (picture)
        *picture = shown;
    if (sound)
        *sound = heard;
    return both ? 1 : 0;
}

// Ends this layer's use of the controller with release() rather than delete; a null controller is
// ignored.
void VideoPlayer_FreeMovieObject(QTKitCall* controller)
{
    if (controller)
        controller->release();
}

void VideoPlayer_setCallBackPlaybackStarted(QTKitCall* controller, void* context, QTP_PlaybackCallback function)
{
    if (controller)
        controller->SetStartedPlayingCallbackFunc(function, context);
}

void VideoPlayer_setCallBackPlaybackStopped(QTKitCall* controller, void* context, QTP_PlaybackCallback function)
{
    if (controller)
        controller->SetStoppedPlayingCallbackFunc(function, context);
}

void VideoPlayer_setCallBackMediaTimeChanged(QTKitCall* controller, void* context, QTP_MediaTimeCallback function)
{
    if (controller)
        controller->SetPositionChangedCallbackFunc(function, context);
}

void VideoPlayer_setCallBackSaveClipDone(QTKitCall* controller, void* context, QTP_SaveClipDoneCallback function)
{
    if (controller)
        controller->SetSaveClipDoneCallbackFunc(function, context);
}

void VideoPlayer_setCallBackSaveClipProgress(QTKitCall* controller, void* context,
                                             QTP_SaveClipProgressCallback function)
{
    if (controller)
        controller->SetSaveClipProgressCallbackFunc(function, context);
}

// These entry points do no work: initialize, cleanup and update always return 0, and register does
// nothing.
int32_t VideoPlayer_initialize(void)
{
    return 0;
}

int32_t VideoPlayer_cleanup(void)
{
    return 0;
}

int32_t VideoPlayer_updateMovie(QTKitCall* controller)
{
    return 0;
}

void VideoPlayer_register(void) {}

// ---- Interface over handles -------------------------------------------------

int32_t QTP_OpenMovie(void* hostView, const char* path, int32_t width, int32_t height)
{
    // Returns the new handle, or 0 when allocation or registration failed. A null hostView still
    // registers a controller that was never opened.
    return registerController(VideoPlayer_open(hostView, path, width, height));
}

int32_t QTP_OpenMovieWithDecoderThreads(void* hostView, const char* path, int32_t width, int32_t height,
                                        int32_t decoderThreads)
{
    return registerController(openInView(hostView, path, width, height, decoderThreads));
}

// The second argument is ignored.
int32_t QTP_OpenMovieWithoutWindow(const char* path, int32_t unused)
{
    return registerController(VideoPlayer_openWithoutWindow(path));
}

int32_t QTP_OpenMovieWithoutWindowAndStop(const char* path, void* context, QTP_StopAskedCallback stopAsked)
{
    return registerController(VideoPlayer_openWithoutWindowAndStop(path, context, stopAsked));
}

int32_t QTP_CloseMovie(int32_t movie)
{
    // The node goes first, so a second close of the same handle, also from
    // another thread, finds nothing; the movie is closed outside the lock.
    QTKitCall* controller = reelvane::detachMovie(movie);
    // A handle that was never issued, or was already closed, returns 0 and touches no controller.
    if (!controller)
        return 0;
    // Close comes before release, so the movie is shut while this function still holds the
    // controller.
    controller->CloseMovie();
    controller->release();
    return 1;
}

// Looks up the handle and keeps the reference in a local that lives until the function returns. An
// unknown handle makes the function return the given value; an empty second argument gives the
// bare return used by the void functions.
#define REELVANE_WITH_MOVIE(movie, nothing)                                                                  \
    QTKitCallRef controller(reelvane::acquireMovie(movie));                                                  \
    if (!controller)                                                                                         \
        return nothing;

int32_t QTP_SetPlaybackRate(int32_t movie, float rate)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setPlaybackRate(controller.get(), rate);
}

int32_t QTP_PlayMovie(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_play(controller.get());
}

int32_t QTP_PauseMovie(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_pause(controller.get());
}

float QTP_GetMediaTime(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0.0f)
    return VideoPlayer_getMediaTime(controller.get());
}

int32_t QTP_SetMediaTime(int32_t movie, float seconds)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setMediaTime(controller.get(), seconds);
}

int32_t QTP_SetLevel(int32_t movie, float volume)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setLevel(controller.get(), volume);
}

float QTP_GetLevel(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0.0f)
    return VideoPlayer_getLevel(controller.get());
}

int32_t QTP_SetMute(int32_t movie, int32_t mute)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setMute(controller.get(), mute);
}

int32_t QTP_GetMute(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getMute(controller.get());
}

int32_t QTP_GetNaturalWidth(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getNaturalWidth(controller.get());
}

int32_t QTP_GetNaturalHeight(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getNaturalHeight(controller.get());
}

int32_t QTP_GetWidth(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getWidth(controller.get());
}

int32_t QTP_GetHeight(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getHeight(controller.get());
}

int32_t QTP_SetMovieRect(int32_t movie, int32_t top, int32_t left, int32_t right, int32_t bottom)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoCanvas_setMovieRect(controller.get(), top, left, right, bottom);
}

float QTP_GetMediaDuration(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0.0f)
    return VideoPlayer_getMediaDuration(controller.get());
}

unsigned char* QTP_GetThumbnail(int32_t movie, float seconds, int32_t width, int32_t height, int32_t unused,
                                int32_t save)
{
    // An unknown handle yields nullptr, as a null controller does one layer down.
    REELVANE_WITH_MOVIE(movie, nullptr)
    return VideoPlayer_getThumbnail(controller.get(), seconds, width, height, unused, save);
}

unsigned char* QTP_GetThumbnailFromPath(const char* path, float seconds, int32_t width, int32_t height,
                                        int32_t unused, int32_t save)
{
    // The controller is never registered, so no handle becomes visible to callers. It is closed
    // and released before the picture pointer is handed back.
    QTKitCall* controller = VideoPlayer_openWithoutWindow(path);
    if (!controller)
        return nullptr;
    unsigned char* picture = VideoPlayer_getThumbnail(controller, seconds, width, height, unused, save);
    VideoPlayer_close(controller);
    VideoPlayer_FreeMovieObject(controller);
    return picture;
}

int32_t QTP_SaveClipToMovie(const char* sourcePath, const char* destinationPath, float start, float end,
                            int32_t unused)
{
    QTKitCall* controller = VideoPlayer_openWithoutWindow(sourcePath);
    // The result is the handle, not the outcome of the save; 0 only when the open or the
    // registration failed. The caller learns how the save went through the callbacks set on that
    // handle.
    const int32_t movie = registerController(controller);
    if (movie == 0)
        return 0;
    // The save starts once the caller has registered its callbacks on the
    // handle (or after a short wait); the handle stays until it is closed.
    QTKitCallRef held(reelvane::acquireMovie(movie));
    // If the handle was closed from another thread in the meantime, no save starts, yet the handle
    // number is still returned.
    if (held)
        VideoPlayer_saveClipToMovie(held.get(), destinationPath, start, end, unused);
    return movie;
}

int32_t QTP_GetSavedClipRange(int32_t movie, float* start, float* end)
{
    // The start and end pointers are passed through unchanged; the result is 1 only when the
    // controller reports a saved range.
    REELVANE_WITH_MOVIE(movie, 0)
    return controller->savedClipRange(start, end) ? 1 : 0;
}

int32_t QTP_UpdateMovie(int32_t movie)
{
    // Returns 0 for any handle without looking it up.
    return 0;
}

int32_t QTP_StepMovie(int32_t movie, int32_t direction)
{
    REELVANE_WITH_MOVIE(movie, 0)
    controller->StepMovie(direction);
    return 1;
}

int32_t QTP_SetLoop(int32_t movie, int32_t on)
{
    REELVANE_WITH_MOVIE(movie, 0)
    controller->SetLoop(on != 0);
    return 1;
}

int32_t QTP_IsPlaying(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return controller->IsPlaying() ? 1 : 0;
}

float QTP_GetExactMediaTime(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0.0f)
    return float(controller->GetExactMediaTime());
}

int32_t QTP_GetMovieTimeScale(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return controller->GetMovieTimeScale();
}

int32_t QTP_GetMovieTimeIndex(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return controller->GetMovieTimeIndex();
}

int32_t QTP_SetMovieTimeIndex(int32_t movie, int32_t index)
{
    REELVANE_WITH_MOVIE(movie, 0)
    controller->SetMovieTimeIndex(index);
    return 1;
}

int32_t QTP_GetMovieLengthIndex(int32_t movie)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return controller->GetMovieLengthIndex();
}

float QTP_GetNextMetaData(int32_t movie, QTMetaData* record, float unused)
{
    REELVANE_WITH_MOVIE(movie, 0.0f)
    return VideoPlayer_getNextMetaData(controller.get(), record, unused);
}

int32_t QTP_SetTextData(int32_t movie, VMovieTextData* request)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setTextData(controller.get(), request);
}

int32_t QTP_GetTextData(int32_t movie, VMovieTextData* request)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getTextData(controller.get(), request);
}

int32_t QTP_SetMovieData(int32_t movie, VMovieTextData* request)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_setMovieData(controller.get(), request);
}

int32_t QTP_GetMovieData(int32_t movie, VMovieTextData* request)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_getMovieData(controller.get(), request);
}

int32_t QTP_InitializeMovies(void* unused)
{
    // Both initializers return the lower layer's 0. The unused arguments are not touched, and that
    // includes the error pointer.
    return VideoPlayer_initialize();
}

int32_t QTP_InitializeMoviesAndReturnError(int32_t unused, int32_t* error)
{
    return VideoPlayer_initialize();
}

int32_t QTP_CleanupMovies(void)
{
    return VideoPlayer_cleanup();
}

int32_t QTP_EndClipSaves(int32_t timeoutMs)
{
    // The timeout is passed through as given; 1 means every clip save ended within it.
    return QTKitCall::EndClipSaves(timeoutMs) ? 1 : 0;
}

int32_t QTP_EndPlayback(int32_t timeoutMs)
{
    // 1 means every playback ended within the timeout.
    return reelvane::PlaybackCore::endAll(timeoutMs) ? 1 : 0;
}

int32_t QTP_ApplyClipsToMovie(int32_t movie, int32_t on, int32_t count, QTCLip* clips)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_applyClipsToMovie(controller.get(), on & 0xff, count, clips);
}

int32_t QTP_SaveClipsToMovie(int32_t movie, const char* path, int32_t count, QTCLip* clips)
{
    REELVANE_WITH_MOVIE(movie, 0)
    return VideoPlayer_saveClipsToMovie(controller.get(), path, count, clips);
}

void QTP_SetCallBackPlaybackStarted(int32_t movie, void* context, QTP_PlaybackCallback function)
{
    REELVANE_WITH_MOVIE(movie, )
    VideoPlayer_setCallBackPlaybackStarted(controller.get(), context, function);
}

void QTP_SetCallBackPlaybackStopped(int32_t movie, void* context, QTP_PlaybackCallback function)
{
    REELVANE_WITH_MOVIE(movie, )
    VideoPlayer_setCallBackPlaybackStopped(controller.get(), context, function);
}

void QTP_SetCallBackMediaTimeChanged(int32_t movie, void* context, QTP_MediaTimeCallback function)
{
    REELVANE_WITH_MOVIE(movie, )
    VideoPlayer_setCallBackMediaTimeChanged(controller.get(), context, function);
}

void QTP_SetCallBackSaveClipDone(int32_t movie, void* context, QTP_SaveClipDoneCallback function)
{
    REELVANE_WITH_MOVIE(movie, )
    VideoPlayer_setCallBackSaveClipDone(controller.get(), context, function);
}

void QTP_SetCallBackSaveClipProgress(int32_t movie, void* context, QTP_SaveClipProgressCallback function)
{
    REELVANE_WITH_MOVIE(movie, )
    VideoPlayer_setCallBackSaveClipProgress(controller.get(), context, function);
}

#undef REELVANE_WITH_MOVIE

// ---- Converters and stubs ---------------------------------------------------

int32_t BGR32ToRGB24(unsigned char* destination, const unsigned char* source, int32_t width, int32_t rows)
{
    // Pixels are packed with no row padding. Each 4-byte source pixel becomes 3 bytes with red and
    // blue swapped and the fourth byte dropped; for example, width 2 and 1 row reads 8 bytes and
    // writes 6. The result is the number of rows written, or 0 for null buffers or a non-positive
    // size.
    if (!destination || !source || width <= 0 || rows <= 0)
        return 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < width; ++c, source += 4, destination += 3) {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
        }
    }
    return rows;
}

int32_t BGR24ToRGB24(unsigned char* destination, const unsigned char* source, int32_t width, int32_t rows)
{
    // The same swap as the 32-bit converter, but reading 3 bytes per pixel: width 2 and 1 row
    // reads 6 bytes and writes 6.
    if (!destination || !source || width <= 0 || rows <= 0)
        return 0;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < width; ++c, source += 3, destination += 3) {
            destination[0] = source[2];
            destination[1] = source[1];
            destination[2] = source[0];
        }
    }
    return rows;
}

// The Fire* entry points do nothing.
void FirePlaybackStarted(void) {}

void FirePlaybackStopped(void) {}

void FireMediaTimeChanged(void) {}

const char* GetImagePath(void)
{
    // One string per thread keeps the returned pointer valid until the next call on the same
    // thread, without one thread overwriting another's.
    static thread_local std::string path;
    // Without a QCoreApplication there is no application directory to ask for, so the answer is
    // null.
    if (!QCoreApplication::instance())
        return nullptr;
    path = QCoreApplication::applicationDirPath().toStdString();
    return path.c_str();
}

} // extern "C"
