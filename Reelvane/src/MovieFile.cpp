#include "MovieFile.h"

#include "MovieInput.h"
#include "FramePool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>

namespace reelvane
{

namespace
{
// Packets read after the target without a frame to show: enough for any
// decoder delay, small enough to end on broken files.
constexpr int kMaxPacketsPastTarget = 256;

// Key frames this far apart make frame-parallel decoding worth its delay.
constexpr double kFrameThreadingGop = 48.0;

// Decoder threads of a still picture. Pictures are taken in the background
// (library thumbnails load while the window runs), so a grab leaves the
// other cores to the program's threads instead of taking them all.
constexpr int kStillDecoderThreads = 2;

// Mean distance between key frames over the start of the stream's index; 1
// when the container keeps no index.
double framesPerKeyFrame(const AVStream* stream)
{
    const int entries = std::min(avformat_index_get_entries_count(stream), 3000);
    int keyFrames = 0;
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry* entry = avformat_index_get_entry(const_cast<AVStream*>(stream), i);
        if (entry && (entry->flags & AVINDEX_KEYFRAME))
            ++keyFrames;
    }
    return keyFrames > 0 ? double(entries) / keyFrames : 1.0;
}

int displayRotation(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    long clockwise = std::lround(-counterClockwise / 90.0) * 90;
    clockwise %= 360;
    if (clockwise < 0)
        clockwise += 360;
    return static_cast<int>(clockwise);
}
} // namespace

MovieFile::~MovieFile()
{
    close();
}

void MovieFile::setStopCheck(std::function<bool()> stopAsked)
{
    mStopAsked = std::move(stopAsked);
}

bool MovieFile::stopAsked()
{
    if (!mStopped && mStopAsked && mStopAsked())
        mStopped = true;
    return mStopped;
}

int MovieFile::interrupted(void* file)
{
    return static_cast<MovieFile*>(file)->stopAsked() ? 1 : 0;
}

bool MovieFile::open(const std::string& path)
{
    close();
    mStopped = false;
    // The reads of the file ask the stop check (a slow card's reads are cut
    // between pieces); without one the file is read as libavformat likes.
    const AVIOInterruptCB interrupt{&MovieFile::interrupted, this};
    if (openMovieInput(&mFormat, path, mStopAsked ? &interrupt : nullptr) < 0)
        return false;

    mVideoIndex = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* video = mVideoIndex >= 0 ? mFormat->streams[mVideoIndex] : nullptr;
    // Container headers of the usual movie formats already give the sizes;
    // probing the streams costs a decoded frame, so it is done only when
    // something is missing.
    if (!video || video->codecpar->width <= 0 || video->codecpar->height <= 0
        || video->codecpar->codec_id == AV_CODEC_ID_NONE) {
        if (avformat_find_stream_info(mFormat, nullptr) < 0) {
            close();
            return false;
        }
        mVideoIndex = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        video = mVideoIndex >= 0 ? mFormat->streams[mVideoIndex] : nullptr;
    }
    if (mVideoIndex < 0) {
        mVideoIndex = -1;
        return true; // a movie without pictures: size 0, duration from the container
    }
    for (unsigned i = 0; i < mFormat->nb_streams; ++i)
        mFormat->streams[i]->discard = (static_cast<int>(i) == mVideoIndex) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    double width = video->codecpar->width;
    const double height = video->codecpar->height;
    AVRational sar = video->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = video->codecpar->sample_aspect_ratio;
    if (sar.num > 0 && sar.den > 0)
        width = width * sar.num / sar.den;
    mRotation = displayRotation(video);
    if (mRotation == 90 || mRotation == 270) {
        mNaturalWidth = static_cast<int>(height);
        mNaturalHeight = static_cast<int>(width);
    } else {
        mNaturalWidth = static_cast<int>(width);
        mNaturalHeight = static_cast<int>(height);
    }
    return true;
}

void MovieFile::close()
{
    avcodec_free_context(&mDecoder);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    av_frame_free(&mCandidate);
    if (mFormat)
        avformat_close_input(&mFormat);
    mFormat = nullptr;
    mHaveCandidate = false;
    mCandidateAnswers = false;
    mDecoderFailed = false;
    mVideoIndex = -1;
    mNaturalWidth = mNaturalHeight = 0;
    mRotation = 0;
}

