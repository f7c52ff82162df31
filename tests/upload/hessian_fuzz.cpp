// Feeds mutated and random replies to the Hessian reply reader and checks
// that every one either parses or raises io_exception, and that nothing
// allocated while reading outlives the reader and its result.
//
//   hessian_fuzz [--seed N] [--iterations N] [--seconds N]

#include <HessianExceptions.h>
#include <HessianInput.h>
#include <HessianTrace.h>
#include <HessianWrappers.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace
{
// Counts the blocks from the replaced global operator new that have not yet been deleted. main
// reads it before and after each input, so any block a parse leaves behind shows as a nonzero
// difference.
std::atomic<long long> gLiveAllocations{0};
}

void* operator new(std::size_t size)
{
    // A request for zero bytes still gets a distinct non-null block, as operator new must return
    // one.
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++gLiveAllocations;
    return p;
}

void* operator new[](std::size_t size)
{
    // The array forms forward to the single forms, so each block is counted once going up and once
    // going down.
    return operator new(size);
}

void operator delete(void* p) noexcept
{
    // Deleting null does nothing and must not lower the count.
    if (p) {
        --gLiveAllocations;
        std::free(p);
    }
}

void operator delete[](void* p) noexcept
{
    operator delete(p);
}

// The sized deletes forward too, so the count stays balanced whichever form the library calls.
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace
{
template <size_t N>
std::string lit(const char (&text)[N])
{
    // N - 1 drops the literal's terminator but keeps embedded zero bytes, which a constructor
    // taking a plain char pointer would cut off at the first zero.
    return std::string(text, N - 1);
}

std::vector<std::string> seedCorpus()
{
    std::vector<std::string> corpus = {
        lit("r\x01\x00MS\x00\x03nidI\x00\x00\x00\x07S\x00\x08" "asset_idS\x00\x02" "a1zz"),
        lit("r\x01\x00MS\x00\x03uriS\x00\x01uS\x00\x0D" "authorizationS\x00\x03" "abczz"),
        lit("r\x01\x00" "f" "S\x00\x04" "code" "S\x00\x05" "Fault" "S\x00\x07" "message" "S\x00\x0A" "[E42]Node "
            "S\x00\x06" "detail" "MS\x00\x01kNz" "z"),
        lit("r\x01\x00Vt\x00\x01xl\x00\x00\x00\x02I\x00\x00\x00\x05L\x00\x00\x00\x00\x00\x00\x00\x01zz"),
        lit("r\x01\x00Mt\x00\x01tS\x00\x01rR\x00\x00\x00\x02S\x00\x01" "dd\x00\x00\x00\x00\x00\x00\x00\x09"
            "NX\x00\x01xS\x00\x01" "bb\x00\x02xyB\x00\x01zS\x00\x01" "fD@\x04\x00\x00\x00\x00\x00\x00zz"),
        lit("r\x01\x00S\x00\x03\xC3\xA9\xE2\x82\xAC" "az"),
        lit("r\x01\x00MS\x00\x05" ".errorMS\x00\x07" "_reasonS\x00\x0C" "unauthorizedzzz"),
    };
    // A deeply nested entry: seventy openers alternating between the two forms, then one N, then
    // seventy-one z bytes.
    std::string nested("r\x01\x00", 3);
    for (int i = 0; i < 70; ++i)
        nested += i % 2 ? lit("MS\x00\x01k") : std::string("V");
    nested += 'N';
    nested += std::string(70, 'z') + "z";
    corpus.push_back(nested);
    return corpus;
}

const char kTags[] = "rzNTFILdDSXbBVMRfltH\x00\xFF\x80\xC3\xE2\xF0";

std::string mutate(std::string data, std::mt19937& rng)
{
    // pick(n) yields 0 to n-1, and 0 for an empty range instead of taking a remainder by zero.
    auto pick = [&rng](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    // Mostly one change, so that many inputs stay close to valid replies.
    const int rounds = rng() % 4 == 0 ? 2 + int(rng() % 3) : 1;
    // Three times in four this is one round; otherwise it is two to four rounds, since rng() % 3
    // adds 0 to 2.
    for (int r = 0; r < rounds; ++r) {
        switch (rng() % 8) {
        case 0: // flip a bit
            if (!data.empty())
                data[pick(data.size())] ^= char(1 << (rng() % 8));
            break;
        case 1: // put a tag byte somewhere
            // sizeof minus one leaves out the array's terminator; the zero byte written inside the
            // table is still a choice.
            if (!data.empty())
                data[pick(data.size())] = kTags[pick(sizeof kTags - 1)];
            break;
        case 2: // insert random bytes
            // Inserts one to eight copies of a single random byte at any position, the end
            // included.
            data.insert(pick(data.size() + 1), std::string(1 + pick(8), char(rng())));
            break;
        case 3: // delete a range
            if (!data.empty()) {
                const size_t at = pick(data.size());
                // erase stops at the end of the string, so a range near the end only shortens it.
                data.erase(at, 1 + pick(8));
            }
            break;
        case 4: // truncate
            // Keeps a prefix of 0 to size bytes, so the reply can become empty.
            data.resize(pick(data.size() + 1));
            break;
        case 5: // repeat a range
            if (!data.empty()) {
                const size_t at = pick(data.size());
                // substr stops at the end in the same way, and the copy lands just before the
                // range it repeats.
                data.insert(at, data.substr(at, 1 + pick(16)));
            }
            break;
        case 6: // a large count or length
            if (data.size() > 2) {
                // at is at most size - 2, so at + 1 stays inside the string.
                const size_t at = pick(data.size() - 1);
                data[at] = char(0xFF);
                data[at + 1] = char(0xFF);
            }
            break;
        default: // random bytes after a reply start
            // Discards the seed entry: a reply start plus 0 to 63 random bytes.
            data = std::string("r\x01\x00", 3);
            for (size_t n = pick(64); n > 0; --n)
                data += char(rng());
            break;
        }
    }
    return data;
}

// Returns false on an unexpected exception.
bool feed(const std::string& input, long* parsed)
{
    try {
        hessian::HessianInput reader(new hessian::StringInputStream(input));
        reader.startReply();
        std::unique_ptr<hessian::Wrappers::Object> result(reader.getResult());
        reader.completeReply();
        // Turning the result into text walks the whole value tree on every input that parsed.
        const std::string text = result->toString();
        (void)text;
        ++*parsed;
    } catch (const hessian::exceptions::io_exception&) {
    } catch (const std::exception& e) {
        // io_exception is the expected rejection and counts as a pass; any other std::exception
        // ends the run.
        std::fprintf(stderr, "unexpected exception: %s\n", e.what());
        return false;
    }
    // Masking runs on every input, rejected ones included, and its allocations fall inside the
    // leak check.
    const std::string masked = hessian::maskSecretsInReply(input);
    (void)masked;
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    unsigned long seed = 1;
    long iterations = 10000;
    double seconds = 0;
    // Flags come in pairs: a flag with no value after it is ignored, and an unknown flag skips its
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--seed"))
            seed = std::strtoul(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--iterations"))
            iterations = std::strtol(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::strtod(argv[i + 1], nullptr);
    }

    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    std::vector<std::string> corpus = seedCorpus();
    const auto start = std::chrono::steady_clock::now();
    long parsed = 0;
    long done = 0;
    for (;; ++done) {
        // A positive --seconds replaces the iteration limit; with neither flag, 10000 inputs run.
        if (seconds > 0) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds)
                break;
        } else if (done >= iterations) {
            break;
        }
        // The generator alone picks the seed entry and every mutation, so the same --seed repeats
        // the same inputs in the same order.
        const std::string input = mutate(corpus[rng() % corpus.size()], rng);
        const long long before = gLiveAllocations.load();
        const bool ok = feed(input, &parsed);
        // This counts blocks, not bytes: one unfreed node reads as 1 whatever its size.
        const long long leaked = gLiveAllocations.load() - before;
        if (!ok || leaked != 0) {
            // The index, the seed and the input in hex are enough to rebuild the failing case.
            std::fprintf(stderr, "input %ld (seed %lu) failed: %lld allocations left\n", done, seed, leaked);
            for (const char c : input)
                std::fprintf(stderr, "%02X", static_cast<unsigned char>(c));
            std::fprintf(stderr, "\n");
            return 1;
        }
        // Inputs that still parse make good seeds for further mutation.
        if (corpus.size() < 256 && rng() % 64 == 0)
            corpus.push_back(input);
    }
    // parsed counts the inputs read without an exception; the rest were rejected with
    // io_exception.
    std::printf("%ld inputs, %ld parsed, seed %lu\n", done, parsed, seed);
    return 0;
}
