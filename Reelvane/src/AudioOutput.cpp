#include "AudioOutput.h"

#include "EngineThreads.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QIODevice>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <random>

namespace reelvane
{

namespace
{
constexpr int kPumpMs = 10;
// How long the sink's thread may take to open or close a device: the
// device layer answers at once; the bound only guards against one that hangs.
constexpr int kDeviceWaitMs = 5000;
// How long the device's reports are used for the heard position: long
// enough to see each phase of the pump against the device's periods, short
// enough to forget a stretch the device ran dry.
constexpr double kReportWindow = 0.5;
// How much of what was handed to the simulated device is remembered for
// measurements.
constexpr size_t kHistoryBound = 20000;

// The system's sound device through Qt Multimedia.
class QtSoundDevice : public SoundDevice
{
public:
    static std::unique_ptr<QtSoundDevice> open(int sampleRate, int channels, QObject* parent)
    {
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setCodec(QStringLiteral("audio/pcm"));
        if (!device.isFormatSupported(format))
            return nullptr;
        auto* output = new QAudioOutput(device, format, parent);
        output->setBufferSize(sampleRate * channels * 2 / 10); // 100 ms
        QIODevice* io = output->start();
        if (!io || output->error() != QAudio::NoError) {
            delete output;
            return nullptr;
        }
        return std::unique_ptr<QtSoundDevice>(new QtSoundDevice(output, io, 2 * channels));
    }
    ~QtSoundDevice() override
    {
        mOutput->stop();
        delete mOutput;
    }
    int64_t bufferFrames() override { return mOutput->bufferSize() / mFrameBytes; }
    int64_t framesFree() override { return mOutput->bytesFree() / mFrameBytes; }
    int64_t write(const int16_t* samples, int64_t frames) override
    {
        const qint64 written = mIo->write(reinterpret_cast<const char*>(samples), frames * mFrameBytes);
        return written > 0 ? written / mFrameBytes : 0;
    }
    void suspend() override { mOutput->suspend(); }
    void resume() override { mOutput->resume(); }
    bool isSuspended() override { return mOutput->state() == QAudio::SuspendedState; }

private:
    QtSoundDevice(QAudioOutput* output, QIODevice* io, int frameBytes)
        : mOutput(output), mIo(io), mFrameBytes(frameBytes)
    {
    }
    QAudioOutput* mOutput;
    QIODevice* mIo;
    int mFrameBytes;
};
AudioOutput::DeviceOpener& systemDeviceOpener()
{
    static AudioOutput::DeviceOpener opener;
    return opener;
}

std::mutex& systemDeviceLock()
{
    static std::mutex lock;
    return lock;
}

AudioOutput::DeviceOpener systemDeviceForTesting()
{
    std::lock_guard<std::mutex> lock(systemDeviceLock());
    return systemDeviceOpener();
}
} // namespace

void AudioOutput::setSystemDeviceForTesting(DeviceOpener open)
{
    std::lock_guard<std::mutex> lock(systemDeviceLock());
    systemDeviceOpener() = std::move(open);
}

// A device simulated on the time source, for tests: at the start of each
// period (20 to 70 ms, drawn anew each time) it takes a period of frames
// out of its buffer of 100 ms, and they are heard 30 ms later, one after
// the other. Between periods its buffer does not change, so the sink sees
// the coarse steps a real device shows. What it truly played, and when it
// ran dry, is kept for measurements.
class AudioOutput::CoarseDevice : public SoundDevice
{
public:
    CoarseDevice(std::shared_ptr<TimeSource> time, int sampleRate)
        : mTime(std::move(time)), mSampleRate(sampleRate), mRandom(20240611)
    {
    }
    int64_t bufferFrames() override { return mSampleRate / 10; }
    int64_t framesFree() override
    {
        advance();
        return bufferFrames() - mBuffered;
    }
    int64_t write(const int16_t*, int64_t frames) override
    {
        advance();
        const int64_t taken = std::min(frames, bufferFrames() - mBuffered);
        mBuffered += taken;
        return taken;
    }
    void suspend() override
    {
        advance();
        mSuspended = true;
    }
    void resume() override
    {
        if (!mSuspended)
            return;
        mSuspended = false;
        // The first period starts with the next look at the device.
        mNextPeriod = -1.0;
    }
    bool isSuspended() override { return mSuspended; }
    double latency() override { return kLatency; }

