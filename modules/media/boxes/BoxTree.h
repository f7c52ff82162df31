#pragma once

#include "MovieBoxTypes.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace MovieBoxes
{
// One box of the movie box held in memory. Boxes the layer edits are parsed
// into children; every other box keeps its payload bytes untouched, so
// re-serialising an unchanged tree gives the same bytes (apart from header
// size fields, which are always written in their shortest form).
struct Box
{
    quint32 type = 0;
    bool container = false;
    QByteArray payload;         // leaf: the whole payload; container: bytes before the children
    std::vector<Box> children;  // container only
    QByteArray trailer;         // container only: bytes after the last child (e.g. a zero terminator)

    Box() = default;
    Box(quint32 t, const QByteArray& p) : type(t), payload(p) {}
    static Box makeContainer(quint32 t, const QByteArray& prefix = QByteArray());

    Box* child(quint32 t);
    const Box* child(quint32 t) const;
    // The first descendant along a path of types, e.g. {mdia, minf, stbl}.
    const Box* find(std::initializer_list<quint32> path) const;
    Box* find(std::initializer_list<quint32> path);
    void removeChildren(quint32 t);

    quint64 payloadSize() const;
    quint64 serializedSize() const;
    void serialize(QByteArray& out) const;
    QByteArray serialized() const;
};

// Parses the payload of a container box (the movie box and what it holds).
// Returns false with an error text when the bytes do not form boxes.
bool parseContainerPayload(const char* data, qint64 size, Box& box, int depth, QString* error);

// Size of a box header with the given payload size (8, or 16 with a 64-bit size).
int boxHeaderSize(quint64 payloadSize);
void writeBoxHeader(QByteArray& out, quint32 type, quint64 payloadSize);
} // namespace MovieBoxes
