/*
 * Decodes a Hessian 1.0 reply from an input_stream into heap-allocated Wrappers objects. A caller
 * runs startReply(), getResult() and completeReply() in that order. readObject() dispatches on
 * each tag byte to the typed readers, and lists, maps and faults call back into it for their
 * members. All readers share one byte source through readByte(), which can hold one pushed-back
 * byte, plus a nesting depth kept by Level and a running memory charge checked against mBudget.
 * Any failure throws io_exception, and guards free the values built so far, so a partial result
 * never reaches the caller.
 */
#include "HessianInput.h"

#include "HessianExceptions.h"

#include <cstring>
#include <memory>

namespace hessian
{
using exceptions::io_exception;
using namespace Wrappers;

namespace
{
// Frees the values gathered so far unless they were handed on.
struct ListGuard
{
    std::vector<Object*>* elements;
    ~ListGuard()
    {
        if (elements)
            for (Object* element : *elements)
                delete element;
    }
};

// Works like ListGuard, but for map values; the keys are plain strings and need no freeing.
struct MapGuard
{
    std::map<std::string, Object*>* entries;
    ~MapGuard()
    {
        if (entries)
            for (auto& entry : *entries)
                delete entry.second;
    }
};
} // namespace

int StringInputStream::read()
{
    if (eof())
        throw io_exception("StringInputStream::read(): read past end of stream");
    // The cast keeps bytes above 0x7F from turning negative where char is signed, so callers get 0
    // to 255.
    return static_cast<unsigned char>(mData[mPosition++]);
}

void read_byte_chunk(input_stream& stream, std::vector<unsigned char>& bytes)
{
    const int high = stream.read();
    const int low = stream.read();
    // The length is big-endian, so bytes 0x01 0x00 append 256 bytes, and it can reach 65535.
    // Nothing is charged here, so callers charge whatever was appended.
    const int length = (high << 8) | low;
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<unsigned char>(stream.read()));
}

HessianInput::Level::Level(HessianInput* input) : mInput(input)
{
    // The count is undone before throwing because a constructor that throws never runs its
    // destructor, and the depth would otherwise stay raised.
    if (++mInput->mDepth > kMaxNesting) {
        --mInput->mDepth;
        throw io_exception("HessianInput: values nested deeper than " + std::to_string(kMaxNesting)
                           + " levels");
    }
}

HessianInput::~HessianInput()
{
    delete mStream;
}

std::string HessianInput::expectMessage(const std::string& what, int tag)
{
    if (tag < 0)
        return "expected " + what + " at end of file";
    return "expected " + what + " at " + std::string(1, static_cast<char>(tag));
}

void HessianInput::startReply()
{
    const int tag = readByte();
    if (tag != 'r')
        throw io_exception(expectMessage("hessian reply", tag));
    // Both version bytes are consumed but not checked.
    readByte(); // major version
    readByte(); // minor version
}

Object* HessianInput::getResult()
{
    return readObject(readByte());
}

void HessianInput::completeReply()
{
    const int tag = readByte();
    if (tag != 'z')
        throw io_exception(expectMessage("end of reply", tag));
}

void HessianInput::charge(size_t payload)
{
    chargePayload(kValueCost + payload);
}

void HessianInput::chargePayload(size_t bytes)
{
    mCharged += bytes;
    // mCharged adds up across the whole reply. For example, with a budget of 1000 and no text,
    // fifteen values cost 960, and the sixteenth brings the total to 1024 and throws.
    if (mCharged > mBudget)
        throw io_exception("HessianInput: the reply's values take more than " + std::to_string(mBudget)
                           + " bytes");
}

Object* HessianInput::readObject(int tag)
{
    // Every value is counted before it is made, its text or bytes as they
    // are read.
    charge(0);
    switch (tag) {
    case 'B':
    case 'b':
        return new Binary(readBytes(tag));
    case 'D':
        return new Double(readDouble(tag));
    case 'F':
    case 'T':
        return new Boolean(readBoolean(tag));
    case 'I':
        return new Integer(readInt(tag));
    case 'L':
        return new Long(readLong(tag));
    case 'M': {
        // If making the Map throws, the guard frees the values. Once the Map exists it holds them,
        // so the guard is disarmed.
        std::map<std::string, Object*> entries = readMap(tag);
        MapGuard guard{&entries};
        auto* map = new Map(entries);
        guard.entries = nullptr;
        return map;
    }
    case 'N':
        return new Null;
    case 'R':
        return new Ref(readRef(tag));
    case 'S':
        return new String(readString(tag));
    case 'V': {
        // This case uses the same guard pattern as the map case.
        std::vector<Object*> elements = readList(tag);
        ListGuard guard{&elements};
        auto* list = new List(elements);
        guard.elements = nullptr;
        return list;
    }
    case 'X':
        return new Xml(readXml(tag));
    case 'd':
        return new Date(readDate(tag));
    case 'f':
        return readFault(tag);
    default:
        throw io_exception("HessianInput::readObject(): tag " + std::string(1, static_cast<char>(tag))
                           + " cannot be handled");
    }
}

bool HessianInput::readBoolean(int tag)
{
    return tag == 'T';
}

int32_t HessianInput::readInt(int /*tag*/)
{
    uint32_t value = 0;
    // Bytes are read big-endian, so FF FF FF FE builds 0xFFFFFFFE, which the cast turns into -2.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint32_t>(readByte());
    return static_cast<int32_t>(value);
}

int64_t HessianInput::readLong(int /*tag*/)
{
    return readLong64();
}

