#pragma once

#include <QString>

// The secrets that no log line shows. The logger passes every line through
// maskedSecrets() before any destination sees it, whichever statement wrote
// the line: the values of the address pairs that carry secrets and every
// value registered here show as "XXXXXX".
//
// A line costs time linear in its own length, whatever was registered: the
// registered values are found together in one pass (a matcher built once
// for all of them), and what may be registered is bounded in length and
// number.
namespace QsLogging
{
extern const char* const kHiddenSecret; // "XXXXXX"

// Values shorter than this are hidden only where they stand whole in an
// address (a path segment or a parameter value): anywhere else they would
// hide pieces of unrelated words and numbers.
extern const int kShortestSecretValue; // 6
// Longer values are not registered (nothing the program keeps as a secret
// is that long).
extern const int kLongestSecretValue; // 4096
// The values of sign-in addresses: longer ones are not registered (the
// address rule still hides them in addresses), and only the latest ones are
// kept, the oldest going first.
extern const int kLongestSignInSecretValue; // 1024
extern const int kMostSignInSecretValues; // 32
// At most this many lasting values are kept, and this many characters of
// them, the oldest going first.
extern const int kMostSecretValues; // 256
extern const int kMostSecretCharacters; // 128 KiB

// The forms of "name=value" pairs of the secret names ("auth_token",
// "access_token", "code", "state") whose values are hidden.
enum class SecretPairForm
{
    // A whole address (also as QUrl writes it for people, with blanks
    // decoded): "name=value" after "?", "&", "#" or ";"; the value ends at
    // the next of those separators.
    Url,
    // A line of other text that may hold addresses (a log line, a message):
    // as in an address, but the value also ends at a blank, a double quote,
    // "<", ">" or a comma that a blank or the end follows, so that the rest
    // of the line stays.
    Line,
    // In a reply: also at the start, after a quote or a blank, with an
    // optional quote after the name, ":" or "=", blanks around it and an
    // optional opening quote; the value ends at a separator, a quote or a
    // blank.
    Reply
};

// Whether name is one of the secret names of the pairs.
bool isSecretPairName(const QString& name);

// Registers a value that no line shows for the rest of the run (an account's
// login id or token). Values of kShortestSecretValue characters or more are
// hidden wherever they stand; shorter ones only in an address (see above).
// Safe from any thread.
void addSecretValue(const QString& value);
// Registers a value that a sign-in address carried (an OAuth code or state):
// hidden as addSecretValue() hides it, within the bounds of the sign-in
// values above.
void addSignInSecretValue(const QString& value);

// The text with every registered value hidden, in each form a line may
// carry it: as it stands (letters in either case), percent-encoded (once or
// more, hex digits in either case, a blank also as "+"), or escaped as in
// JSON ("\/", "\u002d"). Values that overlap are hidden together.
QString maskedSecretValues(const QString& text);
// The text with the values of the secret pairs of the form hidden.
QString maskedSecretPairs(SecretPairForm form, const QString& text);
// What a log line shows: the values of the pairs of its addresses (the Line
// form) and the registered values hidden.
QString maskedSecrets(const QString& text);
} // namespace QsLogging
