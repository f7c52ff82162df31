#pragma once

#include "BoxTree.h"
#include "MovieBoxTypes.h"

#include <QByteArray>

// Small edits of boxes inside a movie box held in memory.
namespace MovieBoxes
{
// Version and flags of a full box.
QByteArray fullBoxHeader(quint8 version, quint32 flags);
// Sets the duration of an 'mvhd', 'mdhd' (fixedBefore = 4: the time scale) or
// 'tkhd' (fixedBefore = 8: track id and a reserved word) payload, moving it to
// version 1 when the value needs 64 bits.
QByteArray withDuration(const QByteArray& payload, int fixedBefore, quint64 duration);
// The track id of a 'trak' box, 0 without a track header.
quint32 trakId(const Box& trak);
Box makeElst(const QVector<EditEntry>& edits);
// The entries of an 'elst' box; false when it is cut short.
bool readEditList(const Box& elst, QVector<EditEntry>* edits);

// In a whole serialised movie box, ends the presentation of a track after
// `seconds`: the last segment of its edit list is shortened to end there, and
// the track's and the movie's durations follow. Only media before that point
// is shown; later samples stay for decoding. The box keeps its size. False
// when the box cannot be read, the track has no edit list, or the size would
// change.
bool limitTrackPresentation(QByteArray& moovBox, quint32 trackId, double seconds);
} // namespace MovieBoxes
