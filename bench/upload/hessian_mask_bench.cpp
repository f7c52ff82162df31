// Hiding the secrets of a Hessian reply for the trace log, on hostile and
// ordinary replies of 80 KB to 4 MiB (goal: linear in the reply's size; a
// hostile 1 MB reply well under a second).
//   hessian_mask_bench

#include <HessianTrace.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace
{
// Every third byte starts a string of 65535 characters that never ends,
// with secret words in between.
std::string unendingStrings(size_t size)
{
    std::string out = "r\x01";
    out += '\0';
    while (out.size() < size)
        out += std::string("S\xff\xff", 3) + "passwordX";
    return out;
}

// A map of short keys that hold the secret words, each with its value.
std::string manySecretKeys(size_t size)
{
    std::string out = "r\x01";
    out += '\0';
    out += 'M';
    while (out.size() < size)
        out += std::string("S\x00\x0cx-Auth-TokenS\x00\x04", 18) + "abcd";
    return out + "zz";
}

// Every byte a string tag with a key-sized count.
std::string keySizedCounts(size_t size)
{
    std::string out;
    while (out.size() < size)
        out += std::string("S\x00\xff", 3);
    return out;
}

// Nothing but string tags: every position starts a string of 0x5353
// characters, most of them whole.
std::string onlyTags(size_t size)
{
    return std::string(size, 'S');
}

void run(const char* name, const std::string& reply)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string masked = hessian::maskSecretsInReply(reply);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-22s %8zu bytes  %9.2f ms  (%zu bytes out)\n", name, reply.size(), ms, masked.size());
}
} // namespace

int main()
{
    for (const size_t size : {size_t(80 * 1024), size_t(160 * 1024), size_t(1024 * 1024), size_t(4 * 1024 * 1024)}) {
        run("unending strings", unendingStrings(size));
        run("many secret keys", manySecretKeys(size));
        run("key-sized counts", keySizedCounts(size));
        run("only string tags", onlyTags(size));
    }
    return 0;
}
