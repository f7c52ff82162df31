#include "PlaybackCore.h"

#include "EngineThreads.h"
#include "FrameBuffers.h"
#include "FrameConverter.h"
#include "MovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

namespace reelvane
{

namespace
{
// The cores that exist, for the end of the engine.
struct Cores
{
    std::mutex lock;
    std::set<PlaybackCore*> all;
    bool ending = false;
};

Cores& cores()
{
    // Never destroyed: a core may still go while the process's static
    // objects do.
    static Cores* instance = new Cores;
    return *instance;
}

// Packets read ahead per stream; the reader also stops when the packets
// held pass the byte bound.
constexpr size_t kPacketsAhead = 96;
constexpr size_t kPacketBytesBound = 48u << 20;
// Decoded pictures kept ahead of the clock.
constexpr size_t kFramesAhead = 6;
// Pictures shown before, kept to be converted into again.
constexpr size_t kSpareImages = 3;
// Buffers of this many sizes at most in the pool of the decoded pictures'
// planes.
constexpr size_t kDecodedSizes = 4;
// The presenter looks at the clock at least this often.
constexpr auto kPresentPeriod = std::chrono::milliseconds(4);
constexpr auto kIdlePeriod = std::chrono::milliseconds(100);
// Steering the media clock toward the sound a device plays: the share of
// the distance made up per second, at most this share of the rate, in steps
// of at most this many seconds of the time source.
constexpr double kSteerGain = 3.0;
constexpr double kSteerShare = 0.1;
constexpr double kSteerLongestStep = 0.05;
// Sound that lags the clock by more than this (media seconds: a device that
// started late or ran dry) is not waited for by the pictures: it is passed
// over up to the clock's time.
constexpr double kSoundRealign = 0.06;
constexpr double kSoundRealignSettle = 0.05;
// A start waits for the device to take the first sound (the start of its
// first period), at most this long. A device that wakes from sleeping may
// take up to two seconds; one that does not start at all does not hold the
// pictures for longer.
constexpr double kSoundStartWait = 2.5;
// Before a device starts, the decoder fills its queue of pictures (at most
// this long), so that the pictures after the start are not late while the
// decoder's threads get going.
constexpr double kPicturesStartWait = 0.5;
// Sound is resampled to this layout.
constexpr int kOutputChannels = 2;

} // namespace

// ---- Packet queue -------------------------------------------------------------

void PlaybackCore::PacketQueue::push(PacketItem item)
{
    std::lock_guard<std::mutex> guard(lock);
    if (item.packet)
        bytes += size_t(item.packet->size);
    items.push_back(item);
    ready.notify_one();
}

bool PlaybackCore::PacketQueue::pop(PacketItem* item, const std::atomic<bool>& quit)
{
    std::unique_lock<std::mutex> guard(lock);
    if (!ready.wait_for(guard, std::chrono::milliseconds(50), [&] { return !items.empty() || quit.load(); }))
        return false;
    if (items.empty())
        return false;
    *item = items.front();
    items.pop_front();
    if (item->packet)
        bytes -= size_t(item->packet->size);
    return true;
}

void PlaybackCore::PacketQueue::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    for (PacketItem& item : items)
        av_packet_free(&item.packet);
    items.clear();
    bytes = 0;
}

size_t PlaybackCore::PacketQueue::count()
{
    std::lock_guard<std::mutex> guard(lock);
    return items.size();
}

size_t PlaybackCore::PacketQueue::byteCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return bytes;
}

// ---- Opening and closing ------------------------------------------------------

PlaybackCore::PlaybackCore(Options options)
    : mOptions(options),
      mTime(options.time ? options.time : std::make_shared<SteadyTimeSource>()),
      mClock(mTime)
{
    Cores& c = cores();
    std::lock_guard<std::mutex> lock(c.lock);
    c.all.insert(this);
}

PlaybackCore::~PlaybackCore()
{
    {
        Cores& c = cores();
        std::lock_guard<std::mutex> lock(c.lock);
        c.all.erase(this);
    }
    close();
}

bool PlaybackCore::endAll(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    const auto left = [&deadline]() {
        return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count()));
    };
    Cores& c = cores();
    std::lock_guard<std::mutex> lock(c.lock);
    c.ending = true;
    // All asked at once, then waited for together.
    for (PlaybackCore* core : c.all)
        core->askThreadsToQuit();
    for (PlaybackCore* core : c.all) {
        if (!core->threadsEnded(left()))
            return false;
    }
    // Their threads have ended: each closes without waiting, its sound
    // output within what is left of the bound.
    for (PlaybackCore* core : c.all)
        core->close(left());
    return waitForThreads(left());
}

bool PlaybackCore::ending()
{
    Cores& c = cores();
    std::lock_guard<std::mutex> lock(c.lock);
    return c.ending;
}