    double starvedSeconds(double until) const
    {
        double starved = 0.0;
        for (const Period& period : mPeriods) {
            if (period.heardFrom + double(period.taken) / mSampleRate > until)
                break;
            starved += double(period.wanted - period.taken) / mSampleRate;
        }
        return starved;
    }
    // The output frame heard at the given time; false in a silence.
    bool frameHeardAt(double wall, int64_t* frame) const
    {
        for (auto it = mPeriods.rbegin(); it != mPeriods.rend(); ++it) {
            if (wall < it->heardFrom)
                continue;
            const int64_t offset = int64_t((wall - it->heardFrom) * mSampleRate);
            if (offset >= it->taken)
                return false;
            *frame = it->firstFrame + offset;
            return true;
        }
        return false;
    }
private:
    static constexpr double kLatency = 0.030;
    struct Period
    {
        double heardFrom;
        int64_t firstFrame;
        int64_t taken;
        int64_t wanted;
    };

    void advance()
    {
        if (mSuspended)
            return;
        const double now = mTime->now();
        if (mNextPeriod < 0.0) {
            // It starts once it has sound to play.
            if (mBuffered == 0)
                return;
            mNextPeriod = now;
        }
        std::uniform_real_distribution<double> length(0.020, 0.070);
        while (now >= mNextPeriod) {
            const double period = length(mRandom);
            const int64_t wanted = int64_t(std::llround(period * mSampleRate));
            const int64_t taken = std::min(wanted, mBuffered);
            mBuffered -= taken;
            mPeriods.push_back(Period{mNextPeriod + kLatency, mFramesTaken, taken, wanted});
            if (mPeriods.size() > 4000)
                mPeriods.pop_front();
            mFramesTaken += taken;
            mNextPeriod += period;
        }
    }

    std::shared_ptr<TimeSource> mTime;
    int mSampleRate;
    std::mt19937 mRandom;
    bool mSuspended = true;
    double mNextPeriod = -1.0;
    int64_t mBuffered = 0;
    int64_t mFramesTaken = 0;
    std::deque<Period> mPeriods;
};

// The owner leaves it when it goes while the sink's thread is still busy
// with the device: that thread then touches nothing of it.
struct AudioOutput::PumpLink
{
    std::mutex lock;
    AudioOutput* owner = nullptr;
};

// Who deletes the sink's thread object: the close, when the thread has
// ended by then; else the thread itself as its last act, once the close has
// given it up. Decided under one lock, so the end and the close never both
// miss it.
struct AudioOutput::ThreadEnd
{
    std::mutex lock;
    QThread* thread = nullptr;
    bool ended = false;
    bool givenUp = false;
};

// Lives on the sink's thread: owns the device and the pump timer.
class AudioOutput::Pump : public QObject
{
public:
    Pump(AudioOutput* owner, std::shared_ptr<PumpLink> link)
        : mLink(std::move(link)), mSink(owner->mSink), mTime(owner->mTime)
    {
    }

    // Runs on the sink's thread; false means "use the null sink".
    bool openDevice(int sampleRate, int channels)
    {
        switch (mSink) {
        case SoundSink::System:
            if (const AudioOutput::DeviceOpener open = systemDeviceForTesting())
                mDevice = open(sampleRate, channels);
            else
                mDevice = QtSoundDevice::open(sampleRate, channels, this);
            break;
        case SoundSink::CoarseTest:
            mDevice = std::make_unique<CoarseDevice>(mTime, sampleRate);
            break;
        case SoundSink::Silent:
            break;
        }
        std::lock_guard<std::mutex> owner(mLink->lock);
        // A device that opened after its owner gave up on it is not used.
        AudioOutput* output = mLink->owner;
        if (!output)
            return false;
        {
            std::lock_guard<std::mutex> lock(output->mLock);
            output->mDevice = mDevice.get();
        }
        output->mNullSink = !mDevice;
        mTimer = new QTimer(this);
        mTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(mTimer, &QTimer::timeout, this, [this] {
            std::lock_guard<std::mutex> owner(mLink->lock);
            if (mLink->owner)
                mLink->owner->tick();
        });
        mTimer->start(kPumpMs);
        return mDevice != nullptr;
    }
    void closeDevice()
    {
        {
            std::lock_guard<std::mutex> owner(mLink->lock);
            if (AudioOutput* output = mLink->owner) {
                std::lock_guard<std::mutex> lock(output->mLock);
                output->mDevice = nullptr;
            }
        }
        mDevice.reset();
    }

