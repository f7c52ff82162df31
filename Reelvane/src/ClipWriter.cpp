#include "ClipWriter.h"

#include "MovieInput.h"

#include <BoxBytes.h>
#include <BoxEdits.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace reelvane
{

namespace
{
constexpr int kIoBufferSize = 1 << 16;
constexpr AVRational kMicroseconds{1, 1000000};

// libavformat writes through this into a QSaveFile, so the destination is
// replaced only once the whole movie is written. What it writes at and after
// captureFrom (the movie box, written last) is kept as well.
struct Destination
{
    QSaveFile* file = nullptr;
    qint64 captureFrom = std::numeric_limits<qint64>::max();
    qint64 capturedAt = -1;
    QByteArray captured;
};

int writeToFile(void* opaque, uint8_t* data, int size)
{
    auto* destination = static_cast<Destination*>(opaque);
    QSaveFile* file = destination->file;
    const qint64 at = file->pos();
    if (at >= destination->captureFrom) {
        if (destination->capturedAt < 0)
            destination->capturedAt = at;
        if (at == destination->capturedAt + destination->captured.size())
            destination->captured.append(reinterpret_cast<const char*>(data), size);
    }
    const qint64 written = file->write(reinterpret_cast<const char*>(data), size);
    return written == size ? size : AVERROR(EIO);
}

int64_t seekInFile(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<Destination*>(opaque)->file;
    if (whence == AVSEEK_SIZE)
        return file->size();
    qint64 target;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = file->pos() + offset; break;
    case SEEK_END: target = file->size() + offset; break;
    default: return AVERROR(EINVAL);
    }
    return target >= 0 && file->seek(target) ? target : AVERROR(EIO);
}

struct InputCloser
{
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};

struct OutputCloser
{
    void operator()(AVFormatContext* c) const
    {
        if (!c)
            return;
        if (c->pb) {
            av_freep(&c->pb->buffer);
            avio_context_free(&c->pb);
        }
        avformat_free_context(c);
    }
};

struct PacketFree
{
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

int64_t toStream(double seconds, AVRational timeBase)
{
    return av_rescale_q(static_cast<int64_t>(std::llround(seconds * 1e6)), kMicroseconds, timeBase);
}

double toSeconds(int64_t value, AVRational timeBase)
{
    return value * av_q2d(timeBase);
}

// The output format for the destination's suffix; MP4 when the suffix says
// nothing known.
const AVOutputFormat* outputFormatFor(const std::string& destination)
{
    const AVOutputFormat* format = av_guess_format(nullptr, destination.c_str(), nullptr);
    return format ? format : av_guess_format("mp4", nullptr, nullptr);
}
// Reads from the current position (a key frame at or before `wanted`) and
// finds the start of the picture shown at `wanted`, in seconds of the stream
// (the stream's start time included): the latest start at or before it, else
// the earliest start read.
bool findShownPicture(AVFormatContext* input, int videoIndex, int64_t wanted, double* seconds)
{
    const AVStream* video = input->streams[videoIndex];
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return false;
    int64_t best = AV_NOPTS_VALUE;
    int64_t earliest = AV_NOPTS_VALUE;
    bool keyFrameSeen = false;
    while (av_read_frame(input, packet.get()) >= 0) {
        const bool ours = packet->stream_index == videoIndex && packet->dts != AV_NOPTS_VALUE;
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const int64_t dts = packet->dts;
        const bool key = packet->flags & AV_PKT_FLAG_KEY;
        av_packet_unref(packet.get());
        if (!ours || (!keyFrameSeen && !key))
            continue;
        keyFrameSeen = true;
        if (dts > wanted)
            break; // every later picture starts after it
        if (pts <= wanted && (best == AV_NOPTS_VALUE || pts > best))
            best = pts;
        if (earliest == AV_NOPTS_VALUE || pts < earliest)
            earliest = pts;
    }
    const int64_t found = best != AV_NOPTS_VALUE ? best : earliest;
    *seconds = found != AV_NOPTS_VALUE ? toSeconds(found, video->time_base) : std::numeric_limits<double>::quiet_NaN();
    return true;
}
} // namespace

bool ClipWriter::write(const std::string& source, const std::string& destination, const std::vector<Range>& ranges,
                       const std::function<void(int)>& progress)
{
    mWritten.clear();
    if (ranges.empty())
        return false;

    AVFormatContext* rawInput = nullptr;
    if (openMovieInput(&rawInput, source) < 0)
        return false;
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return false;
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0)
        return false;
    int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);

    // The output: the video and the sound of the source, nothing else.
    AVFormatContext* rawOutput = nullptr;
    if (avformat_alloc_output_context2(&rawOutput, outputFormatFor(destination), nullptr, nullptr) < 0)
        return false;
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    // Sound the destination's format cannot hold is left out rather than
    // failing the clip; pictures it cannot hold fail it.
    if (avformat_query_codec(output->oformat, input->streams[videoIndex]->codecpar->codec_id, FF_COMPLIANCE_NORMAL)
        != 1)
        return false;
    if (audioIndex >= 0
        && avformat_query_codec(output->oformat, input->streams[audioIndex]->codecpar->codec_id,
                                FF_COMPLIANCE_NORMAL)
               != 1)
        audioIndex = -1;
    std::vector<int> outputIndex(input->nb_streams, -1);
    for (const int index : {videoIndex, audioIndex}) {
        if (index < 0)
            continue;
        const AVStream* in = input->streams[index];
        input->streams[index]->discard = AVDISCARD_DEFAULT;
        AVStream* out = avformat_new_stream(output.get(), nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
            return false;
        out->codecpar->codec_tag = 0; // the muxer picks the tag of its own format
        out->time_base = in->time_base;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        out->disposition = in->disposition;
        size_t size = 0;
        if (const uint8_t* matrix = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            if (uint8_t* copy = av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, size))
                std::copy(matrix, matrix + size, copy);
        }
        outputIndex[index] = out->index;
    }
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (outputIndex[i] < 0)
            input->streams[i]->discard = AVDISCARD_ALL;
    }

    QSaveFile file(QString::fromStdString(destination));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!ioBuffer)
        return false;
    Destination sink;
    sink.file = &file;
    output->pb = avio_alloc_context(ioBuffer, kIoBufferSize, 1, &sink, nullptr, writeToFile, seekInFile);
    if (!output->pb) {
        av_free(ioBuffer);
        return false;
    }
    if (avformat_write_header(output.get(), nullptr) < 0)
        return false;

    double total = 0.0;
    for (const Range& r : ranges)
        total += std::max(0.0, r.end - r.start);
    int reported = -1;
    auto report = [&](int percent) {
        percent = std::clamp(percent, 0, 100);
        for (int p = reported + 1; p <= percent; ++p) {
            if (progress)
                progress(p);
        }
        reported = std::max(reported, percent);
    };
    report(0);

    const AVStream* video = input->streams[videoIndex];
    const int64_t videoStart = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return false;
    std::vector<int64_t> lastDts(output->nb_streams, std::numeric_limits<int64_t>::min());
    double cursor = 0.0; // where the next range begins in the output, seconds
    double videoEnd = 0.0; // end of the last picture written, output seconds
    double done = 0.0;   // seconds of the requested ranges written so far
    bool wroteAnything = false;

    for (const Range& range : ranges) {
        if (range.end <= range.start)
            continue;
        const int64_t wanted = videoStart + toStream(range.start, video->time_base);
        if (av_seek_frame(input.get(), videoIndex, wanted, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // Presented exactly, the range starts with the picture shown at its
        // start: the last one that starts at or before it.
        const bool exact = mExact && ranges.size() == 1;
        double shownAtStart = std::numeric_limits<double>::quiet_NaN();
        if (exact) {
            if (!findShownPicture(input.get(), videoIndex, wanted, &shownAtStart))
                return false;
            if (av_seek_frame(input.get(), videoIndex, wanted, AVSEEK_FLAG_BACKWARD) < 0)
                return false;
        }
        // The range is shown from its first key frame on, which lands on the
        // cursor; reordered pictures before it get decode times below it.
        bool anchored = false;
        double keyFrameAt = 0.0;  // source seconds where the range really starts
        double rangeEnd = cursor; // end of the last packet written, output seconds
        bool videoDone = false;
        bool audioDone = audioIndex < 0;
        while (!videoDone || !audioDone) {
            if (mCancelled && mCancelled())
                return false;
            const int rc = av_read_frame(input.get(), packet.get());
            if (rc == AVERROR_EOF)
                break;
            if (rc < 0)
                return false;
            const int index = packet->stream_index;
            const AVStream* in = input->streams[index];
            if (index >= int(outputIndex.size()) || outputIndex[index] < 0 || packet->dts == AV_NOPTS_VALUE) {
                av_packet_unref(packet.get());
                continue;
            }
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const double ptsSeconds = toSeconds(pts - (index == videoIndex ? videoStart : 0), in->time_base);
            const double dtsSeconds = toSeconds(packet->dts - (index == videoIndex ? videoStart : 0), in->time_base);
            if (index == videoIndex) {
                if (!anchored) {
                    if (!(packet->flags & AV_PKT_FLAG_KEY)) {
                        av_packet_unref(packet.get());
                        continue;
                    }
                    anchored = true;
                    keyFrameAt = exact && std::isfinite(shownAtStart) ? shownAtStart - toSeconds(videoStart, in->time_base)
                                                                      : ptsSeconds;
                }
                // Like "ffmpeg -to" with copied streams: the range ends with
                // the first picture decoded at or after its end.
                if (dtsSeconds >= range.end) {
                    videoDone = true;
                    av_packet_unref(packet.get());
                    continue;
                }
            } else {
                if (!anchored || ptsSeconds < keyFrameAt) {
                    av_packet_unref(packet.get());
                    continue;
                }
                if (ptsSeconds >= range.end) {
                    audioDone = true;
                    av_packet_unref(packet.get());
                    continue;
                }
            }
            if ((index == videoIndex && videoDone) || (index == audioIndex && audioDone)) {
                av_packet_unref(packet.get());
                continue;
            }

            // Into the output's time line.
            AVStream* out = output->streams[outputIndex[index]];
            const int64_t shift = toStream(cursor - keyFrameAt, in->time_base) + (index == videoIndex ? -videoStart : 0);
            packet->pts = pts + shift;
            packet->dts += shift;
            av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
            packet->stream_index = out->index;
            packet->pos = -1;
            if (packet->dts <= lastDts[out->index]) {
                av_packet_unref(packet.get());
                continue;
            }
            lastDts[out->index] = packet->dts;
            const double packetEnd = toSeconds(packet->pts + std::max<int64_t>(packet->duration, 0), out->time_base);
            rangeEnd = std::max(rangeEnd, packetEnd);
            if (index == videoIndex)
                videoEnd = std::max(videoEnd, packetEnd);
            if (av_interleaved_write_frame(output.get(), packet.get()) < 0)
                return false;
            wroteAnything = true;
            if (index == videoIndex && total > 0.0)
                report(static_cast<int>((done + std::clamp(ptsSeconds - range.start, 0.0, range.end - range.start))
                                        / total * 100.0));
        }
        // Presented exactly, the range ends at its end, or where the movie ends.
        const double shownEnd = videoDone ? cursor + (range.end - keyFrameAt)
                                          : std::min(cursor + (range.end - keyFrameAt), rangeEnd);
        if (anchored) {
            mWritten.push_back(Range{keyFrameAt, keyFrameAt + ((exact ? shownEnd : rangeEnd) - cursor)});
            cursor = exact ? shownEnd : rangeEnd;
        }
        done += range.end - range.start;
    }
    if (!wroteAnything) {
        mWritten.clear();
        return false;
    }
    avio_flush(output->pb);
    sink.captureFrom = file.pos();
    if (av_write_trailer(output.get()) < 0) {
        mWritten.clear();
        return false;
    }
    avio_flush(output->pb);
    if (mExact && mWritten.size() == 1 && videoEnd > cursor + 1e-6) {
        // Pictures after the range are there for decoding only. The movie box
        // went last: end the video's presentation with the range.
        const int videoTrackId = outputIndex[videoIndex] + 1;
        // Packets still queued for interleaving come first, the movie box last.
        const QByteArray& captured = sink.captured;
        int at = captured.lastIndexOf("moov");
        while (at >= 4 && MovieBoxes::getU32(captured.constData() + at - 4) != quint32(captured.size() - at + 4))
            at = captured.lastIndexOf("moov", at - 1);
        QByteArray moov = at >= 4 ? captured.mid(at - 4) : QByteArray();
        if (!MovieBoxes::limitTrackPresentation(moov, quint32(videoTrackId), cursor) ||
            !file.seek(sink.capturedAt + at - 4) || file.write(moov) != moov.size()) {
            mWritten.clear();
            return false;
        }
    }
    // QSaveFile::commit() does not see a flush that was cut short (a full
    // disk), so flush first and give up the temporary file on failure.
    if (output->pb->error < 0 || !file.flush() || !file.commit()) {
        mWritten.clear();
        return false;
    }
    report(100);
    return true;
}

} // namespace reelvane
