#pragma once

#include <HessianWrappers.h>

#include <QByteArray>
#include <QString>

#include <string>

namespace HessianTest
{
inline std::string bytes(const QByteArray& data)
{
    return data.toStdString();
}

// Bytes as text: printable ASCII as it stands, anything else as \xNN.
QString escaped(const std::string& data);
// A short canonical description of a value tree, for comparisons.
QString describe(const hessian::Wrappers::Object* value);
// Parses a whole reply; the description of its result, or "error: " and
// the message.
QString parseReply(const std::string& reply);
} // namespace HessianTest


#include <MwLogCapture.h>

namespace HessianTest
{
using LogCapture = MwTest::LogCapture;
} // namespace HessianTest
