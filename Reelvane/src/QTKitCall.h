#pragma once

#include "reelvane.h"

#include "FrameConverter.h"
#include "MovieFile.h"

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class QByteArray;
class QTimer;
class QWidget;
namespace MovieBoxes
{
class MovieReader;
}
namespace reelvane
{
class FrameSlot;
class PictureHost;
class PlaybackCore;
class SwitchableTimeSource;
} // namespace reelvane

// The controller behind one movie handle: it owns the opened movie file, its
// sizes, position and the five callbacks of the handle.
//
// Windowless work (open, close, duration, thumbnails) runs on the calling
// thread under the controller's lock; only the program's callbacks are posted
// to the thread of its event loop, so no caller ever waits for that thread.
// Controllers are reference counted: the registry node holds one reference,
// and every call through a handle holds another while it runs, so closing a
// handle on one thread never frees a controller that another thread is using.
class REELVANE_API QTKitCall
{
public:
    // A movie time: value at a scale, as the movie's clock counts it.
    struct MovieTime
    {
        int64_t value = 0;
        int32_t scale = 0;
    };

    QTKitCall();
    QTKitCall(const QTKitCall&) = delete;
    QTKitCall& operator=(const QTKitCall&) = delete;

    void retain();
    void release();
    // Takes a reference unless the controller is already being destroyed.
    bool tryRetain();

    // Opening and closing.
    // decoderThreads: the threads that decode the pictures of the movie
    // shown in the view; 0 for as many as the machine has cores.
    void OpenMovie(void* hostView, const std::string& path, int width, int height, int decoderThreads = 0);
    // The caller's stop for the long work on the movie file: the reads of
    // the open (when set before it) and a thumbnail's decode ask function
    // (with context) on the thread that does the work, and end at once when
    // it answers non-zero: the open leaves the controller unopened, the
    // thumbnail is null. A null function asks nothing.
    void SetStopAskedCallbackFunc(QTP_StopAskedCallback function, void* context);
    void CloseMovie();
    bool isOpen() const;

    // Playback state and position.
    void SetPlaybackRate(float rate);
    void PlayMovie();
    void PauseMovie();
    void SetMediaTime(float seconds);
    void SetMediaTimeExact(double seconds);
    float GetMediaTime();
    float GetMediaDuration();
    void SetVolumeLevel(float volume);
    float GetVolumeLevel() const;
    void SetMute(int mute);
    int GetMute() const;
    MovieTime createQTTime(float seconds) const;

    // Further playback commands: single picture steps,
    // looping, the playing state and positions in the movie's time units
    // (the time scale of createQTTime).
    void StepMovie(int direction);
    void SetLoop(bool on);
    bool IsPlaying() const;
    double GetExactMediaTime() const;
    int32_t GetMovieTimeScale() const;
    int32_t GetMovieTimeIndex() const;
    void SetMovieTimeIndex(int32_t index);
    int32_t GetMovieLengthIndex() const;
    // Puts a clock of the caller in place of the steady clock (tests).
    void SetClock(double (*now)(void* context), void* context);
    // Media times of the picture on show and of the sound heard; true when
    // both are known (-1 for one that is not).
    bool presentedTimes(double* picture, double* sound) const;

    // Sizes and the view.
    int GetWidth() const;
    int GetHeight() const;
    int GetNaturalWidth() const;
    int GetNaturalHeight() const;
    int SetMovieFullScreen(bool on);
    int SetMovieRect(int top, int left, int right, int bottom);

    // A width x height x 3 RGB picture of the frame at the given time (cut
    // to whole seconds), top row first; null when the movie is not open or no
    // frame can be decoded. The caller frees it.
    unsigned char* GetThumbnail(float seconds, int width, int height, const std::string& path, bool save);

