#pragma once

#include "HessianWrappers.h"

#include <map>
#include <string>
#include <vector>

namespace hessian
{
// A source of bytes for the reader.
class input_stream
{
public:
    // The next byte, 0 to 255.
    virtual int read() = 0;
    virtual bool eof() = 0;
    virtual ~input_stream() = default;
};

// Reads from its own copy of a byte string; reading past the end raises
// exceptions::io_exception.
class StringInputStream : public input_stream
{
public:
    explicit StringInputStream(const std::string& data) : mData(data), mLength(data.size()) {}
    int read() override;
    bool eof() override { return mPosition >= mLength; }

private:
    std::string mData;
    size_t mPosition = 0;
    size_t mLength;
};

// Appends one binary chunk (16-bit length, then the bytes) to bytes.
void read_byte_chunk(input_stream& stream, std::vector<unsigned char>& bytes);

// Reads one Hessian 1.0 reply: startReply(), getResult(), completeReply().
// Every failure raises exceptions::io_exception; values made before the
// failure are freed.
class HessianInput
{
public:
    // Lists, maps and fault details nest at most this deep.
    static const int kMaxNesting = 64;

    // What one value costs in memory beyond its text or bytes: the object,
    // the heap's bookkeeping and its place in a list or map.
    static const size_t kValueCost = 64;

    explicit HessianInput(input_stream* stream) : mStream(stream) {}
    virtual ~HessianInput();

    // The memory the values of one reply may take, counted as kValueCost
    // per value plus its text or bytes; reading beyond it raises
    // exceptions::io_exception. Unbounded unless set.
    void setMemoryBudget(size_t bytes) { mBudget = bytes; }

    void startReply();
    // The caller owns the result.
    Wrappers::Object* getResult();
    void completeReply();

    Wrappers::Object* readObject(int tag);

    bool readBoolean(int tag);
    int32_t readInt(int tag);
    int64_t readLong(int tag);
    int64_t readDate(int tag);
    double readDouble(int tag);
    std::string readString(int tag);
    std::string readXml(int tag);
    std::vector<unsigned char> readBytes(int tag);
    int32_t readRef(int tag);
    // The caller owns the elements and values returned.
    std::vector<Wrappers::Object*> readList(int tag);
    std::map<std::string, Wrappers::Object*> readMap(int tag);
    Wrappers::Fault* readFault(int tag);

    int64_t readLong64();
    std::string readStringImpl(int count);

    static std::string expectMessage(const std::string& what, int tag);

private:
    HessianInput(const HessianInput&) = delete;
    HessianInput& operator=(const HessianInput&) = delete;

    int readByte()
    {
        if (mPending >= 0) {
            const int byte = mPending;
            mPending = -1;
            return byte;
        }
        return mStream->read();
    }
    // Gives a byte back; the next readByte() returns it.
    void unreadByte(int byte) { mPending = byte; }
    int readLength16();
    std::string readText(int tag, char textTag, const char* what);

    // Counts one level of nesting for its lifetime.
    class Level
    {
    public:
        explicit Level(HessianInput* input);
        ~Level() { --mInput->mDepth; }

    private:
        HessianInput* mInput;
    };

    // Counts a value of that many text or binary bytes against the budget.
    void charge(size_t payload);
    void chargePayload(size_t bytes);

    input_stream* mStream;
    size_t mBudget = static_cast<size_t>(-1);
    size_t mCharged = 0;
    int mPending = -1;
    int mDepth = 0;
};
} // namespace hessian
