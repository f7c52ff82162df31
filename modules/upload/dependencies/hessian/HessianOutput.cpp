/*
 * Encodes a Hessian 1.0 call into a std::string body. startCall() returns the header with the
 * method name, writeObject() is called once per argument, and completeCall() appends the closing
 * 'z'. writeObject() picks a writer from the value's typeName(), and lists and maps call back into
 * it for their members. Numbers go out big-endian, while text and binary carry 16-bit lengths.
 * Anything that does not fit throws io_exception, and whatever earlier writers appended stays in
 * the body.
 */
#include "HessianOutput.h"

#include "HessianExceptions.h"

#include <QString>

#include <cstring>
#include <iostream>

namespace hessian
{
using exceptions::io_exception;
using namespace Wrappers;

std::string HessianOutput::startCall(const std::string& method)
{
    // The length is checked in bytes, before writeLength16 keeps only its low 16 bits.
    if (method.size() > kMaxTextLength)
        throw io_exception("HessianOutput::startCall(): method name too long");
    // The header is 'c' followed by version bytes 1 and 0. The explicit length of 3 is needed
    // because the embedded zero byte would otherwise end the literal.
    std::string body("c\x01\x00", 3);
    body += 'm';
    writeLength16(body, method.size());
    body += method;
    return body;
}

void HessianOutput::completeCall(std::string& body)
{
    body += 'z';
}

void HessianOutput::writeObject(std::string& body, const Object* value)
{
    if (!value)
        throw io_exception("HessianOutput::writeObject(): no object");
    const std::string& kind = value->typeName();
    // Each static_cast relies on typeName() naming the real type. Any kind not listed, such as
    // Fault, is logged to stderr and then throws.
    if (kind == "Binary")
        writeBinary(body, static_cast<const Binary*>(value));
    else if (kind == "Boolean")
        writeBoolean(body, static_cast<const Boolean*>(value));
    else if (kind == "Date")
        writeDate(body, static_cast<const Date*>(value));
    else if (kind == "Double")
        writeDouble(body, static_cast<const Double*>(value));
    else if (kind == "Integer")
        writeInteger(body, static_cast<const Integer*>(value));
    else if (kind == "List")
        writeList(body, static_cast<const List*>(value));
    else if (kind == "Long")
        writeLong(body, static_cast<const Long*>(value));
    else if (kind == "Map")
        writeMap(body, static_cast<const Map*>(value));
    else if (kind == "Null")
        writeNull(body);
    else if (kind == "Ref")
        writeRef(body, static_cast<const Ref*>(value));
    else if (kind == "String")
        writeString(body, static_cast<const String*>(value));
    else if (kind == "Xml")
        writeXml(body, static_cast<const Xml*>(value));
    else {
        std::cerr << "writeObject: object is of unknown type " << kind << std::endl;
        throw io_exception("HessianOutput::writeObject(): come on, really, what kind of Object is " + kind);
    }
}

void HessianOutput::writeNull(std::string& body)
{
    body += 'N';
}

void HessianOutput::writeBoolean(std::string& body, const Boolean* value)
{
    // The typed writers emit 'N' for a null pointer, but only when called directly, since
    // writeObject() rejects null first.
    if (!value)
        writeNull(body);
    else
        body += value->value() ? 'T' : 'F';
}

void HessianOutput::writeInteger(std::string& body, const Integer* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    body += 'I';
    writeInt32(body, value->value());
}

void HessianOutput::writeLong(std::string& body, const Long* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    body += 'L';
    writeLong64(body, value->value());
}

void HessianOutput::writeDate(std::string& body, const Date* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    body += 'd';
    writeLong64(body, value->value());
}

void HessianOutput::writeDouble(std::string& body, const Double* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    const double d = value->value();
    int64_t bits = 0;
    // The double's IEEE bit pattern is sent as a 64-bit integer, the inverse of
    // HessianInput::readDouble.
    std::memcpy(&bits, &d, sizeof bits);
    body += 'D';
    writeLong64(body, bits);
}

void HessianOutput::writeLong64(std::string& body, long long value)
{
    const auto bits = static_cast<unsigned long long>(value);
    // Bytes go out most significant first, so 1 becomes seven zero bytes followed by 0x01.
    for (int shift = 56; shift >= 0; shift -= 8)
        body += static_cast<char>((bits >> shift) & 0xFF);
}

void HessianOutput::writeString(std::string& body, const String* value)
{
    if (!value)
        writeNull(body);
    else
        writeText(body, 'S', value->value());
}

void HessianOutput::writeXml(std::string& body, const Xml* value)
{
    if (!value)
        writeNull(body);
    else
        writeText(body, 'X', value->value());
}

void HessianOutput::writeBinary(std::string& body, const Binary* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    const std::vector<unsigned char>& bytes = value->value();
    size_t pos = 0;
    // The strict comparison means a value of exactly two chunks gives one 'b' chunk and one full
    // 'B' chunk. An empty value gives 'B' with length 0.
    while (bytes.size() - pos > kBinaryChunkSize) {
        body += 'b';
        writeLength16(body, kBinaryChunkSize);
        body.append(reinterpret_cast<const char*>(bytes.data() + pos), kBinaryChunkSize);
        pos += kBinaryChunkSize;
    }
    const size_t rest = bytes.size() - pos;
    body += 'B';
    writeLength16(body, rest);
    if (rest > 0)
        body.append(reinterpret_cast<const char*>(bytes.data() + pos), rest);
}

void HessianOutput::writeList(std::string& body, const List* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    body += 'V';
    // A null element makes writeObject() throw.
    for (const Object* element : value->value())
        writeObject(body, element);
    body += 'z';
}

void HessianOutput::writeMap(std::string& body, const Map* value)
{
    if (!value) {
        writeNull(body);
        return;
    }
    body += 'M';
    for (const auto& entry : value->value()) {
        // Keys are written as 'S' text under the same length limits as string values.
        writeText(body, 'S', entry.first);
        writeObject(body, entry.second);
    }
    body += 'z';
}

void HessianOutput::writeRef(std::string& body, const Ref* /*value*/)
{
    std::cerr << "writeRef not implemented properly" << std::endl;
    writeNull(body);
}

void HessianOutput::writeText(std::string& body, char tag, const std::string& text)
{
    size_t count = 0;
    const std::string encoded = protocolText(text, &count);
    // The count must fit writeLength16. The encoded size is bounded at three bytes per counted
    // character.
    if (count > kMaxTextLength || encoded.size() > 3 * kMaxTextLength)
        throw io_exception("HessianOutput: text of " + std::to_string(count)
                           + " characters does not fit a 16-bit count");
    body += tag;
    writeLength16(body, count);
    body += encoded;
}

std::string HessianOutput::protocolText(const std::string& utf8, size_t* count)
{
    // Plain UTF-8 up to U+FFFF is already in the protocol's form.
    bool plain = true;
    for (const char c : utf8) {
        // A byte of 0xF0 or more starts a four-byte sequence, meaning a character above U+FFFF,
        // which the three-byte form cannot hold.
        if (static_cast<unsigned char>(c) >= 0xF0) {
            plain = false;
            break;
        }
    }
    if (plain) {
        *count = utf8CharCountFull(utf8);
        return utf8;
    }
    // QString holds UTF-16, so such a character becomes a surrogate pair, and each half is encoded
    // below as its own three-byte sequence. U+1F600 becomes six bytes, counted as two characters.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 2);
    for (const QChar ch : text) {
        const unsigned unit = ch.unicode();
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | (unit >> 6));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (unit >> 12));
            out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    *count = static_cast<size_t>(text.size());
    return out;
}

void HessianOutput::writeInt32(std::string& body, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        body += static_cast<char>((bits >> shift) & 0xFF);
}

void HessianOutput::writeLength16(std::string& body, size_t length)
{
    // The high byte goes first, so 300 becomes 0x01 0x2C.
    body += static_cast<char>((length >> 8) & 0xFF);
    body += static_cast<char>(length & 0xFF);
}
} // namespace hessian