    // Clips. The single clip is written on a worker thread of its own and
    // returns at once; its progress and done code reach the program's
    // callbacks on the main thread. A done code that comes before its callback
    // is registered is kept until it is.
    // Starts saving the clip on a thread of its own; once EndClipSaves() was
    // called, the save ends cancelled without writing.
    int SaveClipToMovie(const std::string& destination, float start, float end);
    // Ends the clip saves of the process: none writes from now on, the
    // running ones stop at their next packet (leaving no file) and are waited
    // for at most timeoutMs. True when none runs any more.
    static bool EndClipSaves(int timeoutMs);
    // The part of the source that the last single clip holds, seconds; false
    // when no clip was written.
    bool savedClipRange(float* start, float* end) const;
    // Clip lists: shown ranges accumulate; a saved list is written at once
    // and reports 0 or -1 through the done callback.
    int ApplyClipsToMovie(bool on, int count, const QTCLip* clips);
    int SaveClipsToMovie(const std::string& destination, int count, const QTCLip* clips);

    // The GPS text track and 'mdta' metadata items, read and written in the
    // movie file at once. Results: seconds of the sample or -1.0; 0 or -1.
    float GetNextMetaData(QTMetaData* record, float unused);
    int GetTextData(VMovieTextData* request);
    int SetTextData(VMovieTextData* request);
    int GetMovieData(VMovieTextData* request);
    int SetMovieData(VMovieTextData* request);
    int RemoveMovieData(VMovieTextData* request);

    // Callbacks.
    void SetStartedPlayingCallbackFunc(QTP_PlaybackCallback function, void* context);
    void SetStoppedPlayingCallbackFunc(QTP_PlaybackCallback function, void* context);
    void SetPositionChangedCallbackFunc(QTP_MediaTimeCallback function, void* context);
    void SetSaveClipDoneCallbackFunc(QTP_SaveClipDoneCallback function, void* context);
    void SetSaveClipProgressCallbackFunc(QTP_SaveClipProgressCallback function, void* context);

private:
    ~QTKitCall();

    // The position timer: every 0.5 s on the main thread while the movie is
    // open, it reports position changes and the end of playing.
    void startPositionTimer();
    void stopPositionTimer();
    void MovieTimerCallback();
    void MovieCheckedStoppedCallback();

    static float wholeSeconds(const MovieTime& time);
    void saveClipDelegate();
    void postCallback(std::function<void()> call);

    struct TextTrackCache;
    struct PendingText;
    void dropTextCache();
    bool flushPendingText();
    void flushPendingTextLater(unsigned generation);
    MovieBoxes::MovieReader* textReader();
    int GetGPSTextTrackMedia();
    float nextMetaData(QTMetaData* record);
    int removeGpsTextTrack();
    int AddTextTrack(const char* text, int length, intptr_t durationMs, uint32_t startMs);
    int removeMovieData(const QByteArray& key);
    void fireSaveClipProgress(int percent);
    void fireSaveClipDone(int code);
    MovieTime movieTimeAt(float seconds) const;
    void openDelegate();
    void closeDelegate();
    void fireStartedPlaying();
    void fireStoppedPlaying();
    void fireMediaTimeChanged(float seconds);
    // Playback: the core plays the movie; it is made with the view at open,
    // for a windowless movie at the first play or step. Call with mLock held.
    reelvane::PlaybackCore* ensureCore();
    void movieDidEndNotification();
    void refreshMovieTime();
    void createView(void* hostView);
    void dropView();
    void applyFullScreen(bool on);

    std::atomic<int> mReferences{1};
    mutable std::mutex mLock;          // the movie and every field below up to the callbacks
    mutable std::mutex mCallbackLock;  // the callbacks, their contexts and the pending done code
    std::condition_variable mCallbacksRegistered;
    bool mClosing = false;             // under mCallbackLock: a close ends the wait for callbacks
    std::atomic<bool> mCallbacksClosed{false}; // the handle was closed: no callback reaches the caller any more