    QTimer* mTimer = nullptr;

private:
    const std::shared_ptr<PumpLink> mLink;
    const SoundSink mSink;
    const std::shared_ptr<TimeSource> mTime;
    std::unique_ptr<SoundDevice> mDevice;
};

AudioOutput::AudioOutput(std::shared_ptr<TimeSource> time, SoundSink sink) : mTime(std::move(time)), mSink(sink)
{
}

AudioOutput::~AudioOutput()
{
    stop();
}

bool AudioOutput::start(int sampleRate, int channels)
{
    stop();
    if (sampleRate <= 0 || channels <= 0)
        return false;
    mSampleRate = sampleRate;
    mChannels = channels;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mHeard = false;
        mLastTick = -1.0;
        mSkipUntil = -1.0;
        mWritten.clear();
        mHistory.clear();
        mReports.clear();
        mFramesWritten = mFramesAtFlush = mTaken = 0;
        mLastDeviceTick = -1.0;
        mStarved = 0.0;
        mStarvedLog.clear();
    }
    mPumpLink = std::make_shared<PumpLink>();
    mPumpLink->owner = this;
    mPump = new Pump(this, mPumpLink);
    // The pump and its device go with the sink's thread, as its last act,
    // whenever its event loop ends: also when the close gave up waiting for
    // it (a device call that hung) and the thread ends later on its own.
    auto pumpEnded = std::make_shared<std::promise<void>>();
    mPumpEnded = pumpEnded->get_future();
    Pump* ending = mPump;
    auto threadEnd = std::make_shared<ThreadEnd>();
    mThreadEnd = threadEnd;
    mThread = startEventThread("reelvane audio", [ending, pumpEnded, threadEnd] {
        ending->closeDevice();
        delete ending;
        pumpEnded->set_value();
        std::lock_guard<std::mutex> lock(threadEnd->lock);
        threadEnd->ended = true;
        if (threadEnd->givenUp)
            threadEnd->thread->deleteLater();
    });
    {
        std::lock_guard<std::mutex> lock(threadEnd->lock);
        threadEnd->thread = mThread;
    }
    mPump->moveToThread(mThread);
    // The promise is shared with the sink's thread: a device that answers
    // after the wait below gave up still writes into a live one.
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> result = opened->get_future();
    Pump* pump = mPump;
    QMetaObject::invokeMethod(mPump, [pump, sampleRate, channels, opened] {
        opened->set_value(pump->openDevice(sampleRate, channels));
    }, Qt::QueuedConnection);
    if (result.wait_for(std::chrono::milliseconds(kDeviceWaitMs)) == std::future_status::ready)
        result.get();
    return true;
}

void AudioOutput::stop(int timeoutMs)
{
    if (!mThread)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    // What is left of the caller's bound, at most the usual wait.
    const auto waitMs = [&]() {
        if (timeoutMs < 0)
            return kDeviceWaitMs;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        return int(std::max<int64_t>(0, std::min<int64_t>(kDeviceWaitMs, left)));
    };
    // The device is closed on the sink's thread as it ends, waited for
    // within a bound: a device layer that hangs keeps the thread, not the
    // caller, and the thread still closes the device once the call returns.
    mThread->quit();
    const bool deviceClosed = mPumpEnded.wait_for(std::chrono::milliseconds(waitMs())) == std::future_status::ready;
    if (!deviceClosed) {
        std::lock_guard<std::mutex> owner(mPumpLink->lock);
        mPumpLink->owner = nullptr;
    }
    mPumpLink.reset();
    mPump = nullptr;
    mPumpEnded = std::future<void>();
    if (deviceClosed && mThread->wait(unsigned(waitMs()))) {
        delete mThread;
    } else {
        // Still at work on the device: the thread deletes its object as it
        // ends (a running thread must not be destroyed), and what it uses of
        // this object is no longer touched once the pump is gone. A thread
        // that ended meanwhile is only leaving its end: its object goes now.
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(mThreadEnd->lock);
            ended = mThreadEnd->ended;
            mThreadEnd->givenUp = !ended;
        }
        if (ended)
            delete mThread;
    }
    mThread = nullptr;
    mThreadEnd.reset();
    std::lock_guard<std::mutex> lock(mLock);
    mChunks.clear();
    mQueuedValues = 0;
    mRoom.notify_all();
}

