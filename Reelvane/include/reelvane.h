#ifndef REELVANE_H
#define REELVANE_H

/*
 * Reelvane, the movie engine: a C interface over integer movie handles.
 *
 * Handles are issued from 1 upwards and never reused while the library is
 * loaded; 0 means "no movie". Times cross the interface as float seconds;
 * positions and durations reported by the engine are whole seconds.
 * Commands return 1 (done) or 0 (no such movie); data operations return 0 or
 * -1. Thumbnail buffers are allocated with malloc() and belong to the caller,
 * who releases them with free(). Callbacks receive the context pointer given
 * at registration as their first argument and are called on the thread of
 * the application's event loop (the media-time callback is also called once
 * on the registering thread, with 0.0, while it is being registered).
 *
 * The program loads the library at run time and resolves the QTP_ functions
 * by name; the lower layer (VideoPlayer_, the registry and the converters) is
 * exported for tests and tools.
 */

#include <stddef.h>
#include <stdint.h>

#if defined(REELVANE_BUILDING)
#define REELVANE_API __attribute__((visibility("default")))
#else
#define REELVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ----------------------------------------------------------- */

/* One entry of a clip list: whole seconds. */
typedef struct QTCLip
{
    int32_t start;
    int32_t end;
} QTCLip;

/* Request record of the text-track and movie-metadata operations. The fields
 * of the platform's "long" width are pointer-wide here, since the key field
 * carries an address in the metadata operations. */
typedef struct VMovieTextData
{
    int64_t timeValue;   /* text: sample start (ms, low 32 bits) when adding; search start when reading */
    intptr_t timeScale;  /* text: time scale of timeValue when reading */
    float seconds;       /* not read */
    intptr_t kindOrKey;  /* text: kind (0 for reading); metadata: address of the key bytes */
    intptr_t keyLength;  /* metadata: key length in bytes */
    intptr_t duration;   /* text: sample duration in ms when adding */
    intptr_t operation;  /* text: 1 removes the GPS text track; metadata: 1 remove-only / size query */
    intptr_t length;     /* text length when adding; metadata value length (set) or size (query) */
    void* data;          /* text bytes, QTMetaData to fill, metadata value or destination buffer */
} VMovieTextData;

/* One GPS sample read from the GPS text track. */
typedef struct QTMetaData
{
    float seconds;
    float reserved;
    int64_t mediaTime;   /* in: search start; out: time of the sample found */
    intptr_t timeScale;  /* <= 0 on entry: filled in, and the search starts at 0 */
    int32_t valid;
    int32_t fix;
    int32_t fixQuality;
    char mode;
    char utc[7];
    char date[7];
    double latitude;
    double longitude;
    float speed;
    float course;
    float variation;
    float altitude;
    float geoidHeight;
    float pdop;
    float hdop;
    float vdop;
    int32_t satellitesInView;
    int32_t satellitesTracked;
    int32_t textFlag;
    char text[2049];
} QTMetaData;

/* Fields of the last NMEA sentences parsed (GPSParser functions). */
typedef struct GPSDataRec
{
    int32_t valid;
    int32_t fix;
    int32_t fixQuality;
    char fixMode;
    char utc[7];
    char date[7];
    double latitude;
    double longitude;
    float sog;
    float cog;
    float variation;
    float altitude;
    float pDop;
    float hDop;
    float vDop;
    float heightOfGeoid;
    int32_t satellitesInView;
    int32_t satellitesTracked;
} GPSDataRec;

#ifdef __cplusplus
class QTKitCall;
#else
typedef struct QTKitCall QTKitCall;
#endif

/* A node of the handle registry, in the order of registration. */
typedef struct QTPMovieNode
{
    int32_t handle;
    QTKitCall* controller;
    struct QTPMovieNode* next;
} QTPMovieNode;

/* ---- Callbacks --------------------------------------------------------- */

typedef void (*QTP_PlaybackCallback)(void* context);
typedef void (*QTP_MediaTimeCallback)(void* context, float seconds);
typedef void (*QTP_SaveClipDoneCallback)(void* context, int32_t code);
typedef void (*QTP_SaveClipProgressCallback)(void* context, int32_t percent);
/* Asked by the long work on a movie file, on the thread that does it:
 * non-zero means stop now. */
typedef int32_t (*QTP_StopAskedCallback)(void* context);

/* ---- The interface the program binds ----------------------------------- */

REELVANE_API int32_t QTP_OpenMovie(void* hostView, const char* path, int32_t width, int32_t height);
/* As QTP_OpenMovie, with the number of threads that decode the movie's
 * pictures (0: as many as the machine has cores, as QTP_OpenMovie does). A
 * view that only shows the picture at the positions it is moved to needs
 * one or two: each thread more holds a decoded picture of its own (12 MB at
 * 3840x2160) and memory the C library keeps after it. */