int64_t MovieFile::movieDurationSeconds() const
{
    if (!mFormat)
        return -1;
    if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration >= 0)
        return mFormat->duration / AV_TIME_BASE;
    // Without a container duration, the longest stream gives it.
    int64_t longest = -1;
    for (unsigned i = 0; i < mFormat->nb_streams; ++i) {
        const AVStream* s = mFormat->streams[i];
        if (s->duration != AV_NOPTS_VALUE && s->duration >= 0)
            longest = std::max<int64_t>(longest, av_rescale_q_rnd(s->duration, s->time_base, AVRational{1, 1},
                                                                   AV_ROUND_DOWN));
    }
    return longest;
}

int64_t MovieFile::videoDurationSeconds() const
{
    if (!mFormat || mVideoIndex < 0)
        return -1;
    const AVStream* s = mFormat->streams[mVideoIndex];
    if (s->duration == AV_NOPTS_VALUE || s->duration < 0)
        return -1;
    return av_rescale_q_rnd(s->duration, s->time_base, AVRational{1, 1}, AV_ROUND_DOWN);
}

double MovieFile::durationSecondsExact() const
{
    if (!mFormat)
        return 0.0;
    if (mVideoIndex >= 0) {
        const AVStream* s = mFormat->streams[mVideoIndex];
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            return s->duration * av_q2d(s->time_base);
    }
    if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
        return double(mFormat->duration) / AV_TIME_BASE;
    return 0.0;
}

int32_t MovieFile::timeScale() const
{
    if (mFormat && mVideoIndex >= 0) {
        const AVRational tb = mFormat->streams[mVideoIndex]->time_base;
        if (tb.num == 1 && tb.den > 0)
            return tb.den;
    }
    return 600;
}

bool MovieFile::openDecoder()
{
    if (mDecoder)
        return true;
    if (mDecoderFailed || !mFormat || mVideoIndex < 0)
        return false;
    const AVStream* video = mFormat->streams[mVideoIndex];
    const AVCodec* codec = avcodec_find_decoder(video->codecpar->codec_id);
    mDecoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!mDecoder || avcodec_parameters_to_context(mDecoder, video->codecpar) < 0) {
        avcodec_free_context(&mDecoder);
        mDecoderFailed = true;
        return false;
    }
    mDecoder->pkt_timebase = video->time_base;
    // A still picture needs no bit-exact output. Frame-parallel decoding
    // pays off only when a picture lies far behind its key frame; near one,
    // its start-up delay costs more than it gains.
    mDecoder->flags2 |= AV_CODEC_FLAG2_FAST;
    mDecoder->thread_count = kStillDecoderThreads;
    mDecoder->thread_type = framesPerKeyFrame(video) > kFrameThreadingGop ? FF_THREAD_FRAME | FF_THREAD_SLICE
                                                                          : FF_THREAD_SLICE;
    // The pictures are decoded into buffers kept from one movie's picture
    // to the next.
    FramePool::serve(mDecoder);
    if (avcodec_open2(mDecoder, codec, nullptr) < 0) {
        avcodec_free_context(&mDecoder);
        mDecoderFailed = true;
        return false;
    }
    mPacket = av_packet_alloc();
    mFrame = av_frame_alloc();
    mCandidate = av_frame_alloc();
    if (!mPacket || !mFrame || !mCandidate) {
        avcodec_free_context(&mDecoder);
        mDecoderFailed = true;
        return false;
    }
    return true;
}

void MovieFile::takeCandidate(AVFrame* frame)
{
    av_frame_unref(mCandidate);
    av_frame_move_ref(mCandidate, frame);
    mHaveCandidate = true;
}

const AVFrame* MovieFile::frameAt(double seconds)
{
    mStopped = false;
    if (!openDecoder())
        return nullptr;
    if (!std::isfinite(seconds))
        seconds = 0.0;
    seconds = std::max(-1.0e9, std::min(seconds, 1.0e9));
    if (mCandidateAnswers && mHaveCandidate && seconds == mCandidateSeconds)
        return mCandidate;
    mCandidateAnswers = false;
    const AVFrame* frame = findFrame(seconds);
    mCandidateAnswers = frame != nullptr;
    mCandidateSeconds = seconds;
    return frame;
}

