#include "ComposeTextTracks.h"

#include <MovieEditor.h>
#include <MovieReader.h>

#include <QsLog.h>

namespace Compose
{
bool copyTextTracks(const QString& source, const QString& target)
{
    using namespace MovieBoxes;
    MovieReader reader;
    if (!reader.open(source)) {
        QLOG_ERROR() << "copyTextTracks(): cannot read" << source;
        return false;
    }
    // A source cut short after its index lists samples it no longer holds:
    // they would come over empty.
    QString outside;
    if (!reader.samplesInsideFile(&outside)) {
        QLOG_ERROR() << "copyTextTracks():" << source << ":" << outside;
        return false;
    }
    QVector<int> texts;
    for (int i = 0; i < reader.trackCount(); ++i) {
        if (isTextTrack(reader.track(i)))
            texts.append(i);
    }
    if (texts.isEmpty())
        return true;

    MovieEditor editor;
    if (!editor.open(target)) {
        QLOG_ERROR() << "copyTextTracks(): cannot edit" << target << editor.errorString();
        return false;
    }
    for (const int index : qAsConst(texts)) {
        const TrackInfo info = reader.track(index);
        TextTrackSpec spec;
        spec.timeScale = info.timeScale;
        spec.enabled = info.enabled;
        // A track with a size lies below the picture, its text box as large
        // as the track, as the program writes its GPS tracks.
        spec.width = int(info.displayWidth);
        spec.height = spec.width > 0 ? int(info.displayHeight) : 0;
        spec.offsetY = spec.height;
        spec.boxBottom = qint16(spec.height);
        spec.boxRight = qint16(spec.width);
        if (info.language != 0)
            spec.language = info.language;
        const quint32 id = editor.addTextTrack(spec);
        if (id == 0) {
            QLOG_ERROR() << "copyTextTracks(): cannot add a text track to" << target;
            return false;
        }
        // Samples of no duration (ffmpeg writes an empty one before each
        // subtitle that follows another at once) cannot be stored: each
        // takes one unit from the sample before it (else after it), so the
        // samples that play keep their times.
        QVector<quint32> durations;
        SampleInfo sample;
        for (quint32 s = 0; s < info.sampleCount; ++s) {
            if (!reader.sampleInfo(index, s, &sample)) {
                QLOG_ERROR() << "copyTextTracks(): sample" << s << "of" << source << "cannot be read";
                return false;
            }
            durations.append(sample.duration);
        }
        for (int s = 0; s < durations.size(); ++s) {
            if (durations.at(s) > 0)
                continue;
            int lender = s - 1;
            while (lender >= 0 && durations.at(lender) < 2)
                --lender;
            if (lender < 0) {
                lender = s + 1;
                while (lender < durations.size() && durations.at(lender) < 2)
                    ++lender;
            }
            if (lender < durations.size())
                --durations[lender];
            durations[s] = 1;
        }
        for (quint32 s = 0; s < info.sampleCount; ++s) {
            // A sample that cannot be read is not copied as an empty one.
            const QByteArray data = reader.readSample(index, s);
            if (data.isNull()) {
                QLOG_ERROR() << "copyTextTracks(): sample" << s << "of" << source << "cannot be read";
                return false;
            }
            if (!editor.appendSample(id, data, durations.at(int(s)))) {
                QLOG_ERROR() << "copyTextTracks(): cannot copy sample" << s << editor.errorString();
                return false;
            }
        }
    }
    if (!editor.commit()) {
        QLOG_ERROR() << "copyTextTracks(): cannot write" << target << editor.errorString();
        return false;
    }
    return true;
}
} // namespace Compose