void AudioOutput::setSink(SoundSink sink)
{
    const int sampleRate = mSampleRate;
    const int channels = mChannels;
    stop();
    mSink = sink;
    start(sampleRate, channels);
}

void AudioOutput::flush()
{
    std::lock_guard<std::mutex> lock(mLock);
    mChunks.clear();
    mQueuedValues = 0;
    mHeard = false;
    mNullBehind = 0;
    mSkipUntil = -1.0;
    mWritten.clear();
    mFramesAtFlush = mFramesWritten;
    mRoom.notify_all();
}

void AudioOutput::setRunning(bool running)
{
    // The null sink counts from the moment the clock starts, not from its
    // next tick, so that it starts in step with the pictures.
    const double now = running ? mTime->now() : -1.0;
    std::lock_guard<std::mutex> lock(mLock);
    mRunning = running;
    mLastTick = now;
    mNullBehind = 0;
}

void AudioOutput::setVolume(float volume)
{
    std::lock_guard<std::mutex> lock(mLock);
    mVolume = std::max(0.0f, std::min(volume, 1.0f));
}

double AudioOutput::setRate(double rate)
{
    const double now = mTime->now();
    std::lock_guard<std::mutex> lock(mLock);
    mRate = rate;
    // What the device holds was made at the old rate and is heard first.
    return secondsUntilHeardLocked(mFramesWritten, now);
}

bool AudioOutput::presentedPosition(double* media) const
{
    const double now = mTime->now();
    std::lock_guard<std::mutex> lock(mLock);
    if (mDevice && mRunning) {
        bool known = false;
        const double heard = heardFramesLocked(now, &known);
        double at = 0.0;
        if (!known || !mediaOfFrameLocked(int64_t(std::floor(heard)), &at))
            return false;
        // The fraction of a frame counts too: the position moves smoothly.
        *media = at + (heard - std::floor(heard)) * mRate / mSampleRate;
        return true;
    }
    if (!mHeard)
        return false;
    *media = mHeardMedia;
    return true;
}

double AudioOutput::queuedSeconds() const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mSampleRate <= 0 || mChannels <= 0)
        return 0.0;
    const double head = mChunks.empty() ? 0.0 : mChunks.front().position;
    return std::max(0.0, double(mQueuedValues) / mChannels - head) / mSampleRate;
}

double AudioOutput::secondsBeforeFresh() const
{
    const double now = mTime->now();
    std::lock_guard<std::mutex> lock(mLock);
    return secondsUntilHeardLocked(mFramesAtFlush, now);
}

double AudioOutput::heldSeconds() const
{
    const double now = mTime->now();
    std::lock_guard<std::mutex> lock(mLock);
    return secondsUntilHeardLocked(mFramesWritten, now);
}

// Seconds until a playing device reaches the given output frame; 0 while
// that cannot be told.
double AudioOutput::secondsUntilHeardLocked(int64_t frame, double now) const
{
    bool known = false;
    const double heard = mDevice && mRunning ? heardFramesLocked(now, &known) : 0.0;
    return known ? std::max(0.0, double(frame) - heard) / mSampleRate : 0.0;
}

void AudioOutput::skipUntil(double media)
{
    std::lock_guard<std::mutex> lock(mLock);
    mSkipUntil = std::max(mSkipUntil, media);
    skipPassedLocked();
}

void AudioOutput::skipPassedLocked()
{
    if (mSkipUntil < 0.0 || mSampleRate <= 0)
        return;
    while (!mChunks.empty()) {
        Chunk& chunk = mChunks.front();
        if (chunk.mediaStart + chunk.position / mSampleRate >= mSkipUntil)
            break;
        const double to = (mSkipUntil - chunk.mediaStart) * mSampleRate;
        if (to < double(chunk.frames(mChannels))) {
            chunk.position = to;
            break;
        }
        mQueuedValues -= chunk.samples.size();
        mChunks.pop_front();
    }
    mRoom.notify_all();
}

