#pragma once

#include <QString>

// The scrambled form of a stored password, for settings files without a
// keyring. Bytes go through VStringUtils::encryptStringWithXor with the
// program's key and salt (the built-in settings "CredentialStoreKey" and
// "CredentialStoreSalt") and come back as text one byte per character.
//
// Two forms, told apart by their first character:
// - a password of Latin-1 characters only is scrambled from its Latin-1
//   bytes, the form every earlier release wrote and reads;
// - any other password is scrambled from its UTF-8 bytes behind the marker
//   kUtf8Marker, a character beyond Latin-1 that the first form can never
//   begin with, so that every character comes back.
// A zero byte of the result is kept, so every password comes back exact;
// unscrambling the Latin-1 form ends the password before the first zero
// byte, so a stored text cut at one reads as before.
namespace VPasswordScrambler
{
extern const QChar kUtf8Marker;

QString scramble(const QString& password);
QString unscramble(const QString& stored);
} // namespace VPasswordScrambler