REELVANE_API int32_t QTP_OpenMovieWithDecoderThreads(void* hostView, const char* path, int32_t width,
                                                     int32_t height, int32_t decoderThreads);
REELVANE_API int32_t QTP_OpenMovieWithoutWindow(const char* path, int32_t unused);
/* As QTP_OpenMovieWithoutWindow, with the caller's stop (NULL: none): the
 * reads of the file, the open's included, and the decode of the handle's
 * thumbnails ask stopAsked(context) between reads of at most 16 KiB and
 * between packets, and end at once when it answers non-zero. An open cut
 * short leaves the handle's movie unopened (sizes 0, no thumbnail); a
 * thumbnail cut short is NULL. A slow medium thus holds a caller that is
 * asked to stop for one such read at most. */
REELVANE_API int32_t QTP_OpenMovieWithoutWindowAndStop(const char* path, void* context,
                                                       QTP_StopAskedCallback stopAsked);
REELVANE_API int32_t QTP_CloseMovie(int32_t movie);
REELVANE_API int32_t QTP_SetPlaybackRate(int32_t movie, float rate);
REELVANE_API int32_t QTP_PlayMovie(int32_t movie);
REELVANE_API int32_t QTP_PauseMovie(int32_t movie);
REELVANE_API float QTP_GetMediaTime(int32_t movie);
REELVANE_API int32_t QTP_SetMediaTime(int32_t movie, float seconds);
REELVANE_API int32_t QTP_SetLevel(int32_t movie, float volume);
REELVANE_API float QTP_GetLevel(int32_t movie);
REELVANE_API int32_t QTP_SetMute(int32_t movie, int32_t mute);
REELVANE_API int32_t QTP_GetMute(int32_t movie);
REELVANE_API int32_t QTP_GetNaturalWidth(int32_t movie);
REELVANE_API int32_t QTP_GetNaturalHeight(int32_t movie);
REELVANE_API int32_t QTP_GetWidth(int32_t movie);
REELVANE_API int32_t QTP_GetHeight(int32_t movie);
REELVANE_API int32_t QTP_SetMovieRect(int32_t movie, int32_t top, int32_t left, int32_t right, int32_t bottom);
REELVANE_API float QTP_GetMediaDuration(int32_t movie);
/* width x height x 3 bytes, RGB, top row first, rows without padding; NULL on failure. */
REELVANE_API unsigned char* QTP_GetThumbnail(int32_t movie, float seconds, int32_t width, int32_t height,
                                             int32_t unused, int32_t save);
REELVANE_API unsigned char* QTP_GetThumbnailFromPath(const char* path, float seconds, int32_t width,
                                                     int32_t height, int32_t unused, int32_t save);
REELVANE_API int32_t QTP_SaveClipToMovie(const char* sourcePath, const char* destinationPath, float start,
                                         float end, int32_t unused);
/* The part of the source, in seconds, that the single clip saved from this
 * handle holds: it begins at the key frame at or before the whole-second
 * start. 1 when a clip was written, else 0 and nothing is stored. */
REELVANE_API int32_t QTP_GetSavedClipRange(int32_t movie, float* start, float* end);
REELVANE_API int32_t QTP_UpdateMovie(int32_t movie);
/* Further playback commands, on the same handles. Commands
 * return 1, or 0 for a handle that is not registered. */
/* One picture forward (direction > 0) or back (direction < 0); pauses. */
REELVANE_API int32_t QTP_StepMovie(int32_t movie, int32_t direction);
/* Non-zero: at its end the movie (or the clip list) plays again from its start. */
REELVANE_API int32_t QTP_SetLoop(int32_t movie, int32_t on);
/* 1 while the movie plays (its rate is not 0), else 0. */
REELVANE_API int32_t QTP_IsPlaying(int32_t movie);
/* The position in seconds with its fraction. */
REELVANE_API float QTP_GetExactMediaTime(int32_t movie);
/* Positions and the length in the movie's time units: the time scale is that
 * of the video track, else 600. The length index is capped to fit. */
REELVANE_API int32_t QTP_GetMovieTimeScale(int32_t movie);
REELVANE_API int32_t QTP_GetMovieTimeIndex(int32_t movie);
REELVANE_API int32_t QTP_SetMovieTimeIndex(int32_t movie, int32_t index);
REELVANE_API int32_t QTP_GetMovieLengthIndex(int32_t movie);
REELVANE_API float QTP_GetNextMetaData(int32_t movie, QTMetaData* record, float unused);
REELVANE_API int32_t QTP_SetTextData(int32_t movie, VMovieTextData* request);
REELVANE_API int32_t QTP_GetTextData(int32_t movie, VMovieTextData* request);
REELVANE_API int32_t QTP_SetMovieData(int32_t movie, VMovieTextData* request);
REELVANE_API int32_t QTP_GetMovieData(int32_t movie, VMovieTextData* request);
REELVANE_API int32_t QTP_InitializeMovies(void* unused);
REELVANE_API int32_t QTP_InitializeMoviesAndReturnError(int32_t unused, int32_t* error);
REELVANE_API int32_t QTP_CleanupMovies(void);
/* Ends the clip saves of the process: no save writes any more, the running
 * ones stop (leaving no file) and are waited for at most timeoutMs.
 * 1 when none runs any more, else 0. */