bool AudioOutput::trueHeardAt(double wall, double* media) const
{
    std::lock_guard<std::mutex> lock(mLock);
    const auto* device = mSink == SoundSink::CoarseTest ? static_cast<const CoarseDevice*>(mDevice) : nullptr;
    int64_t frame = 0;
    if (!device || !device->frameHeardAt(wall, &frame))
        return false;
    for (auto it = mHistory.rbegin(); it != mHistory.rend(); ++it) {
        if (frame >= it->firstFrame && frame < it->firstFrame + it->frames) {
            *media = it->mediaStart + double(frame - it->firstFrame) * it->rate / mSampleRate;
            return true;
        }
    }
    return false;
}

double AudioOutput::starvedSeconds(double until) const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mSink == SoundSink::CoarseTest && mDevice)
        return static_cast<const CoarseDevice*>(mDevice)->starvedSeconds(until);
    double starved = 0.0;
    for (const auto& entry : mStarvedLog) {
        if (entry.first > until)
            break;
        starved = entry.second;
    }
    return starved;
}

void AudioOutput::tick()
{
    const double now = mTime->now();
    if (mNullSink)
        tickNull(now);
    else
        tickDevice(now);
}

template <typename Stretch>
int64_t AudioOutput::pullLocked(int64_t frames, int16_t* out, Stretch stretch)
{
    skipPassedLocked();
    int64_t made = 0;
    const double step = mRate;
    while (made < frames && !mChunks.empty()) {
        Chunk& chunk = mChunks.front();
        const int64_t count = chunk.frames(mChannels);
        if (chunk.position >= double(count)) {
            // The read head goes on into the next chunk by what it passed.
            const double carry = chunk.position - double(count);
            mQueuedValues -= chunk.samples.size();
            mChunks.pop_front();
            if (!mChunks.empty())
                mChunks.front().position += carry;
            continue;
        }
        // The frame after the last of a chunk is the first of the next.
        const int16_t* next = mChunks.size() > 1 ? mChunks[1].samples.data() : nullptr;
        const int64_t first = made;
        const double mediaStart = chunk.mediaStart + chunk.position / mSampleRate;
        while (made < frames && chunk.position < double(count)) {
            if (out) {
                const int64_t index = int64_t(chunk.position);
                const double fraction = chunk.position - double(index);
                const int16_t* a = chunk.samples.data() + index * mChannels;
                const int16_t* b = index + 1 < count ? a + mChannels : (next ? next : a);
                int16_t* to = out + made * mChannels;
                for (int c = 0; c < mChannels; ++c)
                    to[c] = int16_t(std::lround((a[c] + (b[c] - a[c]) * fraction) * mVolume));
            }
            chunk.position += step;
            ++made;
        }
        stretch(first, made - first, mediaStart);
    }
    return made;
}

// The null sink takes the samples the time that passed would have played.
// Samples that come late (the decoder fell behind) are skipped as far as
// that time reaches, as the pictures are: the sound stays in step with the
// clock instead of falling behind for good.
void AudioOutput::tickNull(double now)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mRunning) {
        mLastTick = -1.0;
        return;
    }
    if (mLastTick < 0.0) {
        mLastTick = now;
        return;
    }
    int64_t frames = int64_t((now - mLastTick) * mSampleRate);
    if (frames < 0)
        return;
    mLastTick += double(frames) / mSampleRate;
    frames += mNullBehind;
    mNullBehind = 0;
    if (frames == 0)
        return;
    double end = mHeardMedia;
    const int64_t taken = pullLocked(frames, nullptr, [&](int64_t, int64_t stretch, double mediaStart) {
        end = mediaStart + double(stretch) * mRate / mSampleRate;
    });
    if (taken > 0) {
        // The sound heard reaches the end of what was taken.
        mHeard = true;
        mHeardMedia = end;
    }
    mNullBehind = frames - taken;
    mRoom.notify_all();
}