const AVFrame* MovieFile::findFrame(double seconds)
{
    const AVStream* video = mFormat->streams[mVideoIndex];
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    // In the stream's time base, cut down: a picture starting even a tick
    // after the time is not shown yet.
    const int64_t wanted = start + av_rescale_q_rnd(static_cast<int64_t>(std::llround(seconds * 1000000.0)),
                                                    AVRational{1, 1000000}, video->time_base, AV_ROUND_DOWN);
    const int64_t seekTo = std::max(wanted, start);
    bool skipped = false;
    if (decodeFrom(seekTo, wanted, true, &skipped) && !skipped)
        return mCandidate;
    // A stopped decode is not tried again.
    if (mStopped)
        return nullptr;
    // A picture left undecoded would have been the one shown: decode all.
    if (skipped && decodeFrom(seekTo, wanted, false, &skipped))
        return mCandidate;
    if (mStopped)
        return nullptr;
    // The seek landed nowhere useful: read from the beginning instead.
    if (wanted > start && decodeFrom(start, wanted, false, &skipped))
        return mCandidate;
    return nullptr;
}

bool MovieFile::decodeFrom(int64_t seekTarget, int64_t wantedPts, bool skipUnreferenced, bool* skippedShown)
{
    *skippedShown = false;
    // The latest start among pictures the decoder was allowed to leave out.
    int64_t latestSkippable = AV_NOPTS_VALUE;
    auto found = [&] {
        // A left-out picture starting after the candidate, yet not after the
        // wanted time, would have been the one shown.
        const int64_t candidate = mCandidate->best_effort_timestamp != AV_NOPTS_VALUE ? mCandidate->best_effort_timestamp
                                                                                      : mCandidate->pts;
        *skippedShown = latestSkippable != AV_NOPTS_VALUE && candidate != AV_NOPTS_VALUE && latestSkippable > candidate;
        return true;
    };
    mHaveCandidate = false;
    av_frame_unref(mCandidate);
    if (av_seek_frame(mFormat, mVideoIndex, seekTarget, AVSEEK_FLAG_BACKWARD) < 0) {
        if (av_seek_frame(mFormat, mVideoIndex, seekTarget, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
            return false;
    }
    avcodec_flush_buffers(mDecoder);

    bool draining = false;
    int packetsPastTarget = 0;
    while (true) {
        // Take every frame the decoder has ready.
        int rc;
        while ((rc = avcodec_receive_frame(mDecoder, mFrame)) >= 0) {
            int64_t pts = mFrame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = mFrame->pts;
            // Packet durations follow decode order and say nothing sure
            // about how long a picture is shown: only the next picture's
            // start ends it.
            if (pts == AV_NOPTS_VALUE || pts <= wantedPts) {
                takeCandidate(mFrame);
            } else {
                // The first frame after the wanted time: the one before it
                // is shown then; with none before, this one is.
                if (!mHaveCandidate)
                    takeCandidate(mFrame);
                else
                    av_frame_unref(mFrame);
                return found();
            }
        }
        if (rc == AVERROR_EOF || rc != AVERROR(EAGAIN) || draining)
            return mHaveCandidate && found(); // past the last frame: the last one decoded

        // Feed the next packet of the video stream.
        bool fed = false;
        while (!fed) {
            // A picture far from its key frame reads and decodes many
            // packets: a stop is heard between them (and between the pieces
            // of a packet's read, through the interrupt callback).
            if (stopAsked())
                return false;
            const int readRc = av_read_frame(mFormat, mPacket);
            // A read cut by the stop is no end of the stream: the picture
            // decoded so far is not the one asked for.
            if (mStopped) {
                av_packet_unref(mPacket);
                return false;
            }
            if (readRc < 0) {
                avcodec_send_packet(mDecoder, nullptr);
                draining = true;
                break;
            }
            if (mPacket->stream_index != mVideoIndex) {
                av_packet_unref(mPacket);
                continue;
            }
            // Frames that end before the wanted time only matter as
            // references; pictures nothing refers to are skipped.
            // Whether one was in fact shown is checked once the candidate
            // is known.
            const bool before = skipUnreferenced && mPacket->pts != AV_NOPTS_VALUE && mPacket->duration > 0
                                && mPacket->pts + mPacket->duration <= wantedPts;
            mDecoder->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            if (before && (latestSkippable == AV_NOPTS_VALUE || mPacket->pts > latestSkippable))
                latestSkippable = mPacket->pts;
            if (mPacket->pts != AV_NOPTS_VALUE && mPacket->pts > wantedPts && ++packetsPastTarget > kMaxPacketsPastTarget) {
                av_packet_unref(mPacket);
                return mHaveCandidate && found();
            }
            const int sendRc = avcodec_send_packet(mDecoder, mPacket);
            av_packet_unref(mPacket);
            if (sendRc < 0 && sendRc != AVERROR(EAGAIN)) {
                // A damaged packet: go on with the next one.
                continue;
            }
            fed = true;
        }
    }
}

} // namespace reelvane