REELVANE_API int32_t QTP_EndClipSaves(int32_t timeoutMs);
/* Ends the playback of the process: every player's playback and sound
 * threads are asked to end at once and waited for at most timeoutMs, the
 * players are closed, and no movie plays from now on.
 * 1 when no thread of the engine runs any more, else 0. */
REELVANE_API int32_t QTP_EndPlayback(int32_t timeoutMs);
REELVANE_API int32_t QTP_ApplyClipsToMovie(int32_t movie, int32_t on, int32_t count, QTCLip* clips);
REELVANE_API int32_t QTP_SaveClipsToMovie(int32_t movie, const char* path, int32_t count, QTCLip* clips);
REELVANE_API void QTP_SetCallBackPlaybackStarted(int32_t movie, void* context, QTP_PlaybackCallback function);
REELVANE_API void QTP_SetCallBackPlaybackStopped(int32_t movie, void* context, QTP_PlaybackCallback function);
REELVANE_API void QTP_SetCallBackMediaTimeChanged(int32_t movie, void* context, QTP_MediaTimeCallback function);
REELVANE_API void QTP_SetCallBackSaveClipDone(int32_t movie, void* context, QTP_SaveClipDoneCallback function);
REELVANE_API void QTP_SetCallBackSaveClipProgress(int32_t movie, void* context,
                                                  QTP_SaveClipProgressCallback function);

/* ---- Lower layer: the same operations over a controller ---------------- */

REELVANE_API QTKitCall* VideoPlayer_open(void* hostView, const char* path, int32_t width, int32_t height);
REELVANE_API QTKitCall* VideoPlayer_openWithoutWindow(const char* path);
REELVANE_API QTKitCall* VideoPlayer_openWithoutWindowAndStop(const char* path, void* context,
                                                             QTP_StopAskedCallback stopAsked);