    reelvane::MovieFile mMovie;
    reelvane::FrameConverter mConverter;
    bool mHasView = false;             // the movie is attached to its (possibly hidden) view
    void* nsview = nullptr;
    std::string movieName;
    // The position timer's bookkeeping has a lock of its own, so the main
    // thread never waits behind a decode that holds mLock on another thread.
    std::mutex mTimerLock;             // taken after mLock when both are needed
    QTimer* movieNSTimer = nullptr;    // lives on the main thread
    unsigned mTimerGeneration = 0;     // a timer started for an older opening is dropped
    MovieTime mMovieTime;              // the movie's own clock
    MovieTime currqttime;
    MovieTime prevqttime;
    int mwidth = 0;
    int mheight = 0;
    int mnaturalwidth = 0;
    int mnaturalheight = 0;
    float mduration = 0.0f;
    float volumeVal = 0.0f;
    int ismuted = 0;
    int isplaying = 0;
    float currentmediatime = 0.0f;
    float prevmediatime = 0.0f;
    float prevmediatimeCheck = 0.0f;
    bool firedStopCheckTimer = false;
    int mtop = 0;
    int mleft = 0;
    int mright = 0;
    int mbottom = 0;
    float mestartPos = 0.0f;
    float msendPos = 0.0f;
    std::string mclipfullpathName;
    bool mclipCancelled = false;
    bool mHaveSavedClip = false;
    float mSavedClipStart = 0.0f;
    float mSavedClipEnd = 0.0f;
    bool mclipsOn = false;
    std::vector<QTCLip> mClipList;     // the ranges shown when mclipsOn is set
    float mThumbPosition = 0.0f;
    int mThumbwidth = 0;
    int mThumbheight = 0;
    std::string mThumbfullPathName;
    bool mThumbsave = false;
    float mplayrate = 0.0f;
    bool misOpen = false;
    bool movieFullScreen = false;
    bool mLoop = false;
    double mSeekSeconds = 0.0;         // the exact position while no core plays
    int mDecoderThreads = 0;           // of the core's pictures; 0: as many as the cores
    std::shared_ptr<reelvane::SwitchableTimeSource> mTimeSource;
    bool mTestClock = false;
    std::unique_ptr<reelvane::PlaybackCore> mCore;
    std::shared_ptr<reelvane::FrameSlot> mFrameSlot;
    // The view and its windows are touched on the GUI thread only; other
    // threads hand them copies of these guarded pointers.
    QPointer<QWidget> mHost;
    QPointer<reelvane::PictureHost> mView;
    QPointer<QWidget> mFullScreenWindow;
    GPSDataRec gpsDataRec{};           // accumulates over every GPS sample read
    TextTrackCache* mTextCache = nullptr;
    PendingText* mPendingText = nullptr;   // GPS samples not yet written
    unsigned mPendingTextGeneration = 0;   // the idle write of an older burst is dropped

    QTP_PlaybackCallback StartedPlayingCB = nullptr;
    QTP_PlaybackCallback StoppedPlayingCB = nullptr;
    QTP_MediaTimeCallback PositionChangedCB = nullptr;
    QTP_SaveClipDoneCallback SaveClipDoneCB = nullptr;
    QTP_SaveClipProgressCallback SaveClipProgressCB = nullptr;
    void* startedPlayingRef = nullptr;
    void* stoppedPlayingdRef = nullptr;
    void* positionChangedRef = nullptr;
    void* saveClipDoneChangedRef = nullptr;
    void* saveClipProgressChangedRef = nullptr;
    bool mHasPendingDone = false;
    int mPendingDone = 0;
};

// Holds one reference to a controller for the length of a call.
class QTKitCallRef
{
public:
    explicit QTKitCallRef(QTKitCall* controller = nullptr) : mController(controller) {}
    ~QTKitCallRef()
    {
        if (mController)
            mController->release();
    }
    QTKitCallRef(const QTKitCallRef&) = delete;
    QTKitCallRef& operator=(const QTKitCallRef&) = delete;
    QTKitCall* operator->() const { return mController; }
    QTKitCall* get() const { return mController; }
    explicit operator bool() const { return mController != nullptr; }

private:
    QTKitCall* mController;
};
