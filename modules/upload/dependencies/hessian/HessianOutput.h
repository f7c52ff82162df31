#pragma once

#include "HessianWrappers.h"

#include <string>

namespace hessian
{
// Writes one Hessian 1.0 call body. Every write appends to a body the caller
// owns; a failure raises exceptions::io_exception and the caller drops the
// body written so far.
class HessianOutput
{
public:
    // The 16-bit counts of the wire cannot express longer text.
    static const size_t kMaxTextLength = 65535;
    static const size_t kBinaryChunkSize = 32768;

    std::string startCall(const std::string& method);
    void setParameter(std::string& body, const Wrappers::Object* value) { writeObject(body, value); }
    void completeCall(std::string& body);

    void writeObject(std::string& body, const Wrappers::Object* value);

    void writeNull(std::string& body);
    void writeBoolean(std::string& body, const Wrappers::Boolean* value);
    void writeInteger(std::string& body, const Wrappers::Integer* value);
    void writeLong(std::string& body, const Wrappers::Long* value);
    void writeDate(std::string& body, const Wrappers::Date* value);
    void writeDouble(std::string& body, const Wrappers::Double* value);
    void writeLong64(std::string& body, long long value);
    void writeString(std::string& body, const Wrappers::String* value);
    void writeXml(std::string& body, const Wrappers::Xml* value);
    void writeBinary(std::string& body, const Wrappers::Binary* value);
    void writeList(std::string& body, const Wrappers::List* value);
    void writeMap(std::string& body, const Wrappers::Map* value);
    void writeRef(std::string& body, const Wrappers::Ref* value);

    // UTF-8 text in the form the protocol carries: 16-bit characters, each
    // as one to three UTF-8 bytes, so that a character beyond U+FFFF goes as
    // its surrogate pair (two characters, three bytes each). Sets count to
    // the number of 16-bit characters.
    static std::string protocolText(const std::string& utf8, size_t* count);

private:
    // Tag, 16-bit character count and the text in the protocol's form;
    // refuses text whose count does not fit 16 bits.
    void writeText(std::string& body, char tag, const std::string& text);
    void writeInt32(std::string& body, int32_t value);
    void writeLength16(std::string& body, size_t length);
};
} // namespace hessian
