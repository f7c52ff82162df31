#pragma once

#include <QString>

// The secrets that no log line shows. The logger passes every line through
// maskedSecrets() before any destination sees it, whichever statement wrote
// the line: the values of the address pairs that carry secrets and every
// value registered here show as "XXXXXX".
//
// Time and memory are linear in the text's length times the length of the
// registered values; a line costs nothing more while none is registered.
namespace QsLogging
{
extern const char* const kHiddenSecret; // "XXXXXX"

// The two forms of "name=value" pairs of the secret names ("auth_token",
// "access_token", "code", "state") whose values are hidden.
enum class SecretPairForm
{
    // In an address: "name=value" after "?", "&", "#" or ";"; the value ends
    // at the next of those separators.
    Url,
    // In a reply: also at the start, after a quote or a blank, with an
    // optional quote after the name, ":" or "=", blanks around it and an
    // optional opening quote; the value ends at a separator, a quote or a
    // blank.
    Reply
};

// Whether name is one of the secret names of the pairs.
bool isSecretPairName(const QString& name);

// Registers a value that no line shows (ignored when shorter than 6
// characters: too short to find only where it is meant). Safe from any
// thread.
void addSecretValue(const QString& value);

// The text with every registered value hidden, in each form a line may
// carry it: as it stands (letters in either case), percent-encoded (once or
// more, hex digits in either case, a blank also as "+"), or escaped as in
// JSON ("\/", "\u002d").
QString maskedSecretValues(const QString& text);
// The text with the values of the secret pairs of the form hidden.
QString maskedSecretPairs(SecretPairForm form, const QString& text);
// What a log line shows: the address pairs' values and the registered
// values hidden.
QString maskedSecrets(const QString& text);
} // namespace QsLogging