bool PlaybackCore::openDecoder(int stream, AVCodecContext** decoder, bool frameThreads, BufferPools* pictures)
{
    const AVStream* s = mFormat->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    *decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!*decoder || avcodec_parameters_to_context(*decoder, s->codecpar) < 0) {
        avcodec_free_context(decoder);
        return false;
    }
    (*decoder)->pkt_timebase = s->time_base;
    (*decoder)->thread_count = frameThreads ? std::max(0, mOptions.videoThreads) : 0;
    (*decoder)->thread_type = frameThreads ? FF_THREAD_FRAME | FF_THREAD_SLICE : FF_THREAD_SLICE;
    if (pictures) {
        // Not from the heaps of the decoder's threads, which keep what was
        // freed in them after the movie closed.
        (*decoder)->opaque = pictures;
        (*decoder)->get_buffer2 = &BufferPools::getBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
        // The pools may be called from any thread: the decoder's threads take
        // their pictures themselves (else each waits for the thread that
        // feeds the decoder, which also holds pictures back longer).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        (*decoder)->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    }
    if (avcodec_open2(*decoder, codec, nullptr) < 0) {
        avcodec_free_context(decoder);
        return false;
    }
    return true;
}

bool PlaybackCore::open(const std::string& path)
{
    close();
    // The engine is ending: no movie plays any more.
    if (ending())
        return false;
    if (openMovieInput(&mFormat, path) < 0) {
        mFormat = nullptr;
        return false;
    }
    if (avformat_find_stream_info(mFormat, nullptr) < 0) {
        avformat_close_input(&mFormat);
        return false;
    }
    mVideoStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    mDecodedBuffers = std::make_unique<BufferPools>(kDecodedSizes);
    if (mVideoStream >= 0 && !openDecoder(mVideoStream, &mVideoDecoder, true, mDecodedBuffers.get()))
        mVideoStream = -1;
    mAudioStream = mOptions.withAudio ? av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, mVideoStream, nullptr, 0)
                                      : -1;
    if (mAudioStream >= 0 && !openDecoder(mAudioStream, &mAudioDecoder, false))
        mAudioStream = -1;
    if (mVideoStream < 0 && mAudioStream < 0) {
        close();
        return false;
    }
    for (unsigned i = 0; i < mFormat->nb_streams; ++i) {
        const int index = int(i);
        mFormat->streams[i]->discard = index == mVideoStream || index == mAudioStream ? AVDISCARD_DEFAULT
                                                                                      : AVDISCARD_ALL;
    }
    // The decoding threads read the time bases while the reader works on
    // the streams: they are taken once here.
    mVideoBase = mVideoStream >= 0 ? av_q2d(mFormat->streams[mVideoStream]->time_base) : 0.0;
    mAudioBase = mAudioStream >= 0 ? av_q2d(mFormat->streams[mAudioStream]->time_base) : 0.0;
    const AVStream* main = mFormat->streams[mVideoStream >= 0 ? mVideoStream : mAudioStream];
    mStart = main->start_time != AV_NOPTS_VALUE ? main->start_time * av_q2d(main->time_base) : 0.0;
    if (main->duration != AV_NOPTS_VALUE && main->duration > 0)
        mDuration = main->duration * av_q2d(main->time_base);
    else if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
        mDuration = double(mFormat->duration) / AV_TIME_BASE;

    if (mAudioStream >= 0) {
        mAudio = std::make_unique<AudioOutput>(mTime, mSilentSound ? SoundSink::Silent : mOptions.sound);
        if (!mAudio->start(mAudioDecoder->sample_rate, kOutputChannels))
            mAudio.reset();
    }
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        mAwaitFirstFrame = mVideoStream >= 0;
        mRedecodingShown = false;
        mPlaying = false;
        mEnded = false;
        mHaveShown = false;
        mStats = Stats();
    }
    mClock.set(0.0);
    startThreads();
    return true;
}

void PlaybackCore::close(int timeoutMs)
{
    const bool hadMovie = mFormat != nullptr;
    stopThreads();
    if (mAudio) {
        mAudio->stop(timeoutMs);
        mAudio.reset();
    }
    avcodec_free_context(&mVideoDecoder);
    avcodec_free_context(&mAudioDecoder);
    sws_freeContext(mScaler);
    mScaler = nullptr;
    mScalerSource = QSize();
    mScalerTarget = QSize();
    mScalerFormat = -1;
    swr_free(&mResampler);
    if (mFormat)
        avformat_close_input(&mFormat);
    mFormat = nullptr;
    mVideoStream = mAudioStream = -1;
    mDuration = 0.0;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        mShown = Frame();
        mHaveShown = false;
        mRefreshedFor = QSize();
    }
    // After the decoder: its frames were let go with it.
    mDecodedBuffers.reset();
    if (hadMovie)
        giveBackFreedMemory();
}

void PlaybackCore::startThreads()
{
    mQuit = false;
    const auto counted = [this](void (PlaybackCore::*loop)()) {
        {
            std::lock_guard<std::mutex> lock(mThreadsLock);
            ++mThreadsRunning;
        }
        return startThread([this, loop] {
            (this->*loop)();
            std::lock_guard<std::mutex> lock(mThreadsLock);
            --mThreadsRunning;
            mThreadsEnded.notify_all();
        });
    };
    mReader = counted(&PlaybackCore::readLoop);
    if (mVideoStream >= 0)
        mVideoDecoding = counted(&PlaybackCore::videoLoop);
    if (mAudioStream >= 0)
        mAudioDecoding = counted(&PlaybackCore::audioLoop);
    mPresenter = counted(&PlaybackCore::presentLoop);
}

void PlaybackCore::askThreadsToQuit()
{
    mQuit = true;
    mReadWake.notify_all();
    mFrameRoom.notify_all();
    mVideoPackets.ready.notify_all();
    mAudioPackets.ready.notify_all();
    wake();
}

