/*
 * Reads movie files with libav. probeSource gathers the picture size, whether there is sound, the
 * time scale and the duration. SourceReader decodes the best video stream frame by frame, and
 * open() must succeed before seek(), nextFrame() or pictureAt(). seek() resets the decoder along
 * with the draining and failed flags. nextFrame() pulls packets until the decoder yields a frame:
 * sound packets go to a callback and packets of other streams are dropped. All times are in
 * seconds from the video stream's start time, and frameToImage copies any decoded frame into an
 * ARGB32 image through swscale.
 */
#include "ComposeSource.h"

#include <MovieInput.h>
#include <MovieReader.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <cmath>

namespace Compose
{

std::string avPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The movie header's time scale and duration are used when the box reader finds them. Otherwise
// the duration comes from the container or, failing that, the video stream, on a scale of 600; for
// example, 12.3456 s gives trunc(7407.36) = 7407 units.
bool probeSource(const QString& path, SourceInfo* info)
{
    SourceReader reader;
    if (!reader.open(path))
        return false;
    AVFormatContext* format = reader.format();
    // open() has succeeded, so the video index is a valid stream.
    const AVStream* video = format->streams[reader.videoIndex()];
    info->size = QSize(video->codecpar->width, video->codecpar->height);
    info->hasAudio = reader.audioIndex() >= 0;
    MovieBoxes::MovieReader boxes;
    if (boxes.open(path) && boxes.movieTimeScale() > 0) {
        info->timeScale = boxes.movieTimeScale();
        info->duration = static_cast<qint64>(boxes.movieDuration());
        // A zero or negative width or height makes the size invalid, and the probe false.
        return info->size.isValid();
    }
    info->timeScale = 600;
    double seconds = 0.0;
    if (format->duration != AV_NOPTS_VALUE)
        seconds = format->duration / double(AV_TIME_BASE);
    else if (video->duration != AV_NOPTS_VALUE)
        seconds = video->duration * av_q2d(video->time_base);
    info->duration = static_cast<qint64>(std::trunc(seconds * info->timeScale));
    return info->size.isValid();
}

SourceReader::SourceReader() = default;

SourceReader::~SourceReader()
{
    // Each of these takes the address of its member and also accepts a null one, so a reader whose
    // open() stopped part way is released the same way.
    av_packet_free(&mPacket);
    avcodec_free_context(&mDecoder);
    avformat_close_input(&mFormat);
}

bool SourceReader::open(const QString& path)
{
    if (reelvane::openMovieInput(&mFormat, avPath(path)) < 0)
        return false;
    if (avformat_find_stream_info(mFormat, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    mVideo = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (mVideo < 0 || !codec)
        return false;
    // Passing mVideo as the related stream makes libav prefer the sound that belongs to the chosen
    // video. mAudio stays negative when there is no sound, and no decoder is opened for it.
    mAudio = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, mVideo, nullptr, 0);
    const AVStream* video = mFormat->streams[mVideo];
    mDecoder = avcodec_alloc_context3(codec);
    mPacket = av_packet_alloc();
    if (!mDecoder || !mPacket || avcodec_parameters_to_context(mDecoder, video->codecpar) < 0)
        return false;
    // 0 lets libav choose the number of decoding threads.
    mDecoder->thread_count = 0;
    // Tells the decoder which time base the packet timestamps use.
    mDecoder->pkt_timebase = video->time_base;
    if (avcodec_open2(mDecoder, codec, nullptr) < 0)
        return false;
    // Frame times are reported relative to this value, so a stream that starts at 0.5 s gives its
    // first frame a start of 0.
    mStartTime = video->start_time != AV_NOPTS_VALUE ? video->start_time * av_q2d(video->time_base) : 0.0;
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    // Used when a frame carries no duration. For example, 30000/1001 fps gives about 0.03337 s,
    // and an unknown rate gives 1/30 s.
    mFrameLength = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30.0;
    // Discarded streams are skipped by av_read_frame, so only the video and sound packets reach
    // the loop in nextFrame.
    for (unsigned i = 0; i < mFormat->nb_streams; ++i) {
        if (int(i) != mVideo && int(i) != mAudio)
            mFormat->streams[i]->discard = AVDISCARD_ALL;
    }
    return true;
}

bool SourceReader::seek(double seconds)
{
    const AVStream* video = mFormat->streams[mVideo];
    // Seconds are converted to stream units, rounded down. For example, 2.0 s with a start of 0.5
    // s and a time base of 1/90000 gives 225000.
    const int64_t target = static_cast<int64_t>(std::floor((seconds + mStartTime) / av_q2d(video->time_base)));
    // Seeks back to a key frame first; if that fails, any frame at or before the target is
    // accepted.
    if (av_seek_frame(mFormat, mVideo, target, AVSEEK_FLAG_BACKWARD) < 0
        && av_seek_frame(mFormat, mVideo, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    // Without this flush, frames buffered from before the seek would come out first.
    avcodec_flush_buffers(mDecoder);
    mDraining = false;
    mFailed = false;
    return true;
}

bool SourceReader::receive(AVFrame* frame, double* start, double* length)
{
    // EAGAIN (more input needed) and EOF (fully drained) are ordinary ends, not failures; any
    // other error sets mFailed.
    const int rc = avcodec_receive_frame(mDecoder, frame);
    if (rc < 0) {
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
            mFailed = true;
        return false;
    }
    const AVStream* video = mFormat->streams[mVideo];
    // best_effort_timestamp is preferred over pts; a frame with neither is placed at 0.
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    *start = pts != AV_NOPTS_VALUE ? pts * av_q2d(video->time_base) - mStartTime : 0.0;
    *length = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(video->time_base) : mFrameLength;
    return true;
}

bool SourceReader::nextFrame(AVFrame* frame, double* start, double* length,
                             const std::function<bool(AVPacket*)>& onAudio)
{
    // Each pass first asks the decoder for a frame and only then reads one more packet.
    for (;;) {
        if (receive(frame, start, length))
            return true;
        if (mFailed || mDraining)
            return false;
        const int rc = av_read_frame(mFormat, mPacket);
        // At the end of the file a null packet starts draining. The loop then collects the
        // buffered frames until receive() fails while mDraining is set.
        if (rc == AVERROR_EOF) {
            mDraining = true;
            avcodec_send_packet(mDecoder, nullptr);
            continue;
        }
        if (rc < 0) {
            mFailed = true;
            return false;
        }
        if (mPacket->stream_index == mVideo) {
            const int sent = avcodec_send_packet(mDecoder, mPacket);
            av_packet_unref(mPacket);
            // A damaged packet (INVALIDDATA) or EAGAIN does not end the reading; any other send
            // error does.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                mFailed = true;
                return false;
            }
        } else if (mPacket->stream_index == mAudio && onAudio) {
            const bool ok = onAudio(mPacket);
            av_packet_unref(mPacket);
            if (!ok) {
                mFailed = true;
                return false;
            }
        } else {
            av_packet_unref(mPacket);
        }
    }
}

QImage SourceReader::pictureAt(double seconds)
{
    if (!seek(seconds))
        return QImage();
    AVFrame* frame = av_frame_alloc();
    QImage shown;
    double start = 0.0;
    double length = 0.0;
    // The last picture starting at or before the time; the first one when
    // the time lies before every picture.
    while (frame && nextFrame(frame, &start, &length)) {
        // The 1e-6 margin keeps a frame whose start equals the time despite rounding.
        if (start <= seconds + 1e-6 || shown.isNull())
            shown = frameToImage(frame);
        av_frame_unref(frame);
        if (start + length > seconds + 1e-6)
            break;
    }
    av_frame_free(&frame);
    return shown;
}

QImage frameToImage(const AVFrame* frame)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return QImage();
    QImage image(frame->width, frame->height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    // Only the pixel format changes, not the size. BGRA byte order is how Format_ARGB32 lies in
    // memory on little-endian machines.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return QImage();
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    // Writes straight into the image's pixels, using the image's own line stride.
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image;
}

} // namespace Compose
