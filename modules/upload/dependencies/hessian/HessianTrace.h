#pragma once

#include <string>

namespace hessian
{
// The reply bytes with the text of every secret value (a string that
// follows a map key for which Wrappers::isSecretKey holds) replaced by
// "XXXXXX", for the trace log. Works on any bytes, complete or not.
std::string maskSecretsInReply(const std::string& bytes);
} // namespace hessian
