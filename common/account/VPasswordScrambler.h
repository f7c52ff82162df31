#pragma once

#include <QString>

// The scrambled form of a stored password, for settings files without a
// keyring: the text's Latin-1 bytes (other characters become "?") through
// VStringUtils::encryptStringWithXor with the program's key and salt (the
// built-in settings "CredentialStoreKey" and "CredentialStoreSalt"), back as
// text one byte per character. A zero byte of the result is kept, so every
// password comes back exact; unscrambling ends the password before the
// first zero byte, so a stored text cut at one reads as before.
namespace VPasswordScrambler
{
QString scramble(const QString& password);
QString unscramble(const QString& stored);
} // namespace VPasswordScrambler
