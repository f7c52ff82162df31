#pragma once

#include <QByteArray>

// Finds where the head of an HTTP answer ends, as the network layer (Qt's
// HTTP reply, which reads the heads of a proxy's answers too) finds it, to
// a bound. A reader of answer heads of its own (beside the network layer)
// reads them here, so that it takes the heads the network layer takes and
// no others:
// - blank bytes before the status line (space, CR, LF, VT, 0x1F: left over
//   from an earlier answer on the connection) are skipped, and count
//   toward the bound;
// - the status line begins with "HTTP/" and reads "HTTP/d.d code ...";
//   anything else is no HTTP answer (the network layer ends its request at
//   once then);
// - lines end with CRLF or with LF alone, and the head ends with the first
//   empty line: CRLF CRLF, LF LF, or mixed (CRLF LF, LF CRLF). What follows
//   (a page, a tunnel's bytes) is no part of the head.
//
// The network layer reads a head without a bound: it keeps every byte until
// the empty line comes. A head that has not ended within maxBytes is
// TooLarge.
//
// The bytes are given again at each read, grown (the answer so far, from the
// head's first byte); each byte is looked at once.
class VHttpHeadReader
{
public:
    enum State_t
    {
        // No end yet, within the bound.
        Incomplete = 0,
        // The head ended (length()).
        Complete = 1,
        // The bytes are no HTTP answer.
        NotHttp = 2,
        // maxBytes came without the head's end.
        TooLarge = 3
    };

    // The bound of a head read for a proxy's answer, far above real heads:
    // a proxy's answer head is a few hundred bytes, a site's a few KiB with
    // its cookies, and browsers read one of up to 256 KiB before they give
    // up; so a head a browser takes is taken here too. A reader holds at
    // most this much of the answer (the proxy check as much again in its
    // socket's buffer), once per head, while the network layer's own
    // reading of a head without end grows for as long as the proxy sends.
    static const int kMaxHeadBytes = 256 * 1024;

    explicit VHttpHeadReader(int maxBytes = kMaxHeadBytes);

    // Reads on in answer: what it holds past the bytes looked at before.
    // Once it tells anything but Incomplete, it tells that until restart().
    State_t read(const QByteArray& answer);
    // For the next head, read from its first byte.
    void restart();

    State_t state() const { return mState; }
    // The head's bytes, the blank bytes before it and its empty last line
    // included (Complete).
    int length() const { return mState == Complete ? mLength : -1; }
    // The status line, without its line end (once it came).
    QByteArray statusLine() const { return mStatusLine; }
    // The status code of the status line; -1 while none came.
    int statusCode() const { return mStatusCode; }

    // The status code of a status line as the network layer reads it
    // ("HTTP/d.d code ..."); -1 when it reads none there.
    static int statusCodeOf(const QByteArray& statusLine);

private:
    enum Part_t
    {
        Blanks,
        StatusLine,
        HeaderLines
    };

    int mMaxBytes;
    State_t mState = Incomplete;
    Part_t mPart = Blanks;
    // The next byte to look at.
    int mAt = 0;
    // Where the line being read began.
    int mLineStart = 0;
    int mLength = -1;
    QByteArray mStatusLine;
    int mStatusCode = -1;
};