int64_t HessianInput::readDate(int /*tag*/)
{
    return readLong64();
}

double HessianInput::readDouble(int /*tag*/)
{
    const int64_t bits = readLong64();
    double value = 0;
    // memcpy carries the 64-bit pattern over unchanged, so the sender's double is restored
    // exactly.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int64_t HessianInput::readLong64()
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | static_cast<uint64_t>(readByte());
    return static_cast<int64_t>(value);
}

int HessianInput::readLength16()
{
    const int high = readByte();
    const int low = readByte();
    return (high << 8) | low;
}

std::string HessianInput::readText(int tag, char textTag, const char* what)
{
    // A null tag reads as an empty string, so callers cannot tell null text from empty text.
    if (tag == 'N')
        return std::string();
    if (tag != textTag)
        throw io_exception(expectMessage(what, tag));
    return readStringImpl(readLength16());
}

std::string HessianInput::readString(int tag)
{
    return readText(tag, 'S', "string");
}

std::string HessianInput::readXml(int tag)
{
    return readText(tag, 'X', "xml");
}

std::string HessianInput::readStringImpl(int count)
{
    // The count is in characters, so multi-byte characters read more bytes than are charged. A
    // negative count charges nothing and reads nothing.
    chargePayload(size_t(count > 0 ? count : 0));
    std::string text;
    text.reserve(size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const int c = readByte();
        int ch;
        if (c < 0x80) {
            ch = c;
        } else if ((c & 0xE0) == 0xC0) {
            const int d = readByte();
            ch = ((c & 0x1F) << 6) + (d & 0x3F);
        } else if ((c & 0xF0) == 0xE0) {
            const int d = readByte();
            const int e = readByte();
            ch = ((d & 0x3F) << 6) + (e & 0x3F);
        } else {
            throw io_exception("bad utf-8 encoding");
        }
        text += static_cast<char>(ch & 0xFF);
    }
    return text;
}

std::vector<unsigned char> HessianInput::readBytes(int tag)
{
    std::vector<unsigned char> bytes;
    // Each 'b' chunk is followed by another tag. The sequence must end in exactly one 'B' chunk,
    // which may be empty.
    while (tag == 'b') {
        const size_t before = bytes.size();
        read_byte_chunk(*mStream, bytes);
        chargePayload(bytes.size() - before);
        tag = readByte();
    }
    if (tag != 'B')
        throw io_exception(expectMessage("bytes", tag));
    const size_t before = bytes.size();
    read_byte_chunk(*mStream, bytes);
    chargePayload(bytes.size() - before);
    return bytes;
}

int32_t HessianInput::readRef(int tag)
{
    return readInt(tag);
}

std::vector<Object*> HessianInput::readList(int /*tag*/)
{
    Level level(this);
    std::vector<Object*> elements;
    ListGuard guard{&elements};
    int tag = readByte();
    for (;;) {
        // Optional type ('t') and length ('l') headers are read and dropped. The type text still
        // counts against the budget.
        if (tag == 't') {
            readStringImpl(readLength16());
        } else if (tag == 'l') {
            readInt('l');
        } else {
            break;
        }
        tag = readByte();
    }
    while (tag != 'z') {
        // The slot is added before the value is made, so a failing push_back cannot leave a new
        // value unowned. A slot left null by a throwing readObject is harmless to delete.
        elements.push_back(nullptr);
        elements.back() = readObject(tag);
        tag = readByte();
    }
    guard.elements = nullptr;
    return elements;
}

std::map<std::string, Object*> HessianInput::readMap(int tag)
{
    std::map<std::string, Object*> entries;
    if (tag == 'N')
        return entries;
    if (tag != 'M')
        throw io_exception(expectMessage("map", tag));
    // Depth is counted only past the tag checks, so a null map does not count as a level.
    Level level(this);
    MapGuard guard{&entries};
    tag = readByte();
    // Type headers are skipped here, as in readList.
    while (tag == 't') {
        readStringImpl(readLength16());
        tag = readByte();
    }
    while (tag != 'z') {
        const std::string key = readString(tag);
        std::unique_ptr<Object> value(readObject(readByte()));
        // With a repeated key, the first value stays and the unique_ptr frees the later one.
        if (entries.find(key) == entries.end())
            entries[key] = value.release();
        tag = readByte();
    }
    guard.entries = nullptr;
    return entries;
}

Fault* HessianInput::readFault(int /*tag*/)
{
    Level level(this);
    // The fields come as pairs: a name string, which is skipped, then its value.
    readString(readByte()); // "code"
    std::string code = readString(readByte());
    readString(readByte()); // "message"
    std::string message = readString(readByte());
    // The detail is optional: the end of the reply may follow the message.
    const int tag = readByte();
    if (tag == 'z') {
        // The 'z' is given back so that the caller expecting the end of the reply, or of an
        // enclosing list or map, still finds it.
        unreadByte(tag);
    } else {
        readString(tag); // "detail"
        std::map<std::string, Object*> detail = readMap(readByte());
        // The detail values are read only to move past them, and are then freed.
        for (auto& entry : detail)
            delete entry.second;
    }

    // Text before the first ']' becomes the code. For example, the message "E42]disk full" gives
    // code "E42" and message "disk full".
    const size_t bracket = message.find(']');
    if (bracket != std::string::npos) {
        code = message.substr(0, bracket);
        message = message.substr(bracket + 1);
    }
    return new Fault(code, message);
}
} // namespace hessian