void AudioOutput::tickDevice(double now)
{
    SoundDevice* device = mDevice;
    if (!device)
        return;
    std::lock_guard<std::mutex> lock(mLock);
    if (!mRunning) {
        if (!device->isSuspended())
            device->suspend();
        mLastDeviceTick = -1.0;
        return;
    }
    if (device->isSuspended()) {
        device->resume();
        // The device's reports from before the pause say nothing about when
        // it takes sound again.
        mReports.clear();
        mTaken = mFramesWritten - std::max<int64_t>(0, device->bufferFrames() - device->framesFree());
    }
    // The device ran dry when more time passed since the last tick than it
    // had sound to play then: its sound stood still for the rest (kept for
    // measurements; the clock follows the sound it plays).
    if (mLastDeviceTick >= 0.0) {
        const double dry = now - mLastDeviceTick - mLastBuffered;
        if (dry > 0.005) {
            mStarved += dry;
            mStarvedLog.emplace_back(now, mStarved);
            if (mStarvedLog.size() > kHistoryBound)
                mStarvedLog.pop_front();
        }
    }
    int64_t room = device->framesFree();
    std::vector<int16_t> scratch(size_t(std::max<int64_t>(0, room)) * mChannels);
    std::vector<Written> stretches;
    const int64_t made = pullLocked(room, scratch.data(), [&](int64_t first, int64_t frames, double mediaStart) {
        stretches.push_back(Written{mFramesWritten + first, frames, mediaStart, mRate});
    });
    if (made > 0) {
        const int64_t written = device->write(scratch.data(), made);
        for (Written& w : stretches) {
            // Sound the device would not take is lost, as a device that
            // runs late would lose it.
            w.frames = std::max<int64_t>(0, std::min(w.frames, mFramesWritten + written - w.firstFrame));
            if (w.frames == 0)
                continue;
            mWritten.push_back(w);
            if (mSink == SoundSink::CoarseTest) {
                mHistory.push_back(w);
                if (mHistory.size() > kHistoryBound)
                    mHistory.pop_front();
            }
        }
        mFramesWritten += written;
    }
    // What the device took out of its buffer: a step means the frames it
    // had taken before are being heard now.
    const int64_t taken = mFramesWritten - std::max<int64_t>(0, device->bufferFrames() - device->framesFree());
    if (taken > mTaken) {
        mReports.push_back(Report{now, mTaken});
        mTaken = taken;
    }
    // What the device still has to play, for the next tick's look.
    bool heardKnown = false;
    const double heardNow = heardFramesLocked(now, &heardKnown);
    mLastDeviceTick = heardKnown ? now : -1.0;
    mLastBuffered = std::max(0.0, double(mFramesWritten) - heardNow) / mSampleRate;
    while (mReports.size() > 1 && mReports.front().wall < now - kReportWindow)
        mReports.pop_front();
    bool known = false;
    const double heard = heardFramesLocked(now, &known);
    while (mWritten.size() > 1 && mWritten[1].firstFrame <= int64_t(heard))
        mWritten.pop_front();
    double media = 0.0;
    if (known && mediaOfFrameLocked(int64_t(heard), &media)) {
        mHeard = true;
        mHeardMedia = media;
    }
    mRoom.notify_all();
}

// The frames heard at the given time. Each report of the device pins the
// frames heard when it came (they come late by up to a pump period, so
// each one is a bound from below); between reports the sound runs on with
// the time source. The best of the recent bounds is taken, never beyond
// what the device has taken.
double AudioOutput::heardFramesLocked(double now, bool* known) const
{
    *known = !mReports.empty();
    if (!*known)
        return 0.0;
    double best = -1e300;
    for (const Report& report : mReports)
        best = std::max(best, double(report.taken) + (now - report.wall) * mSampleRate);
    const double latency = mDevice ? mDevice->latency() * mSampleRate : 0.0;
    // Never beyond what the device was given. (Not capped at what it
    // reported taking: a device that reports late would stop the clock.)
    return std::max(0.0, std::min(best, double(mFramesWritten)) - latency);
}

bool AudioOutput::mediaOfFrameLocked(int64_t frame, double* media) const
{
    if (frame < mFramesAtFlush)
        return false;
    for (const Written& w : mWritten) {
        if (frame >= w.firstFrame && frame < w.firstFrame + w.frames) {
            *media = w.mediaStart + double(frame - w.firstFrame) * w.rate / mSampleRate;
            return true;
        }
    }
    // Past the last frame handed over: the device plays its end (or runs dry).
    if (!mWritten.empty() && frame >= mWritten.back().firstFrame + mWritten.back().frames) {
        const Written& w = mWritten.back();
        *media = w.mediaStart + double(w.frames) * w.rate / mSampleRate;
        return true;
    }
    return false;
}

} // namespace reelvane
