#pragma once

#include "AudioOutput.h"
#include "PlaybackClock.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace reelvane
{

class BufferPools;

// The playback of one movie: a reader thread demuxes into bounded packet
// queues, a video and a sound thread decode them (pictures converted to RGB,
// sound resampled at the playback rate into the sound output), and a
// presenter thread shows each picture when the media clock reaches it.
//
// The sound output is the master while a sound device plays: the media
// clock runs from the time source and is steered gently toward the sound
// heard, never by a jump. Without a device (or without sound) the clock runs
// from the time source alone and the silent sink follows it. Seeks are frame-accurate: decoding
// starts at the key frame before the target and the picture shown at the
// target is presented, playing or paused.
//
// All operations may be called from any thread. The listeners are called on
// the presenter thread, without any lock of the core held.
class PlaybackCore
{
public:
    struct Options
    {
        std::shared_ptr<TimeSource> time;  // null: the steady clock
        SoundSink sound = SoundSink::System; // where the sound goes
        bool withAudio = true;             // decode and present the sound
        int videoThreads = 0;              // threads decoding the pictures; 0: as many as the cores
    };
    struct Stats
    {
        int64_t framesShown = 0;
        int64_t framesDropped = 0; // pictures that were due but never shown
    };
    // One picture put on show: wall time of the time source and its media time.
    struct Presented
    {
        double wall;
        double media;
        double audioHeard; // media time of the sound heard then, -1 without one
        double clock;      // the media clock then
        double passGap;    // time source seconds since the presenter's previous look
        int skipped;       // pictures passed over for this one
        int skippedWaiting; // of these, the ones already decoded at the previous look
        double arrivedLate; // seconds the picture came from the decoder after its time
    };

    explicit PlaybackCore(Options options);
    ~PlaybackCore();
    PlaybackCore(const PlaybackCore&) = delete;
    PlaybackCore& operator=(const PlaybackCore&) = delete;

    bool open(const std::string& path);
    // Ends the threads and frees the movie; the sound output is waited for
    // at most timeoutMs (-1: its usual bound).
    void close(int timeoutMs = -1);
    // The end of the engine: every core's threads are asked to end at once
    // and waited for, then every core is closed (its sound output too), all
    // within timeoutMs; no core opens a movie any more. True when no thread
    // of the engine runs any more.
    static bool endAll(int timeoutMs);
    bool isOpen() const { return mFormat != nullptr; }

    // A new picture is on show.
    void setFrameListener(std::function<void()> listener);
    // The size (in device pixels) the pictures are shown at: each is
    // converted at most at that size, never larger than the movie's own. An
    // empty size, or no source, converts at the movie's size. Called on the
    // decoding thread for each picture; set before open().
    void setShownSizeSource(std::function<QSize()> source);
    // Playing stopped at the end of the movie (or of the last clip range).
    void setEndListener(std::function<void()> listener);

    void play();
    void pause();
    // Playing was asked for and has not stopped (by pause or at the end).
    bool isPlaying() const;
    // Only rates above 0 are taken; false otherwise.
    bool setRate(double rate);
    double rate() const;
    void seek(double seconds);
    // One picture forward or back; pauses first.
    void step(int direction);
    void setLoop(bool on);
    bool loop() const;
    void setVolume(float volume, bool muted);
    // Ranges of the movie (seconds) played one after another instead of the
    // whole movie; an empty list plays the whole movie again.
    void setRanges(std::vector<std::pair<double, double>> ranges);

    // The media clock, seconds from the start of the movie.
    double position() const;
    // Exact length in seconds (0 when unknown).
    double duration() const { return mDuration; }
    // The picture on show and its media time; a null image before the first.
    QImage currentImage(double* media = nullptr) const;
    int64_t shownSerial() const { return mShownCount.load(); }

    // Presents every picture as soon as it is decoded, without the clock
    // (for measuring the decoding alone). Set before play().
    void setFreeRun(bool on);
    // Playing has ended and every picture was presented.
    bool atEnd() const;
    Stats stats() const;
    // Keeps a record of every picture put on show (for measurements).
    void setKeepPresentationLog(bool on);
    std::vector<Presented> presentationLog() const;
    bool audioIsNullSink() const;
    // The media time of the sound being heard; false without one.
    bool heardPosition(double* media) const;
    // The sound goes to the silent sink (which follows the clock) instead of
    // the sink chosen at opening, or back; for a time source driven by hand.
    void setSilentSound(bool on);
    // For measuring the simulated sound device: the media time it truly
    // played at the given time, and the seconds it ran dry.
    bool trueHeardAt(double wall, double* media) const;
    double soundStarvedSeconds(double until = 1e300) const;
    // The time source changed: the clock goes on from the given position.
    void rebaseClock(double position);

private:
    struct PacketItem
    {
        AVPacket* packet = nullptr; // null with eof or flush
        int serial = 0;
        bool eof = false;
        bool flush = false;
        double target = 0.0; // with flush: the seek target
    };
    struct PacketQueue
    {
        std::mutex lock;
        std::condition_variable ready;
        std::deque<PacketItem> items;
        size_t bytes = 0;
        void push(PacketItem item);
        bool pop(PacketItem* item, const std::atomic<bool>& quit);
        void clear();
        size_t count();
        size_t byteCount();
    };
    struct Frame
    {
        double pts = 0.0;
        int serial = 0;
        double decoded = 0.0; // time source seconds when it was ready
        QImage image;
        QSize decodedSize; // the picture's size before its conversion
    };

    static bool ending();
    void startThreads();
    void askThreadsToQuit();
    // Waits up to timeoutMs until the threads of the core have left their
    // loops.
    bool threadsEnded(int timeoutMs);
    void stopThreads();
    void readLoop();
    void videoLoop();
    void audioLoop();
    void presentLoop();
    bool present(std::function<void()>* notify);
    // The media time of the picture on show when it is to be converted
    // again for a view that has grown; -1 otherwise.
    double refreshTimeLocked();
    // Decodes the picture on show (at that media time) again, for the size
    // the view has now; nothing else changes.
    void redecodeShownLocked(double picture);
    void seekLocked(double seconds);
    // The decoding starts again at the picture shown at `picture` and the
    // sound heard from `sound` (media seconds); what was decoded goes.
    void restartDecodingLocked(double picture, double sound);
    // A seek with the state lock held: the range that holds the time plays on.
    void seekInRangeLocked(double seconds);
    void startRunningLocked();
    void stopRunningLocked();
    void showLocked(Frame&& frame, int skipped = 0, int skippedWaiting = 0, double arrivedLate = 0.0);
    void steerLocked(double* position);
    void endLocked(double at, std::function<void()>* notify);
    // `pictures`, when given, holds the memory of the decoded pictures.
    bool openDecoder(int stream, AVCodecContext** decoder, bool frameThreads, BufferPools* pictures = nullptr);
    bool emitVideo(AVFrame* frame, int serial);
    // A picture of that size shown before and let go by everyone; null when
    // there is none.
    QImage spareImage(QSize size);
    // A new picture of that size in a mapping of its own (unmapped when the
    // last copy goes); null when there is no room.
    QImage mappedImage(QSize size);
    bool emitAudio(AVFrame* frame, int serial, double target);
    double ptsSeconds(int64_t pts, int stream) const;
    void wake();
    std::function<void()> frameListener() const;

    Options mOptions;
    std::shared_ptr<TimeSource> mTime;
    MediaClock mClock;
    std::unique_ptr<AudioOutput> mAudio;

    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mVideoDecoder = nullptr;
    AVCodecContext* mAudioDecoder = nullptr;
    // The memory of the decoded pictures: mappings of their own, kept while
    // the movie is open and unmapped when it closes.
    std::unique_ptr<BufferPools> mDecodedBuffers;
    SwsContext* mScaler = nullptr;
    QSize mScalerSource;
    QSize mScalerTarget;
    int mScalerFormat = -1;
    SwrContext* mResampler = nullptr;
    int mVideoStream = -1;
    int mAudioStream = -1;
    double mStart = 0.0;    // media time 0 in stream seconds
    double mVideoBase = 0.0; // seconds per time-base tick
    double mAudioBase = 0.0;
    double mDuration = 0.0;

    std::thread mReader;
    std::thread mVideoDecoding;
    std::thread mAudioDecoding;
    std::thread mPresenter;
    std::atomic<bool> mQuit{false};
    std::mutex mThreadsLock;
    std::condition_variable mThreadsEnded;
    int mThreadsRunning = 0; // under mThreadsLock once they run
    std::atomic<int> mSerial{0};
    std::atomic<int> mVideoEofSerial{-1};
    std::atomic<int> mAudioEofSerial{-1};

    PacketQueue mVideoPackets;
    PacketQueue mAudioPackets;
    std::mutex mReadLock; // the seek request and the reader's wake-up
    std::condition_variable mReadWake;
    bool mSeekPending = false;
    double mSeekTarget = 0.0;      // the picture shown there
    double mSeekSoundTarget = 0.0; // the sound heard from there
    int mSeekSerial = 0;

    // Decoded pictures waiting for their time.
    std::mutex mFrameLock;
    std::condition_variable mFrameRoom;
    std::deque<Frame> mFrames;
    std::vector<QImage> mSpareImages;

    // The presenter's state.
    mutable std::mutex mStateLock;
    std::condition_variable mStateWake;
    bool mWake = false;
    bool mPlaying = false;
    bool mAwaitFirstFrame = true;
    bool mRedecodingShown = false; // the first picture awaited is the shown one, for a new size
    bool mEnded = false;
    bool mLoop = false;
    bool mFreeRun = false;
    bool mKeepLog = false;
    bool mSilentSound = false;
    bool mAwaitPictures = false; // the device waits for the decoder's first pictures
    bool mAwaitSound = false;   // the clock waits for the device's first period
    double mSteerFrom = 0.0;    // no steering before this time (sound skipped ahead)
    double mSoundWaitFrom = 0.0; // the start of the current wait for pictures or sound
    double mLastSteer = -1.0;
    double mLastPass = -1.0;    // the presenter's previous look at the running clock
    double mPassGap = 0.0;      // and the time between its last two looks
    bool mStepBack = false;     // the seek in flight is a step back
    int mStepPending = 0;
    std::vector<std::pair<double, double>> mRanges;
    size_t mRangeIndex = 0;
    Frame mShown;
    bool mHaveShown = false;
    std::atomic<int64_t> mShownCount{0};
    Stats mStats;
    std::vector<Presented> mLog;
    std::function<void()> mFrameListener;
    std::function<void()> mEndListener;
    std::function<QSize()> mShownSizeSource;
    QSize mRefreshedFor; // the view size the picture on show was converted again for
};

} // namespace reelvane
