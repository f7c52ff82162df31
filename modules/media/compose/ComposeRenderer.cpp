/*
 * Turns an edit Movie into a movie file. render() chooses between two paths: a single segment with
 * no inserted overlay is cut out of its source by ClipWriter with exact presentation, then its
 * rotation is written into the destination's track header by setVideoRotation(); anything else is
 * re-encoded frame by frame with libx264 through libavformat. Re-encoding decodes each segment
 * with a SourceReader, pastes the overlay pictures shown at that time, and copies audio packets
 * unchanged when they match the first source. Both paths return 0 or a kQCompose code and report
 * percentages through mProgress.
 */
#include "ComposeRenderer.h"

#include "ComposeMovie.h"
#include "ComposeSource.h"
#include "QCompose.h"

#include <BoxBytes.h>
#include <ClipWriter.h>
#include <MovieBoxTypes.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace Compose
{

const char* const Renderer::kPreset = "veryfast";
const char* const Renderer::kQuality = "20";

namespace
{
using MovieBoxes::fourcc;
using MovieBoxes::getU32;

// Deleters for unique_ptr: the FFmpeg free functions take a pointer to the pointer, so each passes
// the address of its own copy.
struct FrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecFree
{
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct OutputFree
{
    // Closes the output's I/O context first, which freeing the format context does not do.
    void operator()(AVFormatContext* c) const
    {
        if (!c)
            return;
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct SwsFree
{
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Walks the boxes in [begin, end) of a buffer; calls visit(type, payload
// offset, payload size) for each and stops early when it returns false.
template <typename Visit>
bool walkBoxes(const QByteArray& bytes, qint64 begin, qint64 end, Visit&& visit)
{
    qint64 at = begin;
    // A size of 1 means a 64-bit size follows the type (header 16 bytes); 0 means the box runs to
    // end. Example: size 1 at offset 0 with large size 100 gives payload offset 16, payload size
    // 84.
    while (at + 8 <= end) {
        quint64 size = getU32(bytes.constData() + at);
        const quint32 type = getU32(bytes.constData() + at + 4);
        qint64 header = 8;
        if (size == 1) {
            if (at + 16 > end)
                return false;
            size = MovieBoxes::getU64(bytes.constData() + at + 8);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        // A box shorter than its header or running past end stops the walk with false.
        if (size < quint64(header) || at + qint64(size) > end)
            return false;
        // A visitor returning false ends the walk early, but as a success.
        if (!visit(type, at + header, qint64(size) - header))
            return true;
        at += qint64(size);
    }
    return true;
}

// The offset in the file of the first top-level box of a type and its size.
bool findTopLevelBox(QFile& file, quint32 wanted, qint64* offset, qint64* size)
{
    qint64 at = 0;
    const qint64 fileSize = file.size();
    while (at + 8 <= fileSize) {
        if (!file.seek(at))
            return false;
        // Reads 16 bytes so a 64-bit size fits; near the end fewer may arrive.
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            return false;
        quint64 boxSize = getU32(header.constData());
        // The large size is used only when all 16 bytes were read; otherwise a size of 1 fails the
        // check below.
        if (boxSize == 1 && header.size() == 16)
            boxSize = MovieBoxes::getU64(header.constData() + 8);
        else if (boxSize == 0)
            boxSize = quint64(fileSize - at);
        // A size under 8 would never move at forward, so the search gives up.
        if (boxSize < 8)
            return false;
        if (getU32(header.constData() + 4) == wanted) {
            *offset = at;
            *size = qint64(boxSize);
            return true;
        }
        at += qint64(boxSize);
    }
    return false;
}
} // namespace

// Overwrites, in place, the matrix of the first video track's 'tkhd' in the first 'moov'; the file
// keeps its size and layout.
bool setVideoRotation(const QString& path, int degreesClockwise)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    qint64 moovAt = 0;
    qint64 moovSize = 0;
    if (!findTopLevelBox(file, fourcc("moov"), &moovAt, &moovSize) || !file.seek(moovAt))
        return false;
    const QByteArray moov = file.read(moovSize);
    if (moov.size() != moovSize)
        return false;
    // The moov payload starts after an 8-byte header, or 16 with a 64-bit size.
    const qint64 moovHeader = getU32(moov.constData()) == 1 ? 16 : 8;
    qint64 matrixAt = -1;
    walkBoxes(moov, moovHeader, moov.size(), [&](quint32 type, qint64 at, qint64 size) {
        if (type != fourcc("trak"))
            return true;
        qint64 tkhdAt = -1;
        bool video = false;
        // Looks for a 'tkhd' with at least 84 payload bytes and, inside 'mdia', an 'hdlr' whose
        // handler type (payload offset 8, after version/flags and a 4-byte field) is 'vide'.
        walkBoxes(moov, at, at + size, [&](quint32 t, qint64 a, qint64 s) {
            if (t == fourcc("tkhd") && s >= 84)
                tkhdAt = a;
            if (t == fourcc("mdia")) {
                walkBoxes(moov, a, a + s, [&](quint32 t2, qint64 a2, qint64 s2) {
                    if (t2 == fourcc("hdlr") && s2 >= 12 && getU32(moov.constData() + a2 + 8) == fourcc("vide"))
                        video = true;
                    return true;
                });
            }
            return true;
        });
        if (!video || tkhdAt < 0)
            return true;
        // Version 1 headers carry 64-bit times and duration.
        const bool version1 = quint8(moov.at(tkhdAt)) == 1;
        // The matrix follows version/flags, two times, track id, a reserved field, duration, 8
        // reserved bytes, layer, group, volume and 2 reserved bytes: 40 bytes with 32-bit times,
        // 52 with 64-bit ones.
        matrixAt = tkhdAt + (version1 ? 52 : 40);
        // False stops the outer walk at the first video track found.
        return false;
    });
    if (matrixAt < 0 || matrixAt + 36 > moov.size())
        return false;
    int32_t matrix[9];
    // Fills the nine 32-bit entries in the layout the track header stores; putU32 writes them
    // big-endian.
    av_display_rotation_set(matrix, double(degreesClockwise));
    QByteArray bytes(36, Qt::Uninitialized);
    for (int i = 0; i < 9; ++i)
        MovieBoxes::putU32(bytes.data() + 4 * i, quint32(matrix[i]));
    // flush() makes a failing write show in the result rather than at close.
    return file.seek(moovAt + matrixAt) && file.write(bytes) == bytes.size() && file.flush();
}

int Renderer::render(const Movie& movie, const QString& destination)
{
    // An empty or zero-length movie is refused before any file is touched.
    if (movie.segments.isEmpty() || movie.duration() <= 0)
        return kQComposeInvalidMovie;
    bool overlays = false;
    for (const auto& track : movie.pictureTracks) {
        // Only inserted tracks with pictures count; others are never shown by pictureAt().
        if (track->inserted && !track->media.isEmpty())
            overlays = true;
    }
    // A lone segment without overlays is cut from its source without re-encoding.
    if (movie.segments.size() == 1 && !overlays)
        return copyRange(movie, destination);
    return encode(movie, destination);
}

int Renderer::copyRange(const Movie& movie, const QString& destination)
{
    const Segment& segment = movie.segments.first();
    const double scale = double(movie.timeScale);
    reelvane::ClipWriter writer;
    writer.setExactPresentation(true);
    // Movie units to seconds: sourceStart 1200 and length 600 at scale 600 give the range 2.0 to
    // 3.0 s.
    const reelvane::ClipWriter::Range range{segment.sourceStart / scale,
                                            (segment.sourceStart + segment.length) / scale};
    if (!writer.write(avPath(segment.source), avPath(destination), {range}, mProgress))
        return kQComposeIoError;
    // The copy rule's rotation is patched into the written file afterwards; 0 keeps what
    // ClipWriter wrote.
    if (segment.rotation != 0 && !setVideoRotation(destination, segment.rotation))
        return kQComposeIoError;
    return 0;
}

int Renderer::encode(const Movie& movie, const QString& destination)
{
    // Picture size, frame rate, aspect ratio and audio format of the output all come from the
    // first segment's source.
    const Segment& first = movie.segments.first();
    SourceReader firstReader;
    if (!firstReader.open(first.source))
        return kQComposeNoMovieFound;
    const AVStream* firstVideo = firstReader.format()->streams[firstReader.videoIndex()];
    const AVStream* firstAudio =
        firstReader.audioIndex() >= 0 ? firstReader.format()->streams[firstReader.audioIndex()] : nullptr;
    const int width = firstVideo->codecpar->width;
    const int height = firstVideo->codecpar->height;
    // Average rate first, then r_frame_rate, then 30 fps.
    AVRational rate = firstVideo->avg_frame_rate.num > 0 ? firstVideo->avg_frame_rate : firstVideo->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{30, 1};

    AVFormatContext* rawOutput = nullptr;
    const std::string outPath = avPath(destination);
    // Container from the destination's extension, else mp4.
    const AVOutputFormat* outFormat = av_guess_format(nullptr, outPath.c_str(), nullptr);
    if (!outFormat)
        outFormat = av_guess_format("mp4", nullptr, nullptr);
    if (avformat_alloc_output_context2(&rawOutput, outFormat, nullptr, nullptr) < 0)
        return kQComposeMemoryError;
    // Owned from here on, so every early return frees the context and closes its file.
    std::unique_ptr<AVFormatContext, OutputFree> output(rawOutput);

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264)
        return kQComposeBadComponent;
    std::unique_ptr<AVCodecContext, CodecFree> encoder(avcodec_alloc_context3(x264));
    if (!encoder)
        return kQComposeMemoryError;
    encoder->width = width;
    encoder->height = height;
    // Always 4:2:0 limited range; the time base is one tick per frame, so 30000/1001 fps gives
    // 1001/30000.
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->sample_aspect_ratio = firstVideo->codecpar->sample_aspect_ratio;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->thread_count = 0;
    // Containers that keep codec setup in the stream header need it from the encoder as extradata.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", kPreset, 0);
    av_opt_set(encoder->priv_data, "crf", kQuality, 0);
    // The encoder's own statistics stay out of the program's output; its
    // errors still come through.
    av_opt_set(encoder->priv_data, "x264-params", "log=0", 0);
    if (avcodec_open2(encoder.get(), x264, nullptr) < 0)
        return kQComposeBadComponent;

    AVStream* videoOut = avformat_new_stream(output.get(), nullptr);
    if (!videoOut || avcodec_parameters_from_context(videoOut->codecpar, encoder.get()) < 0)
        return kQComposeMemoryError;
    // The muxer may change the stream time base when the header is written, which is why drain()
    // rescales each packet.
    videoOut->time_base = encoder->time_base;
    videoOut->avg_frame_rate = rate;
    // The picture turns as the first range says: by its copy rule, else as
    // its file shows it.
    if (first.rotation != 0) {
        if (auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(videoOut, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t))))
            av_display_rotation_set(matrix, double(first.rotation));
    } else {
        size_t size = 0;
        if (const uint8_t* matrix = av_stream_get_side_data(firstVideo, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            if (uint8_t* copy = av_stream_new_side_data(videoOut, AV_PKT_DATA_DISPLAYMATRIX, size))
                std::copy(matrix, matrix + size, copy);
        }
    }
    AVStream* audioOut = nullptr;
    // Audio is copied only if the container accepts its codec; the tag is cleared so the muxer
    // picks its own.
    if (firstAudio && avformat_query_codec(output->oformat, firstAudio->codecpar->codec_id, FF_COMPLIANCE_NORMAL) == 1) {
        audioOut = avformat_new_stream(output.get(), nullptr);
        if (!audioOut || avcodec_parameters_copy(audioOut->codecpar, firstAudio->codecpar) < 0)
            return kQComposeMemoryError;
        audioOut->codecpar->codec_tag = 0;
        audioOut->time_base = firstAudio->time_base;
    }
    if (avio_open(&output->pb, outPath.c_str(), AVIO_FLAG_WRITE) < 0)
        return kQComposeIoError;
    if (avformat_write_header(output.get(), nullptr) < 0)
        return kQComposeIoError;

    // converted has its own buffer, filled only when a decoded frame needs scaling or conversion.
    std::unique_ptr<AVPacket, PacketFree> encoded(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFree> converted(av_frame_alloc());
    if (!encoded || !frame || !converted)
        return kQComposeMemoryError;
    converted->format = AV_PIX_FMT_YUV420P;
    converted->width = width;
    converted->height = height;
    if (av_frame_get_buffer(converted.get(), 0) < 0)
        return kQComposeMemoryError;
    // Kept across frames; sws_getCachedContext reuses a context while its parameters stay the
    // same.
    QImage canvas;
    std::unique_ptr<SwsContext, SwsFree> toCanvas;
    std::unique_ptr<SwsContext, SwsFree> toFrame;
    std::unique_ptr<SwsContext, SwsFree> toYuv;

    // Writes every packet the encoder has ready; EAGAIN (needs more input) and EOF (after the
    // flush) both end it successfully.
    auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(encoder.get(), encoded.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            av_packet_rescale_ts(encoded.get(), encoder->time_base, videoOut->time_base);
            encoded->stream_index = videoOut->index;
            if (av_interleaved_write_frame(output.get(), encoded.get()) < 0)
                return false;
        }
    };

    const double scale = double(movie.timeScale);
    const double total = movie.duration() / scale;
    // Shared by all segments, so timestamps keep rising across segment joins.
    int64_t lastPts = std::numeric_limits<int64_t>::min();
    int64_t lastAudioDts = std::numeric_limits<int64_t>::min();
    // Starts at -1 so a first 0 percent is still reported.
    int reported = -1;
    for (const Segment& segment : movie.segments) {
        SourceReader reader;
        if (!reader.open(segment.source))
            return kQComposeNoMovieFound;
        const double from = segment.sourceStart / scale;
        const double to = (segment.sourceStart + segment.length) / scale;
        const double placedAt = segment.position / scale;
        if (!reader.seek(from))
            return kQComposeNoMovieFound;
        const AVStream* audioIn = reader.audioIndex() >= 0 ? reader.format()->streams[reader.audioIndex()] : nullptr;
        // Audio from a segment is copied only when its codec and sample rate equal the output
        // stream's; otherwise the segment is silent.
        const bool audioFits = audioOut && audioIn && audioIn->codecpar->codec_id == audioOut->codecpar->codec_id
                               && audioIn->codecpar->sample_rate == audioOut->codecpar->sample_rate;
        auto onAudio = [&](AVPacket* packet) -> bool {
            if (!audioFits || packet->pts == AV_NOPTS_VALUE)
                return true;
            // Packet times are taken relative to the stream's start time, the same base as from
            // and to.
            const double start = audioIn->start_time != AV_NOPTS_VALUE ? audioIn->start_time * av_q2d(audioIn->time_base) : 0.0;
            const double at = packet->pts * av_q2d(audioIn->time_base) - start;
            // A packet belongs to the range when it starts in [from, to), with 1e-6 s of slack.
            if (at < from - 1e-6 || at >= to - 1e-6)
                return true;
            // New time is placedAt + (at - from): placedAt 5, from 2, at 2.5 gives 5.5 s, in
            // microseconds, then into the source time base (264000 at 1/48000). The same offset
            // moves dts, keeping its distance from pts.
            const int64_t placed = av_rescale_q(std::llround((placedAt + at - from) * 1e6), AVRational{1, 1000000},
                                                audioIn->time_base);
            const int64_t offset = placed - packet->pts;
            packet->pts += offset;
            packet->dts = packet->dts != AV_NOPTS_VALUE ? packet->dts + offset : packet->pts;
            av_packet_rescale_ts(packet, audioIn->time_base, audioOut->time_base);
            // Packets not after the last written dts are dropped, so overlapping audio at segment
            // joins cannot make dts go backwards.
            if (packet->dts <= lastAudioDts)
                return true;
            lastAudioDts = packet->dts;
            packet->stream_index = audioOut->index;
            // The source file's byte position means nothing in the output.
            packet->pos = -1;
            return av_interleaved_write_frame(output.get(), packet) >= 0;
        };
        double start = 0.0;
        double length = 0.0;
        while (reader.nextFrame(frame.get(), &start, &length, onAudio)) {
            // A frame at or past the range's end ends this segment; frames ending before from come
            // from decoding up to the seek point and are skipped.
            if (start >= to - 1e-6) {
                av_frame_unref(frame.get());
                break;
            }
            if (start + length <= from + 1e-6) {
                av_frame_unref(frame.get());
                continue;
            }
            // A frame starting before from but reaching into the range is shown at placedAt: from
            // 2.0, start 1.98 gives placedAt exactly.
            const double shownAt = placedAt + std::max(0.0, start - from);
            // Seconds into encoder ticks: 5.5 s at 1/30 gives 165.
            const int64_t pts = static_cast<int64_t>(std::llround(shownAt / av_q2d(encoder->time_base)));
            // A frame landing on an already used tick is dropped, keeping pts strictly increasing.
            if (pts <= lastPts) {
                av_frame_unref(frame.get());
                continue;
            }
            lastPts = pts;
            // Floor with slack so 1.0 s at 600 gives 600, not 599 from a rounding error.
            const qint64 movieTime = static_cast<qint64>(std::floor(shownAt * scale + 1e-6));
            QVector<std::pair<const PictureTrack*, const Picture*>> shown;
            for (const auto& track : movie.pictureTracks) {
                if (const Picture* picture = track->pictureAt(movieTime, movie.timeScale))
                    shown.append({track.get(), picture});
            }
            // Into 4:2:0 at the movie's size, when the picture is not so already.
            AVFrame* out = frame.get();
            if (frame->format != AV_PIX_FMT_YUV420P || frame->width != width || frame->height != height) {
                // The encoder may still hold the previous frame's buffer, so converted gets a
                // writable one before scaling into it.
                if (av_frame_make_writable(converted.get()) < 0)
                    return kQComposeMemoryError;
                // Frames of another format or size are scaled to the first source's size.
                toYuv.reset(sws_getCachedContext(toYuv.release(), frame->width, frame->height,
                                                 AVPixelFormat(frame->format), width, height, AV_PIX_FMT_YUV420P,
                                                 SWS_BILINEAR, nullptr, nullptr, nullptr));
                if (!toYuv)
                    return kQComposeBadComponent;
                sws_scale(toYuv.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                          converted->linesize);
                out = converted.get();
            }
            if (!shown.isEmpty()) {
                // Only the part under the pictures goes through RGB, on whole
                // chroma samples.
                QRect region;
                // Union of the shown pictures' rectangles, clipped to the frame.
                for (const auto& item : shown)
                    region |= QRect(item.first->origin, item.second->image.size());
                region &= QRect(0, 0, width, height);
                // Left and top round down to even, right and bottom (exclusive) round up to even,
                // capped at the even frame size: left 3 to right 10 inclusive gives 2 to 12, so w
                // is 10.
                const int left = region.left() & ~1;
                const int top = region.top() & ~1;
                const int right = std::min((region.right() + 2) & ~1, width & ~1);
                const int bottom = std::min((region.bottom() + 2) & ~1, height & ~1);
                if (right > left && bottom > top) {
                    // The decoded frame may share its buffer, so it is made writable before being
                    // changed in place.
                    if (av_frame_make_writable(out) < 0)
                        return kQComposeMemoryError;
                    const int w = right - left;
                    const int h = bottom - top;
                    // The scaler works in blocks of pixels and may write past
                    // the last one of a row: the canvas has room to spare at
                    // the end of each row and below its last row.
                    const int canvasWidth = (w + 63) & ~63;
                    if (canvas.width() != canvasWidth || canvas.height() != h + 2)
                        canvas = QImage(canvasWidth, h + 2, QImage::Format_RGB32);
                    toCanvas.reset(sws_getCachedContext(toCanvas.release(), w, h, AV_PIX_FMT_YUV420P, w, h,
                                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
                    toFrame.reset(sws_getCachedContext(toFrame.release(), w, h, AV_PIX_FMT_BGRA, w, h,
                                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
                    if (canvas.isNull() || !toCanvas || !toFrame)
                        return kQComposeMemoryError;
                    // Planes start at the region's top-left corner; chroma offsets are halved for
                    // 4:2:0.
                    uint8_t* planes[4] = {out->data[0] + top * out->linesize[0] + left,
                                          out->data[1] + top / 2 * out->linesize[1] + left / 2,
                                          out->data[2] + top / 2 * out->linesize[2] + left / 2, nullptr};
                    uint8_t* pixels[4] = {canvas.bits(), nullptr, nullptr, nullptr};
                    int strides[4] = {int(canvas.bytesPerLine()), 0, 0, 0};
                    // The region into BGRA on the canvas, using the frame's own strides.
                    sws_scale(toCanvas.get(), planes, out->linesize, 0, h, pixels, strides);
                    {
                        // The painter is scoped so it has finished before the canvas is read back.
                        QPainter painter(&canvas);
                        for (const auto& item : shown) {
                            // Each track's opacity is applied, and pictures are placed relative to
                            // the region's corner.
                            painter.setOpacity(item.first->opacity / 255.0);
                            painter.drawImage(item.first->origin - QPoint(left, top), item.second->image);
                        }
                    }
                    // Back into the same planes, so only the region's pixels change.
                    sws_scale(toFrame.get(), pixels, strides, 0, h, planes, out->linesize);
                }
            }
            // The output pts is set only for sending and then put back; a pict_type of NONE leaves
            // frame types to the encoder.
            const int64_t keepPts = out->pts;
            out->pts = pts;
            out->pict_type = AV_PICTURE_TYPE_NONE;
            const int sent = avcodec_send_frame(encoder.get(), out);
            out->pts = keepPts;
            // The decoded frame is released; converted keeps its buffer for the next frame.
            av_frame_unref(frame.get());
            if (sent < 0 || !drain())
                return kQComposeIoError;
            if (mProgress && total > 0.0) {
                // Capped at 99 while encoding; 100 is sent only after the trailer is written.
                const int percent = std::clamp(int(shownAt / total * 100.0), 0, 99);
                if (percent > reported)
                    mProgress(reported = percent);
            }
        }
        // Tells a read or decode error apart from a normal end of the source.
        if (reader.failed())
            return kQComposeIoError;
    }
    // A null frame flushes the encoder; drain() then writes the remaining packets.
    if (avcodec_send_frame(encoder.get(), nullptr) < 0 || !drain())
        return kQComposeIoError;
    if (av_write_trailer(output.get()) < 0)
        return kQComposeIoError;
    // Catches write errors that the muxer calls did not report.
    if (output->pb->error < 0)
        return kQComposeIoError;
    // Closed explicitly so a failing close counts; the deleter then finds pb already null.
    if (avio_closep(&output->pb) < 0)
        return kQComposeIoError;
    if (mProgress)
        mProgress(100);
    return 0;
}

} // namespace Compose
