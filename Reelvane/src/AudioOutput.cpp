#include "AudioOutput.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QIODevice>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <future>

namespace reelvane
{

namespace
{
constexpr int kPumpMs = 10;
}

// Lives on the sink's thread: owns the device output and the pump timer.
class AudioOutput::Pump : public QObject
{
public:
    explicit Pump(AudioOutput* owner) : mOwner(owner) {}

    // Runs on the sink's thread; false means "use the null sink".
    bool openDevice(int sampleRate, int channels)
    {
        const bool opened = !mOwner->mNullSinkOnly && openOutput(sampleRate, channels);
        mOwner->mNullSink = !opened;
        mTimer = new QTimer(this);
        mTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(mTimer, &QTimer::timeout, this, [this] { mOwner->tick(); });
        mTimer->start(kPumpMs);
        return opened;
    }

    QTimer* mTimer = nullptr;
    QAudioOutput* mOutput = nullptr;
    QIODevice* mDevice = nullptr;

private:
    bool openOutput(int sampleRate, int channels)
    {
        const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(channels);
        format.setSampleSize(16);
        format.setSampleType(QAudioFormat::SignedInt);
        format.setByteOrder(QAudioFormat::LittleEndian);
        format.setCodec(QStringLiteral("audio/pcm"));
        if (!device.isFormatSupported(format))
            return false;
        mOutput = new QAudioOutput(device, format, this);
        mOutput->setBufferSize(sampleRate * channels * 2 / 10); // 100 ms
        mDevice = mOutput->start();
        if (!mDevice || mOutput->error() != QAudio::NoError) {
            delete mOutput;
            mOutput = nullptr;
            mDevice = nullptr;
            return false;
        }
        return true;
    }

    AudioOutput* mOwner;
};

AudioOutput::AudioOutput(std::shared_ptr<TimeSource> time, bool nullSinkOnly)
    : mTime(std::move(time)), mNullSinkOnly(nullSinkOnly)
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
    mThread = new QThread();
    mThread->setObjectName(QStringLiteral("reelvane audio"));
    mPump = new Pump(this);
    mPump->moveToThread(mThread);
    mThread->start();
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    QMetaObject::invokeMethod(mPump, [this, sampleRate, channels, &opened] {
        opened.set_value(mPump->openDevice(sampleRate, channels));
    }, Qt::QueuedConnection);
    // The sink's own thread answers at once; the bound only guards against
    // a device layer that hangs.
    if (result.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        result.get();
    return true;
}

void AudioOutput::stop()
{
    if (!mThread)
        return;
    Pump* pump = mPump;
    QMetaObject::invokeMethod(pump, [pump] {
        if (pump->mOutput)
            pump->mOutput->stop();
        delete pump;
    }, Qt::BlockingQueuedConnection);
    mPump = nullptr;
    mThread->quit();
    mThread->wait(5000);
    delete mThread;
    mThread = nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    mChunks.clear();
    mQueuedValues = 0;
    mRoom.notify_all();
}

void AudioOutput::flush()
{
    std::lock_guard<std::mutex> lock(mLock);
    mChunks.clear();
    mQueuedValues = 0;
    mHeard = false;
    mNullBehind = 0;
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
    {
        std::lock_guard<std::mutex> lock(mLock);
        mVolume = std::max(0.0f, std::min(volume, 1.0f));
    }
}

bool AudioOutput::presentedPosition(double* media) const
{
    std::lock_guard<std::mutex> lock(mLock);
    if (!mHeard)
        return false;
    *media = mHeardMedia;
    return true;
}

double AudioOutput::queuedSeconds() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mSampleRate > 0 && mChannels > 0 ? double(mQueuedValues) / mChannels / mSampleRate : 0.0;
}

void AudioOutput::tick()
{
    if (mNullSink)
        tickNull(mTime->now());
    else
        tickDevice();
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
    while (frames > 0 && !mChunks.empty()) {
        Chunk& chunk = mChunks.front();
        const int64_t left = int64_t(chunk.samples.size() - chunk.offset) / mChannels;
        const int64_t take = std::min(left, frames);
        chunk.offset += size_t(take) * mChannels;
        mQueuedValues -= size_t(take) * mChannels;
        frames -= take;
        mHeard = true;
        mHeardMedia = chunk.mediaStart + double(chunk.offset / mChannels) * chunk.rate / mSampleRate;
        if (chunk.offset >= chunk.samples.size())
            mChunks.pop_front();
    }
    mNullBehind = frames;
    mRoom.notify_all();
}

void AudioOutput::tickDevice()
{
    QAudioOutput* output = mPump ? mPump->mOutput : nullptr;
    QIODevice* device = mPump ? mPump->mDevice : nullptr;
    if (!output || !device)
        return;
    std::unique_lock<std::mutex> lock(mLock);
    if (!mRunning) {
        if (output->state() == QAudio::ActiveState || output->state() == QAudio::IdleState) {
            lock.unlock();
            output->suspend();
        }
        return;
    }
    if (output->state() == QAudio::SuspendedState) {
        lock.unlock();
        output->resume();
        lock.lock();
    }
    const int frameBytes = 2 * mChannels;
    int64_t room = output->bytesFree() / frameBytes;
    std::vector<int16_t> scratch;
    while (room > 0 && !mChunks.empty()) {
        Chunk& chunk = mChunks.front();
        const int64_t left = int64_t(chunk.samples.size() - chunk.offset) / mChannels;
        const int64_t take = std::min(left, room);
        scratch.assign(chunk.samples.begin() + chunk.offset, chunk.samples.begin() + chunk.offset + take * mChannels);
        if (mVolume < 1.0f) {
            for (int16_t& value : scratch)
                value = int16_t(value * mVolume);
        }
        const qint64 written = device->write(reinterpret_cast<const char*>(scratch.data()), take * frameBytes);
        const int64_t framesWritten = written > 0 ? written / frameBytes : 0;
        if (framesWritten <= 0)
            break;
        mWritten.push_back(Written{mFramesWritten, framesWritten,
                                   chunk.mediaStart + double(chunk.offset / mChannels) * chunk.rate / mSampleRate,
                                   chunk.rate});
        mFramesWritten += framesWritten;
        chunk.offset += size_t(framesWritten) * mChannels;
        mQueuedValues -= size_t(framesWritten) * mChannels;
        room -= framesWritten;
        if (chunk.offset >= chunk.samples.size())
            mChunks.pop_front();
    }
    // What the device plays now: everything handed over minus what it still
    // holds in its buffer.
    const int64_t buffered = (output->bufferSize() - output->bytesFree()) / frameBytes;
    const int64_t playing = mFramesWritten - std::max<int64_t>(0, buffered);
    while (mWritten.size() > 1 && mWritten[1].firstFrame <= playing)
        mWritten.pop_front();
    if (!mWritten.empty() && playing >= mWritten.front().firstFrame && playing >= mFramesAtFlush) {
        const Written& w = mWritten.front();
        mHeard = true;
        mHeardMedia = w.mediaStart + double(std::min(playing - w.firstFrame, w.frames)) * w.rate / mSampleRate;
    }
    mRoom.notify_all();
}

} // namespace reelvane
