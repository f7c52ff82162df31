#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

// Log text of web addresses and replies with their secrets hidden: the values
// of "auth_token", "access_token", "code" and "state" (the OAuth state
// carries the Facebook login id), in a query or a fragment, and the same
// members of a JSON object, show as "XXXXXX". Values registered as secrets
// (the installation's Facebook login id) are hidden wherever they stand in
// those texts, in every form an address gives them. The rules are the
// logger's (QsLogSecrets.h), which applies them to every line it writes.
//
// Time and memory are linear in the text's length, whatever it holds.
class VSecretMask
{
public:
    static const char* const kHidden; // "XXXXXX"

    // A whole address (a value's blanks, as QUrl shows them decoded, are
    // hidden with it).
    static QString maskedUrl(const QString& url);
    // A line of other text that may hold addresses (a message): the values
    // of their pairs end with the address, the rest of the line stays.
    static QString maskedLine(const QString& text);
    // A JSON object with those members hidden; any other text as it stands,
    // with the same pairs hidden.
    static QString maskedReply(const QByteArray& body);
    // Any text with the registered values hidden.
    static QString maskedText(const QString& text);
    // A reply for a log line: maskedReply(), cut as
    // VHttpDumpFile::excerptForLog() cuts.
    static QString maskedExcerpt(const QByteArray& body);

    // Registers a value that masked texts and log lines never show, for the
    // rest of the run (one shorter than 6 characters only where it stands
    // whole in an address: too short to find only where it is meant). Safe
    // from any thread.
    static void addSecretValue(const QString& value);
    // Registers the values of the secret pairs in the address's query and
    // fragment (the code of an OAuth callback, say), decoded: then no line
    // shows them in any form, an address encoded inside another included.
    // Only the latest sign-in values are kept, and none too long to be one
    // (the address rule still hides those in addresses).
    static void addSecretsOfUrl(const QUrl& url);

private:
    // maskedReply() without the registered values.
    static QString maskedReplyPairs(const QByteArray& body);
};
