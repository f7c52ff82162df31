#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The values a Hessian call carries and a reply returns. Every value is a
// heap object of one of the kinds below; the serialiser picks the wire form
// by the kind name, not by the class.
namespace hessian
{
namespace Wrappers
{
class Object
{
public:
    Object() : mTypeName("Object") {}
    virtual ~Object() = default;
    virtual std::string toString() const { return "<missing>"; }

    const std::string& typeName() const { return mTypeName; }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

protected:
    explicit Object(const char* typeName) : mTypeName(typeName) {}

private:
    std::string mTypeName;
};

class Null : public Object
{
public:
    Null() : Object("Null") {}
    std::string toString() const override { return "<Null>"; }
    virtual int value() const { return 0; }

protected:
    explicit Null(const char* typeName) : Object(typeName) {}
};

class Boolean : public Object
{
public:
    explicit Boolean(bool value) : Object("Boolean"), mValue(value) {}
    std::string toString() const override { return mValue ? "1" : "0"; }
    bool value() const { return mValue; }

private:
    bool mValue;
};

class Integer : public Object
{
public:
    explicit Integer(int32_t value) : Object("Integer"), mValue(value) {}
    std::string toString() const override;
    int32_t value() const { return mValue; }

private:
    int32_t mValue;
};

class Long : public Object
{
public:
    explicit Long(int64_t value) : Object("Long"), mValue(value) {}
    std::string toString() const override;
    int64_t value() const { return mValue; }

protected:
    Long(const char* typeName, int64_t value) : Object(typeName), mValue(value) {}

private:
    int64_t mValue;
};

// A point in time as the protocol counts it (milliseconds since 1970 UTC);
// carried unchanged.
class Date : public Long
{
public:
    explicit Date(int64_t value) : Long("Date", value) {}
};

class Double : public Object
{
public:
    explicit Double(double value) : Object("Double"), mValue(value) {}
    std::string toString() const override;
    double value() const { return mValue; }

private:
    double mValue;
};

class String : public Object
{
public:
    explicit String(const std::string& value) : Object("String"), mValue(value) {}
    std::string toString() const override { return mValue; }
    const std::string& value() const { return mValue; }

protected:
    String(const char* typeName, const std::string& value) : Object(typeName), mValue(value) {}

private:
    std::string mValue;
};

class Xml : public String
{
public:
    explicit Xml(const std::string& value) : String("Xml", value) {}
};

class Binary : public Object
{
public:
    explicit Binary(const std::vector<unsigned char>& value) : Object("Binary"), mValue(value) {}
    std::string toString() const override { return "<binary>"; }
    const std::vector<unsigned char>& value() const { return mValue; }

private:
    std::vector<unsigned char> mValue;
};

// Owns its elements from construction on.
class List : public Object
{
public:
    explicit List(const std::vector<Object*>& value) : Object("List"), mValue(value) {}
    ~List() override;
    std::string toString() const override { return "<not yet implemented>"; }
    const std::vector<Object*>& value() const { return mValue; }

private:
    std::vector<Object*> mValue;
};

// Entries in byte order of their keys; owns its values from construction on.
class Map : public Object
{
public:
    using Entries = std::map<std::string, Object*>;

    explicit Map(const Entries& value) : Object("Map"), mValue(value) {}
    ~Map() override;
    // "{ key => value}" and a line end per entry; the values of secret keys
    // (see isSecretKey) show as "XXXXXX".
    std::string toString() const override;
    const Entries& value() const { return mValue; }

private:
    Entries mValue;
};

// A back reference of the protocol; its index is not kept.
class Ref : public Null
{
public:
    explicit Ref(int /*index*/) : Null("Ref") {}
    std::string toString() const override { return "<ref>"; }
};

class Fault : public Object
{
public:
    Fault(const std::string& code, const std::string& message)
        : Object("Fault"), mCode(code), mMessage(message)
    {
    }
    std::string toString() const override;
    std::string value() const { return toString(); }
    const std::string& code() const { return mCode; }
    const std::string& message() const { return mMessage; }

private:
    std::string mCode;
    std::string mMessage;
};

// The service's error map (".error" of a reply).
struct EngineError_t
{
    QString reason;
    QString cause;
    QString detailMessage;
};

// What stands in the log for a hidden value.
extern const char kHiddenValue[];

// True for a key whose value is a secret (a password, token, signature or
// authorization): such values never reach the log.
bool isSecretKey(const std::string& key);

// The protocol's character count (16-bit characters: one beyond U+FFFF
// counts two) of the UTF-8 text among the first (length modulo 65536) bytes
// of s.
uint16_t utf8CharCount(const std::string& s);
// The same count for the whole of s.
size_t utf8CharCountFull(const std::string& s);

QString hessianMapToString(Map* map);
int extractMapIntegerValue(const Map* map, const QString& key, int defaultValue);
std::string extractMapStringValue(const Map* map, const QString& key);
QString extractMapQStringValue(const Map* map, const QString& key);
EngineError_t extractError(const Map* map);
bool mapContainsKey(const Map* map, const QString& key);
} // namespace Wrappers
} // namespace hessian