bool PlaybackCore::threadsEnded(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mThreadsLock);
    return mThreadsEnded.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                  [this] { return mThreadsRunning == 0; });
}

void PlaybackCore::stopThreads()
{
    askThreadsToQuit();
    for (std::thread* thread : {&mReader, &mVideoDecoding, &mAudioDecoding, &mPresenter}) {
        if (thread->joinable())
            thread->join();
    }
    mVideoPackets.clear();
    mAudioPackets.clear();
    std::lock_guard<std::mutex> lock(mFrameLock);
    mFrames.clear();
    mSpareImages.clear();
}

void PlaybackCore::wake()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mWake = true;
    mStateWake.notify_all();
}

double PlaybackCore::ptsSeconds(int64_t pts, int stream) const
{
    return pts * (stream == mVideoStream ? mVideoBase : mAudioBase) - mStart;
}

// ---- Reader -------------------------------------------------------------------

void PlaybackCore::readLoop()
{
    AVPacket* packet = av_packet_alloc();
    bool eof = false;
    int serial = mSerial.load();
    while (!mQuit && packet) {
        bool seek = false;
        double target = 0.0;
        double soundTarget = 0.0;
        {
            std::unique_lock<std::mutex> lock(mReadLock);
            if (mSeekPending) {
                seek = true;
                target = mSeekTarget;
                soundTarget = mSeekSoundTarget;
                serial = mSeekSerial;
                mSeekPending = false;
            } else if (eof) {
                mReadWake.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        if (seek) {
            const int stream = mVideoStream >= 0 ? mVideoStream : mAudioStream;
            const AVRational base = mFormat->streams[stream]->time_base;
            const int64_t ts = int64_t(std::floor((std::min(target, soundTarget) + mStart) / av_q2d(base)));
            if (av_seek_frame(mFormat, stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
                av_seek_frame(mFormat, stream, int64_t(std::floor(mStart / av_q2d(base))),
                              AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
            mVideoPackets.clear();
            mAudioPackets.clear();
            mVideoPackets.push(PacketItem{nullptr, serial, false, true, target});
            mAudioPackets.push(PacketItem{nullptr, serial, false, true, soundTarget});
            eof = false;
            continue;
        }
        // Bounded read-ahead: wait while both queues are well filled or the
        // packets held grow too big.
        const size_t video = mVideoStream >= 0 ? mVideoPackets.count() : kPacketsAhead;
        const size_t audio = mAudioStream >= 0 ? mAudioPackets.count() : kPacketsAhead;
        const size_t bytes = mVideoPackets.byteCount() + mAudioPackets.byteCount();
        if ((video >= kPacketsAhead && audio >= kPacketsAhead) || bytes > kPacketBytesBound) {
            std::unique_lock<std::mutex> lock(mReadLock);
            mReadWake.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        const int rc = av_read_frame(mFormat, packet);
        if (rc < 0) {
            mVideoPackets.push(PacketItem{nullptr, serial, true, false, 0.0});
            mAudioPackets.push(PacketItem{nullptr, serial, true, false, 0.0});
            eof = true;
            continue;
        }
        if (packet->stream_index == mVideoStream || packet->stream_index == mAudioStream) {
            AVPacket* item = av_packet_alloc();
            if (item) {
                av_packet_move_ref(item, packet);
                (item->stream_index == mVideoStream ? mVideoPackets : mAudioPackets)
                    .push(PacketItem{item, serial, false, false, 0.0});
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

// ---- Video decoding -----------------------------------------------------------

void PlaybackCore::videoLoop()
{
    AVFrame* frame = av_frame_alloc();
    AVFrame* held = av_frame_alloc();
    bool haveHeld = false;
    int serial = 0;
    double target = 0.0;
    bool seeking = true; // until the picture at the target is out
    auto handle = [&](AVFrame* decoded) {
        int64_t ts = decoded->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = decoded->pts;
        const double pts = ts == AV_NOPTS_VALUE ? target : ptsSeconds(ts, mVideoStream);
        decoded->pts = ts;
        if (seeking) {
            // The last picture starting at or before the target is the one
            // shown there; with none before it, the first after it.
            if (pts <= target + 1e-9) {
                av_frame_unref(held);
                av_frame_move_ref(held, decoded);
                haveHeld = true;
                return;
            }
            seeking = false;
            if (haveHeld) {
                emitVideo(held, serial);
                av_frame_unref(held);
                haveHeld = false;
            }
        }
        emitVideo(decoded, serial);
    };
    while (!mQuit && frame && held) {
        PacketItem item;
        if (!mVideoPackets.pop(&item, mQuit))
            continue;
        mReadWake.notify_all();
        if (item.flush) {
            avcodec_flush_buffers(mVideoDecoder);
            serial = item.serial;
            target = item.target;
            seeking = true;
            av_frame_unref(held);
            haveHeld = false;
            continue;
        }
        if (item.serial != serial) {
            av_packet_free(&item.packet);
            continue;
        }
        if (item.eof) {
            avcodec_send_packet(mVideoDecoder, nullptr);
            while (!mQuit && avcodec_receive_frame(mVideoDecoder, frame) >= 0) {
                handle(frame);
                av_frame_unref(frame);
            }
            if (haveHeld) {
                emitVideo(held, serial);
                av_frame_unref(held);
                haveHeld = false;
            }
            seeking = false;
            avcodec_flush_buffers(mVideoDecoder);
            mVideoEofSerial = serial;
            wake();
            continue;
        }
        // On the way to a seek target, pictures that nothing refers to and
        // that end well before it (a picture's time to spare, since packet
        // durations follow decode order) are not decoded at all.
        const AVPacket* packet = item.packet;
        const bool skippable = seeking && packet->pts != AV_NOPTS_VALUE && packet->duration > 0
                               && ptsSeconds(packet->pts + 2 * packet->duration, mVideoStream) <= target;
        mVideoDecoder->skip_frame = skippable ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const int sent = avcodec_send_packet(mVideoDecoder, item.packet);
        av_packet_free(&item.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue; // a damaged packet: go on with the next
        while (!mQuit && avcodec_receive_frame(mVideoDecoder, frame) >= 0) {
            if (serial == mSerial.load())
                handle(frame);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_frame_free(&held);
}

bool PlaybackCore::emitVideo(AVFrame* decoded, int serial)
{
    if (serial != mSerial.load())
        return false;
    // A picture shown smaller than the movie is converted at the size shown:
    // a 4K picture is 33 MB at its own size, and several wait for their time.
    const QSize source(decoded->width, decoded->height);
    QSize size = source;
    if (mShownSizeSource) {
        const QSize shown = mShownSizeSource();
        if (!shown.isEmpty())
            size = QSize(std::min(shown.width(), source.width()), std::min(shown.height(), source.height()));
    }
    QImage image = spareImage(size);
    if (image.isNull())
        image = mappedImage(size);
    if (image.isNull())
        return false;
    if (!mScaler || mScalerSource != source || mScalerTarget != size || mScalerFormat != decoded->format) {
        // Sliced over a few threads: converting a large picture costs about
        // as much as decoding it.
        sws_freeContext(mScaler);
        mScaler = sws_alloc_context();
        const int threads = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
        if (!mScaler || av_opt_set_int(mScaler, "srcw", decoded->width, 0) < 0
            || av_opt_set_int(mScaler, "srch", decoded->height, 0) < 0
            || av_opt_set_int(mScaler, "src_format", decoded->format, 0) < 0
            || av_opt_set_int(mScaler, "dstw", size.width(), 0) < 0
            || av_opt_set_int(mScaler, "dsth", size.height(), 0) < 0
            || av_opt_set_int(mScaler, "dst_format", AV_PIX_FMT_BGRA, 0) < 0
            || av_opt_set_int(mScaler, "sws_flags", SWS_BILINEAR, 0) < 0
            || av_opt_set_int(mScaler, "threads", threads, 0) < 0 || sws_init_context(mScaler, nullptr, nullptr) < 0) {
            sws_freeContext(mScaler);
            mScaler = nullptr;
            return false;
        }
        mScalerSource = source;
        mScalerTarget = size;
        mScalerFormat = decoded->format;
    }
    useFrameColorspace(mScaler, decoded);
    // The picture's own memory is the scaler's destination.
    AVFrame* target = av_frame_alloc();
    if (!target)
        return false;
    target->width = size.width();
    target->height = size.height();
    target->format = AV_PIX_FMT_BGRA;
    target->buf[0] = av_buffer_create(image.bits(), size_t(image.sizeInBytes()), [](void*, uint8_t*) {}, nullptr, 0);
    target->data[0] = image.bits();
    target->linesize[0] = int(image.bytesPerLine());
    const int scaled = target->buf[0] ? sws_scale_frame(mScaler, target, decoded) : -1;
    av_frame_free(&target);
    if (scaled < 0)
        return false;

    Frame out;
    out.decodedSize = source;
    out.pts = decoded->pts == AV_NOPTS_VALUE ? 0.0 : ptsSeconds(decoded->pts, mVideoStream);
    out.serial = serial;
    out.decoded = mTime->now();
    out.image = std::move(image);
    std::unique_lock<std::mutex> lock(mFrameLock);
    mFrameRoom.wait(lock, [&] { return mFrames.size() < kFramesAhead || mQuit || serial != mSerial.load(); });
    if (mQuit || serial != mSerial.load())
        return false;
    mFrames.push_back(std::move(out));
    lock.unlock();
    wake();
    return true;
}

// ---- Sound decoding -----------------------------------------------------------

void PlaybackCore::audioLoop()
{
    AVFrame* frame = av_frame_alloc();
    int serial = 0;
    double target = 0.0;
    while (!mQuit && frame) {
        PacketItem item;
        if (!mAudioPackets.pop(&item, mQuit))
            continue;
        mReadWake.notify_all();
        if (item.flush) {
            avcodec_flush_buffers(mAudioDecoder);
            serial = item.serial;
            target = item.target;
            continue;
        }
        if (item.serial != serial) {
            av_packet_free(&item.packet);
            continue;
        }
        if (item.eof) {
            avcodec_send_packet(mAudioDecoder, nullptr);
            while (!mQuit && avcodec_receive_frame(mAudioDecoder, frame) >= 0) {
                emitAudio(frame, serial, target);
                av_frame_unref(frame);
            }
            avcodec_flush_buffers(mAudioDecoder);
            mAudioEofSerial = serial;
            wake();
            continue;
        }
        const int sent = avcodec_send_packet(mAudioDecoder, item.packet);
        av_packet_free(&item.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN))
            continue;
        while (!mQuit && avcodec_receive_frame(mAudioDecoder, frame) >= 0) {
            if (serial == mSerial.load())
                emitAudio(frame, serial, target);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
}

bool PlaybackCore::emitAudio(AVFrame* decoded, int serial, double target)
{
    if (!mAudio || serial != mSerial.load() || decoded->nb_samples <= 0)
        return false;
    const int64_t ts = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp
                                                                        : decoded->pts;
    const double pts = ts == AV_NOPTS_VALUE ? target : ptsSeconds(ts, mAudioStream);
    const int outRate = mAudio->sampleRate();
    const double frameEnd = pts + double(decoded->nb_samples) / decoded->sample_rate;
    if (frameEnd <= target)
        return true; // before the seek target: not heard
    // Converted to the sink's layout at the movie's own pace; the sink plays
    // it at the playback rate.
    if (!mResampler) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, kOutputChannels);
        if (swr_alloc_set_opts2(&mResampler, &outLayout, AV_SAMPLE_FMT_S16, outRate, &decoded->ch_layout,
                                AVSampleFormat(decoded->format), decoded->sample_rate, 0, nullptr) < 0
            || swr_init(mResampler) < 0) {
            swr_free(&mResampler);
            return false;
        }
    }
    const int capacity = swr_get_out_samples(mResampler, decoded->nb_samples) + 32;
    std::vector<int16_t> samples(size_t(capacity) * kOutputChannels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples.data())};
    const int produced = swr_convert(mResampler, out, capacity, const_cast<const uint8_t**>(decoded->extended_data),
                                     decoded->nb_samples);
    if (produced <= 0)
        return produced == 0;
    samples.resize(size_t(produced) * kOutputChannels);
    double start = pts;
    if (pts < target) {
        // Sample-exact start at the target.
        const size_t skip = size_t((target - pts) * outRate) * kOutputChannels;
        if (skip >= samples.size())
            return true;
        samples.erase(samples.begin(), samples.begin() + skip);
        start = target;
    }
    return mAudio->push(std::move(samples), start,
                        [this, serial] { return !mQuit.load() && serial == mSerial.load(); });
}

// ---- Presenting -----------------------------------------------------------------

void PlaybackCore::presentLoop()
{
    while (!mQuit) {
        bool refreshed = false;
        {
            // While nothing moves (paused, nothing to show) only a command
            // or a decoded picture wakes the presenter early.
            std::unique_lock<std::mutex> lock(mStateLock);
            const auto idleNow = [this] {
                return !mClock.isRunning() && !mAwaitFirstFrame && !mAwaitPictures && !mAwaitSound
                       && mStepPending == 0 && !mFreeRun;
            };
            const bool idle = idleNow();
            mStateWake.wait_for(lock, idle ? kIdlePeriod : kPresentPeriod, [this] { return mWake || mQuit.load(); });
            const bool woken = mWake;
            mWake = false;
            // A paused picture is taken again for a grown view only when
            // nothing came meanwhile: a seek, a step or a play the user
            // asked for wins, and the refresh is asked for under the same
            // lock, so no command can slip in between.
            if (idle && !woken && !mQuit && !mPlaying && idleNow()) {
                const double refreshAt = refreshTimeLocked();
                if (refreshAt >= 0.0 && mFormat) {
                    redecodeShownLocked(refreshAt);
                    refreshed = true;
                }
            }
        }
        if (mQuit)
            break;
        if (refreshed)
            wake();
        std::function<void()> shown;
        std::function<void()> ended;
        if (present(&ended))
            shown = frameListener();
        if (shown)
            shown();
        if (ended)
            ended();
    }
}

double PlaybackCore::refreshTimeLocked()
{
    if (!mHaveShown || !mShownSizeSource || mShown.image.isNull())
        return -1.0;
    const QSize shown = mShownSizeSource();
    if (shown.isEmpty())
        return -1.0;
    // A paused picture converted for a smaller view is decoded again once
    // the view has grown (a full screen), once for each size.
    const QSize wanted = shown.boundedTo(mShown.decodedSize);
    if ((wanted.width() <= mShown.image.width() && wanted.height() <= mShown.image.height())
        || wanted == mRefreshedFor)
        return -1.0;
    mRefreshedFor = wanted;
    return mShown.pts;
}

void PlaybackCore::redecodeShownLocked(double picture)
{
    // Only the picture comes again: the clock, the end of the movie, the
    // range played and a step asked for meanwhile stay as they are. The
    // sound is decoded again from where the clock stands.
    restartDecodingLocked(picture, mClock.position());
    mAwaitFirstFrame = true;
    mRedecodingShown = true;
}

bool PlaybackCore::present(std::function<void()>* notify)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    const int serial = mSerial.load();
    const bool videoEof = mVideoStream < 0 || mVideoEofSerial.load() == serial;
    auto takeFrame = [&](Frame* frame, double until) {
        std::lock_guard<std::mutex> frames(mFrameLock);
        while (!mFrames.empty() && mFrames.front().serial != serial)
            mFrames.pop_front();
        if (mFrames.empty() || mFrames.front().pts > until)
            return false;
        *frame = std::move(mFrames.front());
        mFrames.pop_front();
        mFrameRoom.notify_all();
        return true;
    };
    auto framesLeft = [&] {
        std::lock_guard<std::mutex> frames(mFrameLock);
        for (const Frame& f : mFrames) {
            if (f.serial == serial)
                return true;
        }
        return false;
    };
    const double anything = std::numeric_limits<double>::infinity();

    if (mFreeRun) {
        bool shown = false;
        Frame frame;
        while (takeFrame(&frame, anything)) {
            showLocked(std::move(frame));
            shown = true;
        }
        if (videoEof && !framesLeft() && !mEnded && mPlaying) {
            mEnded = true;
            mPlaying = false;
        }
        return shown;
    }

    if (mAwaitFirstFrame) {
        Frame frame;
        if (takeFrame(&frame, anything)) {
            // A step back lands on the picture before: the clock shows its
            // time, as a step forward does.
            if (mStepBack)
                mClock.set(frame.pts);
            mStepBack = false;
            showLocked(std::move(frame));
            mAwaitFirstFrame = false;
            mRedecodingShown = false;
            if (mPlaying)
                startRunningLocked();
            return true;
        }
        if (videoEof) {
            // Nothing to show at the target (sound only, or past the end).
            mAwaitFirstFrame = false;
            mRedecodingShown = false;
            if (mPlaying)
                startRunningLocked();
        }
        return false;
    }

    if (mStepPending > 0 && !mClock.isRunning()) {
        Frame frame;
        if (takeFrame(&frame, anything)) {
            mClock.set(frame.pts);
            showLocked(std::move(frame));
            mStepPending = 0;
            return true;
        }
        if (videoEof)
            mStepPending = 0;
        return false;
    }
    if (mAwaitPictures) {
        size_t ready = 0;
        {
            std::lock_guard<std::mutex> frames(mFrameLock);
            for (const Frame& f : mFrames)
                ready += f.serial == serial ? 1 : 0;
        }
        if (!videoEof && ready < kFramesAhead && mTime->now() - mSoundWaitFrom < kPicturesStartWait)
            return false;
        mAwaitPictures = false;
        mAudio->setRunning(true);
        mAwaitSound = true;
        mSoundWaitFrom = mTime->now();
    }
    if (mAwaitSound) {
        // The device takes its first sound at the start of its next period
        // (after what it still holds from before a seek): the clock starts
        // when that sound is heard, or without it once the bound has passed.
        // It starts from where it stands; the few milliseconds the sound may
        // be ahead by then are made up by steering, not by a jump.
        double heard = 0.0;
        if (!(mAudio && mAudio->presentedPosition(&heard))
            && mTime->now() - mSoundWaitFrom < kSoundStartWait + (mAudio ? mAudio->secondsBeforeFresh() : 0.0))
            return false;
        mAwaitSound = false;
        mClock.setRunning(true);
        mLastSteer = -1.0;
        mLastPass = -1.0;
    }
    if (!mClock.isRunning())
        return false;

    double position = mClock.position();
    steerLocked(&position);
    const double now = mTime->now();
    mPassGap = mLastPass < 0.0 ? 0.0 : now - mLastPass;
    const double previousPass = mLastPass;
    mLastPass = now;

    if (!mRanges.empty() && mRangeIndex < mRanges.size() && position >= mRanges[mRangeIndex].second) {
        if (mRangeIndex + 1 < mRanges.size()) {
            ++mRangeIndex;
            seekLocked(mRanges[mRangeIndex].first);
            return false;
        }
        endLocked(mRanges[mRangeIndex].second, notify);
        return false;
    }

    bool shown = false;
    int skipped = 0;
    int skippedWaiting = 0;
    Frame due;
    Frame frame;
    while (takeFrame(&frame, position)) {
        if (shown) {
            ++mStats.framesDropped;
            ++skipped;
            if (due.decoded <= previousPass)
                ++skippedWaiting;
        }
        due = std::move(frame);
        shown = true;
    }
    if (shown) {
        const double dueAt = now - (position - due.pts) / std::max(1e-6, mClock.rate());
        showLocked(std::move(due), skipped, skippedWaiting, std::max(0.0, due.decoded - dueAt));
    }

    const bool audioDone = !mAudio || mAudioStream < 0
                           || (mAudioEofSerial.load() == serial && mAudio->queuedSeconds() <= 0.0);
    const double end = mDuration > 0.0 ? mDuration : (mHaveShown ? mShown.pts : 0.0);
    // A sound device that never drains its last samples holds the end for
    // half a second at most.
    if (videoEof && !framesLeft() && position >= end && (audioDone || position >= end + 0.5))
        endLocked(std::min(position, std::max(end, mHaveShown ? mShown.pts : 0.0)), notify);
    return shown;
}

QImage PlaybackCore::mappedImage(QSize size)
{
    // Not kept in a pool: the pictures shown before are converted into
    // again, and one let go is unmapped at once.
    const int lineBytes = size.width() * 4;
    AVBufferRef* buffer = FrameBuffers::mapBuffer(nullptr, size_t(lineBytes) * size_t(size.height()));
    if (!buffer)
        return QImage();
    QImage image(
        buffer->data, size.width(), size.height(), lineBytes, QImage::Format_RGB32,
        [](void* held) {
            auto* ref = static_cast<AVBufferRef*>(held);
            av_buffer_unref(&ref);
        },
        buffer);
    if (image.isNull())
        av_buffer_unref(&buffer);
    return image;
}

QImage PlaybackCore::spareImage(QSize size)
{
    std::lock_guard<std::mutex> lock(mFrameLock);
    for (auto it = mSpareImages.begin(); it != mSpareImages.end();) {
        if (it->size() != size) {
            it = mSpareImages.erase(it);
        } else if (it->isDetached()) {
            QImage image = std::move(*it);
            mSpareImages.erase(it);
            return image;
        } else {
            ++it; // the view may still paint it
        }
    }
    return QImage();
}

void PlaybackCore::showLocked(Frame&& frame, int skipped, int skippedWaiting, double arrivedLate)
{
    // The picture that was on show is converted into again once the view
    // has let it go: a large picture is not allocated (and its memory
    // touched) anew for each one shown.
    QImage previous = std::move(mShown.image);
    mShown = std::move(frame);
    if (!previous.isNull()) {
        std::lock_guard<std::mutex> frames(mFrameLock);
        if (mSpareImages.size() < kSpareImages)
            mSpareImages.push_back(std::move(previous));
    }
    mHaveShown = true;
    // Another picture may be taken again for each larger size; the same
    // picture decoded again for a size is not taken again for it.
    if (!mRedecodingShown)
        mRefreshedFor = QSize();
    ++mStats.framesShown;
    ++mShownCount;
    if (mKeepLog) {
        double heard = -1.0;
        if (mAudio && !mAudio->presentedPosition(&heard))
            heard = -1.0;
        const double now = mTime->now();
        mLog.push_back(Presented{now, mShown.pts, heard, mClock.position(), mPassGap, skipped, skippedWaiting,
                                 arrivedLate});
    }
}

// A sound device plays at its own pace: the clock follows the sound it
// plays by small steps, so that it never jumps and no picture is passed
// over uncounted. Sound that lags far behind (a device that started after
// the pictures, or ran dry) is brought to the clock instead: what the
// device holds is heard first, then the sound at the clock's time.
void PlaybackCore::steerLocked(double* position)
{
    double heard = 0.0;
    if (!mAudio || mAudio->isNullSink() || !mAudio->presentedPosition(&heard))
        return;
    const double now = mTime->now();
    const double elapsed = mLastSteer < 0.0 ? 0.0 : std::min(now - mLastSteer, kSteerLongestStep);
    mLastSteer = now;
    if (now < mSteerFrom)
        return;
    const double distance = heard - *position;
    if (distance < -kSoundRealign) {
        const double held = mAudio->heldSeconds();
        mAudio->skipUntil(*position + held * mClock.rate());
        // Until the sound after the held one is heard, the distance says
        // nothing new.
        mSteerFrom = now + held + kSoundRealignSettle;
        return;
    }
    const double bound = kSteerShare * mClock.rate() * elapsed;
    const double step = std::max(-bound, std::min(distance * kSteerGain * elapsed, bound));
    mClock.nudge(step);
    *position += step;
}

void PlaybackCore::endLocked(double at, std::function<void()>* notify)
{
    if (mLoop) {
        mRangeIndex = 0;
        seekLocked(mRanges.empty() ? 0.0 : mRanges.front().first);
        return;
    }
    stopRunningLocked();
    mClock.set(at);
    mPlaying = false;
    mEnded = true;
    if (mEndListener)
        *notify = mEndListener;
}

void PlaybackCore::startRunningLocked()
{
    mLastSteer = -1.0;
    mLastPass = -1.0;
    mSteerFrom = 0.0;
    if (mAudio && !mAudio->isNullSink()) {
        // The device starts once the pictures are ready, the clock once the
        // device plays.
        mAwaitPictures = true;
        mSoundWaitFrom = mTime->now();
        mWake = true;
        mStateWake.notify_all();
        return;
    }
    mClock.setRunning(true);
    if (mAudio)
        mAudio->setRunning(true);
}

void PlaybackCore::stopRunningLocked()
{
    mAwaitPictures = false;
    mAwaitSound = false;
    mClock.setRunning(false);
    if (mAudio)
        mAudio->setRunning(false);
}

void PlaybackCore::seekLocked(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    if (mDuration > 0.0 && seconds > mDuration)
        seconds = mDuration;
    stopRunningLocked();
    restartDecodingLocked(seconds, seconds);
    mClock.set(seconds);
    mAwaitFirstFrame = mVideoStream >= 0;
    mRedecodingShown = false;
    mEnded = false;
    mStepPending = 0;
    mStepBack = false;
    if (!mAwaitFirstFrame && mPlaying)
        startRunningLocked();
}

void PlaybackCore::restartDecodingLocked(double picture, double sound)
{
    const int serial = ++mSerial;
    // The pictures and sound of the old position go before the reader hears
    // of the seek: once it has, the first picture and samples at the target
    // can come at any time, and a later clear would drop them.
    {
        std::lock_guard<std::mutex> lock(mFrameLock);
        mFrames.clear();
    }
    mFrameRoom.notify_all();
    if (mAudio)
        mAudio->flush();
    {
        std::lock_guard<std::mutex> lock(mReadLock);
        mSeekPending = true;
        mSeekTarget = picture;
        mSeekSoundTarget = sound;
        mSeekSerial = serial;
    }
    mReadWake.notify_all();
}

// ---- Commands -------------------------------------------------------------------

void PlaybackCore::setFrameListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mFrameListener = std::move(listener);
}

void PlaybackCore::setShownSizeSource(std::function<QSize()> source)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mShownSizeSource = std::move(source);
}

std::function<void()> PlaybackCore::frameListener() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mFrameListener;
}

void PlaybackCore::setEndListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mEndListener = std::move(listener);
}

void PlaybackCore::play()
{
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (!mFormat || mPlaying)
            return;
        mPlaying = true;
        if (mEnded) {
            mRangeIndex = 0;
            seekLocked(mRanges.empty() ? 0.0 : mRanges.front().first);
        } else if (!mAwaitFirstFrame) {
            startRunningLocked();
        }
    }
    wake();
}

void PlaybackCore::pause()
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mPlaying = false;
    stopRunningLocked();
}

bool PlaybackCore::isPlaying() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mPlaying;
}

bool PlaybackCore::setRate(double rate)
{
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (rate == mClock.rate())
            return true;
        // The pictures flow on; the sound not yet handed to the device plays
        // at the new rate, and the clock changes its rate when that sound is
        // heard.
        const double delay = mAudio ? mAudio->setRate(rate) : 0.0;
        mClock.setRate(rate, delay);
    }
    wake();
    return true;
}

double PlaybackCore::rate() const
{
    return mClock.rate();
}

void PlaybackCore::seek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (!mFormat)
            return;
        seekInRangeLocked(seconds);
    }
    wake();
}