REELVANE_API int32_t VideoPlayer_close(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_setPlaybackRate(QTKitCall* controller, float rate);
REELVANE_API int32_t VideoPlayer_play(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_pause(QTKitCall* controller);
REELVANE_API float VideoPlayer_getMediaTime(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_setMediaTime(QTKitCall* controller, float seconds);
REELVANE_API float VideoPlayer_getMediaDuration(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_setLevel(QTKitCall* controller, float volume);
REELVANE_API float VideoPlayer_getLevel(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_setMute(QTKitCall* controller, int32_t mute);
REELVANE_API int32_t VideoPlayer_getMute(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_getWidth(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_getHeight(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_getNaturalWidth(QTKitCall* controller);
REELVANE_API int32_t VideoPlayer_getNaturalHeight(QTKitCall* controller);
REELVANE_API unsigned char* VideoPlayer_getThumbnail(QTKitCall* controller, float seconds, int32_t width,
                                                     int32_t height, int32_t unused, int32_t save);
REELVANE_API int32_t VideoPlayer_saveClipToMovie(QTKitCall* controller, const char* destinationPath,
                                                 float start, float end, int32_t unused);
REELVANE_API int32_t VideoCanvas_setMovieRect(QTKitCall* controller, int32_t top, int32_t left, int32_t right,
                                              int32_t bottom);
REELVANE_API float VideoPlayer_getNextMetaData(QTKitCall* controller, QTMetaData* record, float unused);
REELVANE_API int32_t VideoPlayer_setTextData(QTKitCall* controller, VMovieTextData* request);
REELVANE_API int32_t VideoPlayer_getTextData(QTKitCall* controller, VMovieTextData* request);
REELVANE_API int32_t VideoPlayer_setMovieData(QTKitCall* controller, VMovieTextData* request);
REELVANE_API int32_t VideoPlayer_getMovieData(QTKitCall* controller, VMovieTextData* request);
REELVANE_API int32_t VideoPlayer_applyClipsToMovie(QTKitCall* controller, int32_t on, int32_t count,
                                                   QTCLip* clips);
REELVANE_API int32_t VideoPlayer_saveClipsToMovie(QTKitCall* controller, const char* path, int32_t count,
                                                  QTCLip* clips);
REELVANE_API int32_t VideoPlayer_setMovieFullScreen(QTKitCall* controller, int32_t on);
REELVANE_API void VideoPlayer_FreeMovieObject(QTKitCall* controller);
/* Playback reads the time from this function (seconds, monotonic) instead of
 * the steady clock; NULL restores the steady clock. For tests and tools. */
typedef double (*VideoPlayer_ClockFunction)(void* context);
REELVANE_API int32_t VideoPlayer_setClock(QTKitCall* controller, VideoPlayer_ClockFunction now, void* context);
/* What is being presented now: the media time (seconds) of the picture on
 * show and of the sound being heard. 1 when both are known, else 0 (the
 * known one is still written; -1 for the other). For measurements. */
REELVANE_API int32_t VideoPlayer_presentedTimes(QTKitCall* controller, double* picture, double* sound);
REELVANE_API void VideoPlayer_setCallBackPlaybackStarted(QTKitCall* controller, void* context,
                                                         QTP_PlaybackCallback function);
REELVANE_API void VideoPlayer_setCallBackPlaybackStopped(QTKitCall* controller, void* context,
                                                         QTP_PlaybackCallback function);
REELVANE_API void VideoPlayer_setCallBackMediaTimeChanged(QTKitCall* controller, void* context,
                                                          QTP_MediaTimeCallback function);
REELVANE_API void VideoPlayer_setCallBackSaveClipDone(QTKitCall* controller, void* context,
                                                      QTP_SaveClipDoneCallback function);
REELVANE_API void VideoPlayer_setCallBackSaveClipProgress(QTKitCall* controller, void* context,
                                                          QTP_SaveClipProgressCallback function);
REELVANE_API int32_t VideoPlayer_initialize(void);
REELVANE_API int32_t VideoPlayer_cleanup(void);
REELVANE_API int32_t VideoPlayer_updateMovie(QTKitCall* controller);
REELVANE_API void VideoPlayer_register(void);

/* ---- Handle registry ---------------------------------------------------- */

REELVANE_API extern QTPMovieNode* firstc;   /* head */
REELVANE_API extern QTPMovieNode* currentc; /* where the last walk stopped */
REELVANE_API extern QTPMovieNode* newc;     /* the node created last */

REELVANE_API int32_t AddMovie(QTKitCall* controller);
REELVANE_API QTKitCall* FindMovie(int32_t movie);
REELVANE_API int32_t FindMovieNumber(QTKitCall* controller);
REELVANE_API void DeleteMovie(QTKitCall* controller);
REELVANE_API void* DeleteAllMovies(void);
/* The number of handles issued so far (not the number of open movies). */
REELVANE_API int32_t GetNumberOfMovies(void);

/* ---- Converters and stubs ----------------------------------------------- */

REELVANE_API int32_t BGR32ToRGB24(unsigned char* destination, const unsigned char* source, int32_t width,
                                  int32_t rows);
REELVANE_API int32_t BGR24ToRGB24(unsigned char* destination, const unsigned char* source, int32_t width,
                                  int32_t rows);
REELVANE_API void FirePlaybackStarted(void);
REELVANE_API void FirePlaybackStopped(void);
REELVANE_API void FireMediaTimeChanged(void);
REELVANE_API const char* GetImagePath(void);

/* ---- NMEA sentence parser ----------------------------------------------- */

/* The parser writes into the sentence: it cuts it at the "*" (or at the
 * carriage return of a sentence without a checksum). */
REELVANE_API int32_t GPSParserProcessNMEA(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserCheckSumValid(char* sentence);
REELVANE_API int32_t GPSParserParseNMEA(const char* sentence, int32_t field, char* destination);
REELVANE_API double GPSParserPosition(const char* field, char hemisphere);
REELVANE_API int32_t GPSParserProcessRMC(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserProcessGLL(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserProcessGGA(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserProcessVTG(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserProcessGSA(char* sentence, GPSDataRec* record);
REELVANE_API int32_t GPSParserProcessGSV(char* sentence, GPSDataRec* record);

#ifdef __cplusplus
}
#endif

/* Record layouts are part of the binary interface. */
#ifdef __cplusplus
#define REELVANE_STATIC_ASSERT static_assert
#else
#define REELVANE_STATIC_ASSERT _Static_assert
#endif
REELVANE_STATIC_ASSERT(sizeof(QTCLip) == 8, "QTCLip layout");
REELVANE_STATIC_ASSERT(offsetof(GPSDataRec, latitude) == 32 && sizeof(GPSDataRec) == 88, "GPSDataRec layout");
REELVANE_STATIC_ASSERT(sizeof(void*) != 8 || sizeof(VMovieTextData) == 72, "VMovieTextData layout (64-bit)");
REELVANE_STATIC_ASSERT(sizeof(void*) != 8
                           || (offsetof(QTMetaData, latitude) == 56 && offsetof(QTMetaData, text) == 116
                               && sizeof(QTMetaData) == 2168),
                       "QTMetaData layout (64-bit)");
#undef REELVANE_STATIC_ASSERT

#endif /* REELVANE_H */
