#pragma once

// The movie box layer: reading and crash-safe in-place editing of ISO-BMFF
// (.mp4) and QuickTime (.mov) movies, for text tracks and 'mdta' metadata.
//
// Reading (MovieReader):
//   MovieBoxes::MovieReader r;
//   if (r.open(path)) {
//       for (const TrackInfo& t : r.tracks()) ...            // handler, time scale, durations, entry
//       SampleInfo s; r.sampleInfo(track, i, &s);              // where and when sample i plays
//       qint64 i = r.sampleIndexAtTime(track, mediaTime);      // media time scale of the track
//       QByteArray bytes = r.readSample(track, i);
//       MetadataItem item; r.metadataItem("com.example.key", &item);
//   }
//
// Editing (MovieEditor): stage, then commit once.
//   MovieBoxes::MovieEditor e;
//   e.open(path);
//   TextTrackSpec spec; spec.timeScale = videoTrack.timeScale;
//   quint32 id = e.addTextTrack(spec);
//   for (...) e.appendSample(id, text.toLatin1(), duration);  // duration >= 1 media unit
//   e.deleteTrack(oldId);
//   e.setMetadataItem("com.example.key", value);
//   if (e.hasFailed()) e.discard(); else e.commit();
//
// Times are in media units of the track (TrackInfo::timeScale); track and
// movie durations in the movie time scale. Fourcc values are the 32-bit codes
// made by fourcc("text"). Failures return false/0/-1 with a log line and an
// errorString(); nothing throws.
//
// Commit protocol and guarantees: see MovieEditor.h. Writes that would take a
// file on a FAT volume past 4 GiB - 1 are refused. Fragmented movies are
// refused for reading and writing.

#include "BoxFileWriter.h"
#include "MovieBoxTypes.h"
#include "MovieEditor.h"
#include "MovieReader.h"