void PlaybackCore::seekInRangeLocked(double seconds)
{
    if (!mRanges.empty()) {
        // The range holding the target plays on from there.
        for (size_t i = 0; i < mRanges.size(); ++i) {
            if (seconds >= mRanges[i].first && seconds < mRanges[i].second) {
                mRangeIndex = i;
                break;
            }
        }
    }
    seekLocked(seconds);
}

void PlaybackCore::step(int direction)
{
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (!mFormat || direction == 0)
            return;
        mPlaying = false;
        stopRunningLocked();
        if (direction > 0) {
            mStepPending = 1;
        } else {
            // The picture before the one on show: the last one that starts
            // before it.
            const double shown = mHaveShown ? mShown.pts : mClock.position();
            seekLocked(std::max(0.0, shown - 1e-6));
            mStepBack = true;
        }
    }
    wake();
}

void PlaybackCore::setLoop(bool on)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mLoop = on;
}

bool PlaybackCore::loop() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mLoop;
}

void PlaybackCore::setVolume(float volume, bool muted)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    if (mAudio)
        mAudio->setVolume(muted ? 0.0f : volume);
}

void PlaybackCore::setRanges(std::vector<std::pair<double, double>> ranges)
{
    std::vector<std::pair<double, double>> kept;
    for (auto range : ranges) {
        range.first = std::max(0.0, range.first);
        if (mDuration > 0.0)
            range.second = std::min(range.second, mDuration);
        if (range.second > range.first)
            kept.push_back(range);
    }
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        mRanges = std::move(kept);
        mRangeIndex = 0;
        if (mFormat && !mRanges.empty())
            seekLocked(mRanges.front().first);
    }
    wake();
}

