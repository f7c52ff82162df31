#pragma once

#include <exception>
#include <string>

namespace hessian
{
namespace exceptions
{
// Raised by the wire layer and the transport for any failure to write or
// read a body; the message says what went wrong.
class io_exception : public std::exception
{
public:
    explicit io_exception(std::string message) : mMessage(std::move(message)) {}
    ~io_exception() override = default;
    const char* what() const noexcept override { return mMessage.c_str(); }
    virtual void raise() const { throw *this; }

private:
    std::string mMessage;
};

// A remote fault; callers name it beside io_exception, though this client
// hands faults back as values.
class fault_exception : public std::exception
{
public:
    explicit fault_exception(std::string message) : mMessage(std::move(message)) {}
    ~fault_exception() override = default;
    const char* what() const noexcept override { return mMessage.c_str(); }
    virtual void raise() const { throw *this; }

private:
    std::string mMessage;
};
} // namespace exceptions
} // namespace hessian
