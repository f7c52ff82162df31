/*
 * Opens a file with libavformat, reads its stream information, and fills the length, media time
 * and one MovieTrack per stream. Each call resets these results first, so a failed probe leaves an
 * empty list, a zero length and the libav error text. Once the format context is open, it is
 * closed on both the failing and the successful path.
 */
#include "AvMovieProbe.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace
{
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof(text));
    return QString::fromUtf8(text);
}

// Streams of any other media type, such as data or attachments, become TrackTypeNotSet.
TrackType_t trackType(AVMediaType type)
{
    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        return TrackTypeVideo;
    case AVMEDIA_TYPE_AUDIO:
        return TrackTypeAudio;
    case AVMEDIA_TYPE_SUBTITLE:
        return TrackTypeText;
    default:
        return TrackTypeNotSet;
    }
}
} // namespace

bool AvMovieProbe::probe(const QString& path)
{
    mTracks.clear();
    mLengthMs = 0;
    mMediaTime = VMediaTime();
    AVFormatContext* context = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int result = avformat_open_input(&context, name.constData(), nullptr, nullptr);
    if (result < 0) {
        mError = avError(result);
        return false;
    }
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0) {
        mError = avError(result);
        avformat_close_input(&context);
        return false;
    }
    // The container duration is in AV_TIME_BASE units (microseconds), and an unknown duration
    // counts as 0. For example, 12,345,678 µs divided by 1000 gives 12,345 ms.
    const qint64 duration = context->duration == AV_NOPTS_VALUE ? 0 : context->duration;
    mLengthMs = duration / (AV_TIME_BASE / 1000);
    mMediaTime = VMediaTime(0, duration, AV_TIME_BASE);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        MovieTrack track(trackType(stream->codecpar->codec_type));
        const AVRational base = stream->time_base;
        // Units per second come from inverting the time base. A base of 1/90000 gives 90000, and
        // 1001/30000 gives 29 by integer division.
        const qint64 timeScale = base.num > 0 ? qint64(base.den) / base.num : 0;
        track.setTimeScale(timeScale);
        // The stream's own duration is used when known. Otherwise the container duration is
        // rescaled from microseconds into the stream's units.
        if (stream->duration != AV_NOPTS_VALUE)
            track.setDuration(stream->duration);
        else if (base.num > 0)
            track.setDuration(av_rescale_q(duration, AVRational{1, AV_TIME_BASE}, base));
        // One frame's time in the stream's units, where the frame rate is known.
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        // One frame's time is the inverse of the rate, rescaled into the time base. For example,
        // 30000/1001 fps with base 1/30000 gives 1001 units.
        if (track.type() == TrackTypeVideo && rate.num > 0 && rate.den > 0 && base.num > 0)
            track.setSampleDuration(av_rescale_q(1, av_inv_q(rate), base));
        else
            track.setSampleDuration(-1);
        mTracks.append(track);
    }
    avformat_close_input(&context);
    // The error text is cleared only after a successful probe.
    mError.clear();
    return true;
}