double PlaybackCore::position() const
{
    const double at = mClock.position();
    if (mDuration > 0.0 && at > mDuration)
        return mDuration;
    return std::max(0.0, at);
}

QImage PlaybackCore::currentImage(double* media) const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    if (media)
        *media = mHaveShown ? mShown.pts : 0.0;
    return mHaveShown ? mShown.image : QImage();
}

void PlaybackCore::setFreeRun(bool on)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mFreeRun = on;
}

bool PlaybackCore::atEnd() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mEnded;
}

PlaybackCore::Stats PlaybackCore::stats() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mStats;
}

void PlaybackCore::setKeepPresentationLog(bool on)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mKeepLog = on;
    mLog.clear();
}

std::vector<PlaybackCore::Presented> PlaybackCore::presentationLog() const
{
    std::lock_guard<std::mutex> lock(mStateLock);
    return mLog;
}

void PlaybackCore::setSilentSound(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (on == mSilentSound)
            return;
        mSilentSound = on;
        if (!mAudio || mOptions.sound == SoundSink::Silent || (on && mAudio->isNullSink()))
            return;
        // Another sink: the sound is made again from the current position.
        const double at = mClock.position();
        stopRunningLocked();
        mAudio->setSink(on ? SoundSink::Silent : mOptions.sound);
        seekLocked(at);
    }
    wake();
}

bool PlaybackCore::trueHeardAt(double wall, double* media) const
{
    return mAudio && mAudio->trueHeardAt(wall, media);
}

double PlaybackCore::soundStarvedSeconds(double until) const
{
    return mAudio ? mAudio->starvedSeconds(until) : 0.0;
}

void PlaybackCore::rebaseClock(double position)
{
    std::lock_guard<std::mutex> lock(mStateLock);
    mClock.set(position);
    if (mAudio)
        mAudio->setRunning(mClock.isRunning());
}

bool PlaybackCore::heardPosition(double* media) const
{
    return mAudio && mAudio->presentedPosition(media);
}

bool PlaybackCore::audioIsNullSink() const
{
    return !mAudio || mAudio->isNullSink();
}

} // namespace reelvane
