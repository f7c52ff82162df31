/*
 * Finds the end of an HTTP answer head in steps. Each read() goes on from the byte index where the
 * last one stopped and walks three parts in turn: leading blanks, the status line, then header
 * lines. It stops when an empty line, a start that is not HTTP, or the byte bound settles the
 * state.
 */
#include "VHttpHeadReader.h"

#include <QtGlobal>

const int VHttpHeadReader::kMaxHeadBytes;

namespace
{
// What the network layer skips before a status line.
bool isBlank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\v' || c == 0x1f;
}

const char kHttpMagic[] = "HTTP/";
const int kHttpMagicBytes = 5;
} // namespace

VHttpHeadReader::VHttpHeadReader(int maxBytes) : mMaxBytes(maxBytes) {}

// Only the bound is kept; every other member returns to its initial value.
void VHttpHeadReader::restart()
{
    *this = VHttpHeadReader(mMaxBytes);
}

int VHttpHeadReader::statusCodeOf(const QByteArray& statusLine)
{
    // "HTTP/d.d code reason": the network layer reads no other.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Example: "HTTP/1.1 200 OK" passes the fixed checks, the space after the code is at 12, and
    // mid(9, 3) gives 200; "HTTP/1.1 200" without a reason reads to the end; "HTTP/1.1 -5" fails
    // code >= 0.
    if (statusLine.size() < 11 || !statusLine.startsWith(kHttpMagic) || !isDigit(statusLine.at(5))
        || statusLine.at(6) != '.' || !isDigit(statusLine.at(7)) || statusLine.at(8) != ' ')
        return -1;
    const int space = statusLine.indexOf(' ', 9);
    bool ok = false;
    const int code = statusLine.mid(9, space < 0 ? -1 : space - 9).toInt(&ok);
    return ok && code >= 0 ? code : -1;
}

VHttpHeadReader::State_t VHttpHeadReader::read(const QByteArray& answer)
{
    if (mState != Incomplete)
        return mState;
    // No byte past the bound is looked at: the head cannot end there.
    const int size = qMin(answer.size(), mMaxBytes);
    // Taken afresh at each call, since answer may be a new, grown buffer; mAt and mLineStart are
    // offsets into it, so the bytes before them must be unchanged.
    const char* bytes = answer.constData();
    for (; mAt < size; ++mAt) {
        const char c = bytes[mAt];
        if (mPart == Blanks) {
            if (isBlank(c))
                continue;
            mPart = StatusLine;
            mLineStart = mAt;
        }
        if (mPart == StatusLine) {
            if (c != '\n') {
                const int at = mAt - mLineStart;
                // The first five bytes are checked as they come, so a wrong start is NotHttp
                // without waiting for the line's end.
                if (at < kHttpMagicBytes && c != kHttpMagic[at]) {
                    mState = NotHttp;
                    return mState;
                }
                continue;
            }
            int end = mAt;
            if (end > mLineStart && bytes[end - 1] == '\r')
                --end;
            mStatusLine = answer.mid(mLineStart, end - mLineStart);
            mStatusCode = statusCodeOf(mStatusLine);
            if (mStatusCode < 0) {
                mState = NotHttp;
                return mState;
            }
            mPart = HeaderLines;
            mLineStart = mAt + 1;
            continue;
        }
        if (c != '\n')
            continue;
        // An empty line (LF alone, or CR LF) ends the head.
        const int lineBytes = mAt - mLineStart;
        // With CR LF endings, the empty line is the lone "\r" after the last header's LF, so
        // lineBytes is 1; with LF alone it is 0.
        if (lineBytes == 0 || (lineBytes == 1 && bytes[mLineStart] == '\r')) {
            mLength = mAt + 1;
            mState = Complete;
            return mState;
        }
        mLineStart = mAt + 1;
    }
    // With maxBytes 10 and 12 bytes that hold no empty line, only 10 are looked at and the state
    // becomes TooLarge; fewer than 10 bytes stay Incomplete.
    if (answer.size() >= mMaxBytes)
        mState = TooLarge;
    return mState;
}
