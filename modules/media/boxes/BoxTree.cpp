/*
 * Parses the contents of a movie box into a tree of Box values and writes the tree back out.
 * parseContainerPayload walks child headers and recurses into known container types up to a fixed
 * depth. Every other box is kept as raw payload, and bytes that do not form a box can be kept as a
 * trailer. payloadSize, serializedSize and serialize recompute every size from the children
 * upward. An edit anywhere in the tree therefore only needs the changed node replaced before
 * serialising, and the enclosing headers follow.
 */
#include "BoxTree.h"

#include "BoxBytes.h"

namespace MovieBoxes
{
namespace
{
// Lists the types the parser descends into; a box of any other type is kept as raw bytes.
bool isContainerType(quint32 t)
{
    switch (t) {
    case fourcc("moov"):
    case fourcc("trak"):
    case fourcc("mdia"):
    case fourcc("minf"):
    case fourcc("stbl"):
    case fourcc("edts"):
    case fourcc("udta"):
    case fourcc("dinf"):
    case fourcc("meta"):
        return true;
    default:
        return false;
    }
}

// Containers whose contents the layer must understand; a parse failure inside
// them fails the whole movie. Others fall back to an opaque payload.
bool isRequiredContainer(quint32 t)
{
    // Only these five make a parse failure fatal; 'edts', 'udta', 'dinf' and 'meta' fall back to
    // raw bytes.
    return t == fourcc("moov") || t == fourcc("trak") || t == fourcc("mdia") || t == fourcc("minf") ||
           t == fourcc("stbl");
}

// Depth 0 is the movie box's own payload; nesting deeper than this is refused, which bounds the
// recursion.
constexpr int kMaxDepth = 16;
} // namespace

Box Box::makeContainer(quint32 t, const QByteArray& prefix)
{
    Box b(t, prefix);
    b.container = true;
    return b;
}

// Returns the first child of the type; later duplicates are reached only by walking children.
Box* Box::child(quint32 t)
{
    for (Box& c : children)
        if (c.type == t)
            return &c;
    return nullptr;
}

const Box* Box::child(quint32 t) const
{
    for (const Box& c : children)
        if (c.type == t)
            return &c;
    return nullptr;
}

// Walks the path one child at a time; an empty path returns this box itself.
const Box* Box::find(std::initializer_list<quint32> path) const
{
    const Box* b = this;
    for (quint32 t : path) {
        b = b->child(t);
        if (!b)
            return nullptr;
    }
    return b;
}

Box* Box::find(std::initializer_list<quint32> path)
{
    Box* b = this;
    for (quint32 t : path) {
        b = b->child(t);
        if (!b)
            return nullptr;
    }
    return b;
}

void Box::removeChildren(quint32 t)
{
    // erase returns the iterator after the removed element, so removing in place skips nothing.
    for (auto it = children.begin(); it != children.end();)
        it = (it->type == t) ? children.erase(it) : it + 1;
}

// Returns 16 when the size including an 8-byte header would not fit 32 bits; the size field is
// then 1 and a 64-bit size follows. Example: a payload of 0xFFFFFFF8 bytes gives 0x100000000 and
// so a 16-byte header.
int boxHeaderSize(quint64 payloadSize)
{
    return payloadSize + 8 > 0xFFFFFFFFull ? 16 : 8;
}

void writeBoxHeader(QByteArray& out, quint32 type, quint64 payloadSize)
{
    ByteWriter w(out);
    if (boxHeaderSize(payloadSize) == 16) {
        w.u32(1);
        w.u32(type);
        // The 64-bit size counts the 16-byte header as well.
        w.u64(payloadSize + 16);
    } else {
        w.u32(quint32(payloadSize + 8));
        w.u32(type);
    }
}

// For a container the size is summed from the children as they would serialise now, so edited
// children change every enclosing size.
quint64 Box::payloadSize() const
{
    quint64 size = quint64(payload.size());
    if (container) {
        for (const Box& c : children)
            size += c.serializedSize();
        size += quint64(trailer.size());
    }
    return size;
}

quint64 Box::serializedSize() const
{
    const quint64 size = payloadSize();
    return size + quint64(boxHeaderSize(size));
}

void Box::serialize(QByteArray& out) const
{
    writeBoxHeader(out, type, payloadSize());
    out.append(payload);
    if (container) {
        for (const Box& c : children)
            c.serialize(out);
        out.append(trailer);
    }
}

QByteArray Box::serialized() const
{
    QByteArray out;
    out.reserve(int(serializedSize()));
    serialize(out);
    return out;
}

bool parseContainerPayload(const char* data, qint64 size, Box& box, int depth, QString* error)
{
    if (depth > kMaxDepth) {
        *error = QStringLiteral("boxes nested too deeply");
        return false;
    }
    qint64 pos = 0;
    // A 'meta' box is a full box in ISO files and a plain container in some
    // QuickTime files: it is a full box unless a child header starts at once.
    if (box.type == fourcc("meta") && size >= 8 && getU32(data + 4) != fourcc("hdlr")) {
        // The 4 kept bytes are the version and flags, written back before the children.
        box.payload = QByteArray(data, 4);
        pos = 4;
    }
    box.container = true;
    while (pos < size) {
        // Fewer than 8 bytes cannot hold a header, so they are kept as the trailer and serialise
        // back unchanged.
        if (size - pos < 8) {
            box.trailer = QByteArray(data + pos, int(size - pos));
            break;
        }
        quint64 boxSize = getU32(data + pos);
        const quint32 type = getU32(data + pos + 4);
        int header = 8;
        // A size of 1 means a 64-bit size follows the type.
        if (boxSize == 1) {
            if (size - pos < 16) {
                *error = QStringLiteral("truncated 64-bit box header");
                return false;
            }
            boxSize = getU64(data + pos + 8);
            header = 16;
        } else if (boxSize == 0) {
            boxSize = quint64(size - pos);
        }
        if (boxSize == 0 && type == 0) {
            // A QuickTime zero terminator inside user data.
            box.trailer = QByteArray(data + pos, int(size - pos));
            break;
        }
        // A size smaller than its header or past the parent's end is an error inside a required
        // container, and also while pos is still 0. Elsewhere the remaining bytes become the
        // trailer, so an unexpected layout still round-trips.
        if (boxSize < quint64(header) || boxSize > quint64(size - pos)) {
            if (!isRequiredContainer(box.type) && pos > 0) {
                box.trailer = QByteArray(data + pos, int(size - pos));
                break;
            }
            *error = QStringLiteral("box '%1' has an invalid size %2").arg(fourccToString(type)).arg(boxSize);
            return false;
        }
        Box child;
        child.type = type;
        const char* payload = data + pos + header;
        const qint64 payloadSize = qint64(boxSize) - header;
        bool parsed = false;
        // A known container is parsed into a temporary. A failure inside an optional one then
        // leaves the child as raw bytes instead of a half-built tree.
        if (isContainerType(type)) {
            Box tmp;
            tmp.type = type;
            QString childError;
            if (parseContainerPayload(payload, payloadSize, tmp, depth + 1, &childError)) {
                child = std::move(tmp);
                parsed = true;
            } else if (isRequiredContainer(type)) {
                *error = childError;
                return false;
            }
        }
        if (!parsed)
            child.payload = QByteArray(payload, int(payloadSize));
        box.children.push_back(std::move(child));
        pos += qint64(boxSize);
    }
    return true;
}
} // namespace MovieBoxes
