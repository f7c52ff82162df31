#include "QsLogSecrets.h"

#include <QHash>
#include <QReadWriteLock>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace QsLogging
{
const char* const kHiddenSecret = "XXXXXX";
const int kShortestSecretValue = 6;
const int kLongestSecretValue = 4096;
const int kLongestSignInSecretValue = 1024;
const int kMostSignInSecretValues = 32;
const int kMostSecretValues = 256;
const int kMostSecretCharacters = 128 * 1024;

namespace
{
const char* const kSecretNames[] = {"auth_token", "access_token", "code", "state"};

// --- the one form of every way a line may write a value ---
//
// A text and every registered value are read the same way into one form:
// percent-encoded bytes (once or more: "%2541" is "%41" encoded again)
// decoded, UTF-8 sequences of them joined, JSON escapes ("\/", "\u002d")
// decoded, letters A to Z made small and "+" read as a blank. A value then
// stands in a text wherever its form stands in the text's form.

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The value of the hex digits at text[at], count of them, or -1.
int hexValue(const QString& text, int at, int count)
{
    if (at < 0 || at + count > text.size())
        return -1;
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const int digit = hexDigit(text.at(i));
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// One percent-encoded byte at text[at] ("%", then "25" any number of times,
// then the byte's two digits): the byte, with *end after it; or -1.
int encodedByte(const QString& text, int at, int* end)
{
    if (at >= text.size() || text.at(at) != QLatin1Char('%'))
        return -1;
    int digits = at + 1;
    int value = hexValue(text, digits, 2);
    if (value < 0)
        return -1;
    while (value == 0x25) {
        const int next = hexValue(text, digits + 2, 2);
        if (next < 0)
            break;
        value = next;
        digits += 2;
    }
    *end = digits + 2;
    return value;
}

ushort folded(ushort c)
{
    if (c >= 'A' && c <= 'Z')
        return ushort(c + ('a' - 'A'));
    if (c == '+')
        return ' ';
    return c;
}

bool isTokenEnd(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '<' || c == '>';
}

// One character of the form at text[at]; *end after what it took, and
// *literal when the text's character stands for itself.
ushort readOne(const QString& text, int at, int* end, bool* literal)
{
    const int n = text.size();
    const QChar t = text.at(at);
    *literal = false;
    if (t == QLatin1Char('%')) {
        int after = 0;
        const int byte = encodedByte(text, at, &after);
        if (byte >= 0) {
            *end = after;
            if (byte < 0x80)
                return folded(ushort(byte));
            // A UTF-8 sequence of the Basic Multilingual Plane, each byte
            // encoded; a byte that begins none stands for itself.
            const int more = (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : 0;
            uint code = more == 1 ? (byte & 0x1F) : (byte & 0x0F);
            int next = after;
            int taken = 0;
            for (; taken < more; ++taken) {
                int nextEnd = 0;
                const int continuation = encodedByte(text, next, &nextEnd);
                if (continuation < 0 || (continuation & 0xC0) != 0x80)
                    break;
                code = (code << 6) | uint(continuation & 0x3F);
                next = nextEnd;
            }
            const bool whole = more > 0 && taken == more && code >= (more == 1 ? 0x80u : 0x800u)
                               && (code < 0xD800 || code > 0xDFFF);
            if (!whole)
                return ushort(byte);
            *end = next;
            return ushort(code);
        }
    } else if (t == QLatin1Char('\\') && at + 1 < n) {
        const QChar escaped = text.at(at + 1);
        if (escaped == QLatin1Char('u')) {
            const int code = hexValue(text, at + 2, 4);
            if (code >= 0) {
                *end = at + 6;
                return folded(ushort(code));
            }
        } else if (!escaped.isLetterOrNumber()) {
            *end = at + 2;
            return folded(escaped.unicode());
        }
    }
    *end = at + 1;
    *literal = true;
    return folded(t.unicode());
}

// A value in the one form.
QVector<ushort> formOf(const QString& value)
{
    QVector<ushort> form;
    form.reserve(value.size());
    int at = 0;
    while (at < value.size()) {
        int end = at + 1;
        bool literal = false;
        form.append(readOne(value, at, &end, &literal));
        at = end;
    }
    return form;
}

// --- the matcher of all registered values (Aho-Corasick) ---

struct Automaton
{
    struct Node
    {
        int fail = 0;
        int own = -1;     // the value that ends here
        int longest = -1; // the longest value that ends here (own or a suffix's)
        int firstEdge = 0;
        int edgeCount = 0;
    };
    struct Value
    {
        int length = 0; // in the form
        int node = 0;
        bool wholeOnly = false; // shorter than kShortestSecretValue
    };

    std::vector<Node> nodes;
    std::vector<std::pair<ushort, int>> edges; // sorted per node
    std::vector<Value> values;
    int rootAscii[128]; // the root's children of the characters below 128; 0 for none
    int longestValue = 0;

    int child(int node, ushort c) const
    {
        const Node& at = nodes[size_t(node)];
        const auto first = edges.begin() + at.firstEdge;
        const auto last = first + at.edgeCount;
        const auto it = std::lower_bound(first, last, std::make_pair(c, 0),
                                         [](const std::pair<ushort, int>& a, const std::pair<ushort, int>& b) {
                                             return a.first < b.first;
                                         });
        return it != last && it->first == c ? it->second : -1;
    }

    int step(int node, ushort c) const
    {
        for (;;) {
            if (node == 0 && c < 128)
                return rootAscii[c];
            const int next = child(node, c);
            if (next >= 0)
                return next;
            if (node == 0)
                return 0;
            node = nodes[size_t(node)].fail;
        }
    }

    // The next shorter value that ends where value does.
    int shorter(int value) const
    {
        return nodes[size_t(nodes[size_t(values[size_t(value)].node)].fail)].longest;
    }

    static std::shared_ptr<const Automaton> build(const QStringList& texts)
    {
        auto automaton = std::make_shared<Automaton>();
        // The trie, with a map of children per node while it grows.
        std::vector<QHash<ushort, int>> children(1);
        automaton->nodes.resize(1);
        for (const QString& text : texts) {
            const QVector<ushort> form = formOf(text);
            if (form.isEmpty())
                continue;
            int node = 0;
            for (const ushort c : form) {
                auto it = children[size_t(node)].constFind(c);
                if (it == children[size_t(node)].constEnd()) {
                    const int made = int(automaton->nodes.size());
                    automaton->nodes.emplace_back();
                    children.emplace_back();
                    children[size_t(node)].insert(c, made);
                    node = made;
                } else {
                    node = it.value();
                }
            }
            Node& end = automaton->nodes[size_t(node)];
            if (end.own >= 0)
                continue; // the same form as a value before
            Value value;
            value.length = form.size();
            value.node = node;
            value.wholeOnly = value.length < kShortestSecretValue;
            end.own = int(automaton->values.size());
            automaton->values.push_back(value);
            automaton->longestValue = std::max(automaton->longestValue, value.length);
        }
        // The edges, sorted per node.
        for (size_t i = 0; i < children.size(); ++i) {
            Node& node = automaton->nodes[i];
            node.firstEdge = int(automaton->edges.size());
            node.edgeCount = children[i].size();
            for (auto it = children[i].constBegin(); it != children[i].constEnd(); ++it)
                automaton->edges.emplace_back(it.key(), it.value());
            std::sort(automaton->edges.begin() + node.firstEdge, automaton->edges.end());
        }
        for (int c = 0; c < 128; ++c) {
            const int next = automaton->child(0, ushort(c));
            automaton->rootAscii[c] = next < 0 ? 0 : next;
        }
        // The failure links, breadth first; each node's longest value.
        std::vector<int> queue;
        queue.reserve(automaton->nodes.size());
        Node& root = automaton->nodes[0];
        root.longest = root.own;
        for (int e = root.firstEdge; e < root.firstEdge + root.edgeCount; ++e) {
            const int next = automaton->edges[size_t(e)].second;
            automaton->nodes[size_t(next)].fail = 0;
            queue.push_back(next);
        }
        for (size_t head = 0; head < queue.size(); ++head) {
            const int at = queue[head];
            Node& node = automaton->nodes[size_t(at)];
            node.longest = node.own >= 0 ? node.own : automaton->nodes[size_t(node.fail)].longest;
            for (int e = node.firstEdge; e < node.firstEdge + node.edgeCount; ++e) {
                const ushort c = automaton->edges[size_t(e)].first;
                const int next = automaton->edges[size_t(e)].second;
                automaton->nodes[size_t(next)].fail = at == 0 ? 0 : automaton->step(node.fail, c);
                queue.push_back(next);
            }
        }
        return automaton;
    }
};

bool endsWholeValue(ushort c)
{
    switch (c) {
    case '/':
    case '.':
    case '?':
    case '#':
    case '&':
    case ';':
    case ',':
    case ')':
    case '\'':
        return true;
    default:
        return isTokenEnd(c);
    }
}

// --- the registered values ---

QReadWriteLock gValuesLock;
QStringList gLasting; // oldest first
QStringList gSignIn;  // oldest first
int gLastingCharacters = 0;
std::shared_ptr<const Automaton> gAutomaton;
bool gAutomatonStale = false;
std::atomic<int> gValueCount{0};

void changed()
{
    gAutomatonStale = true;
    gValueCount.store(gLasting.size() + gSignIn.size());
}

std::shared_ptr<const Automaton> automaton()
{
    {
        QReadLocker lock(&gValuesLock);
        if (!gAutomatonStale)
            return gAutomaton;
    }
    // Built again once after changes, by the first line that needs it.
    QWriteLocker lock(&gValuesLock);
    if (gAutomatonStale) {
        gAutomaton = Automaton::build(gLasting + gSignIn);
        gAutomatonStale = false;
    }
    return gAutomaton;
}

// --- pairs of secret names ---

bool isBlank(QChar c)
{
    return c.isSpace();
}

bool startsPair(SecretPairForm form, const QString& text, int at)
{
    if (at == 0)
        return form == SecretPairForm::Reply;
    const QChar before = text.at(at - 1);
    if (before == QLatin1Char('?') || before == QLatin1Char('&') || before == QLatin1Char('#')
        || before == QLatin1Char(';'))
        return true;
    return form == SecretPairForm::Reply && (before == QLatin1Char('"') || isBlank(before));
}

bool endsValue(SecretPairForm form, const QString& text, int at)
{
    const QChar c = text.at(at);
    if (c == QLatin1Char('&') || c == QLatin1Char('#') || c == QLatin1Char(';'))
        return true;
    switch (form) {
    case SecretPairForm::Url:
        return false;
    case SecretPairForm::Reply:
        return c == QLatin1Char('"') || isBlank(c);
    case SecretPairForm::Line:
        break;
    }
    // What follows an address in a line of other text.
    if (c == QLatin1Char('"') || isBlank(c) || c == QLatin1Char('<') || c == QLatin1Char('>'))
        return true;
    return c == QLatin1Char(',') && (at + 1 == text.size() || isBlank(text.at(at + 1)));
}

// The position after the "name=" part of a pair of a secret at `at`, or -1.
// The blanks it passes follow a secret's name, so each stretch of text is
// passed at most once by a failed attempt and once by the copy: linear.
int valueStart(SecretPairForm form, const QString& text, int at)
{
    const int n = text.size();
    for (const char* secret : kSecretNames) {
        const QLatin1String name(secret);
        if (!text.midRef(at, name.size()).startsWith(name))
            continue;
        int i = at + name.size();
        if (form != SecretPairForm::Reply)
            return i < n && text.at(i) == QLatin1Char('=') ? i + 1 : -1;
        if (i < n && text.at(i) == QLatin1Char('"'))
            ++i;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i >= n || (text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(':')))
            return -1;
        ++i;
        while (i < n && isBlank(text.at(i)))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('"'))
            ++i;
        return i;
    }
    return -1;
}

void addValue(const QString& value, bool signIn)
{
    if (value.isEmpty() || value.size() > (signIn ? kLongestSignInSecretValue : kLongestSecretValue))
        return;
    {
        QReadLocker lock(&gValuesLock);
        if (gLasting.contains(value))
            return;
        // A sign-in value seen again is among the latest.
        if (signIn && !gSignIn.isEmpty() && gSignIn.last() == value)
            return;
    }
    QWriteLocker lock(&gValuesLock);
    if (gLasting.contains(value))
        return;
    if (signIn) {
        if (gSignIn.removeOne(value)) {
            gSignIn.append(value); // the same values: the matcher stays
            return;
        }
        gSignIn.append(value);
        while (gSignIn.size() > kMostSignInSecretValues)
            gSignIn.removeFirst();
    } else {
        gSignIn.removeOne(value);
        gLasting.append(value);
        gLastingCharacters += value.size();
        while (gLasting.size() > kMostSecretValues || gLastingCharacters > kMostSecretCharacters)
            gLastingCharacters -= gLasting.takeFirst().size();
    }
    changed();
}
} // namespace

bool isSecretPairName(const QString& name)
{
    for (const char* secret : kSecretNames) {
        if (name == QLatin1String(secret))
            return true;
    }
    return false;
}

void addSecretValue(const QString& value)
{
    addValue(value, false);
}

void addSignInSecretValue(const QString& value)
{
    addValue(value, true);
}

QString maskedSecretValues(const QString& text)
{
    if (gValueCount.load() == 0 || text.isEmpty())
        return text;
    const std::shared_ptr<const Automaton> matcher = automaton();
    if (!matcher || matcher->values.empty())
        return text;

    // One pass over the text in the one form. The last units read are kept,
    // as many as the longest value has characters and two more: where each
    // begins in the text, its character and whether it stands in an address
    // (after a "://" of the same run of text without blanks or quotes).
    struct Unit
    {
        int start = 0;
        ushort c = 0;
        bool inAddress = false;
    };
    const int n = text.size();
    // No value found in the text is longer than the text.
    const int kept = std::min(matcher->longestValue, n) + 2;
    std::vector<Unit> units(static_cast<size_t>(kept));
    auto unit = [&](int index) -> const Unit& { return units[size_t(index % kept)]; };

    // Spans to hide, ordered, their ends rising; values that overlap are
    // joined into one.
    struct Span
    {
        int first; // in the form
        int last;
        int from; // in the text
        int to;
    };
    std::vector<Span> spans;

    // The longest value that may be hidden among those that end at the
    // unit last, once the next character (after; -1 at the end) is known:
    // a short one only where it stands whole in an address, a path segment
    // ("/users/42/", "/users/42.json") or a parameter's value ("?id=42&").
    auto hideEndingAt = [&](int last, int state, int textEnd, int after) {
        for (int value = matcher->nodes[size_t(state)].longest; value >= 0; value = matcher->shorter(value)) {
            const Automaton::Value& found = matcher->values[size_t(value)];
            const int first = last - found.length + 1;
            if (found.wholeOnly) {
                if (first == 0 || !unit(first).inAddress)
                    continue;
                const ushort before = unit(first - 1).c;
                if ((before != '/' && before != '=') || (after >= 0 && !endsWholeValue(ushort(after))))
                    continue;
            }
            Span span{first, last, unit(first).start, textEnd};
            while (!spans.empty() && spans.back().last >= first) {
                span.first = std::min(span.first, spans.back().first);
                span.from = std::min(span.from, spans.back().from);
                spans.pop_back();
            }
            spans.push_back(span);
            return;
        }
    };

    int tokenStart = 0; // in the form
    int scheme = -1;    // the last "://" in the form
    ushort before1 = 0;
    ushort before2 = 0;
    int state = 0;
    bool ending = false; // values end at the unit before
    int index = 0;
    int at = 0;
    while (at < n) {
        int end = at + 1;
        bool literal = false;
        const ushort c = readOne(text, at, &end, &literal);
        if (ending)
            hideEndingAt(index - 1, state, at, c);
        Unit& current = units[size_t(index % kept)];
        current.start = at;
        current.c = c;
        current.inAddress = scheme >= tokenStart;
        if (literal && isTokenEnd(text.at(at).unicode()))
            tokenStart = index + 1;
        if (c == '/' && before1 == '/' && before2 == ':')
            scheme = index - 2;
        before2 = before1;
        before1 = c;
        state = matcher->step(state, c);
        ending = matcher->nodes[size_t(state)].longest >= 0;
        ++index;
        at = end;
    }
    if (ending)
        hideEndingAt(index - 1, state, n, -1);
    if (spans.empty())
        return text;

    QString result;
    result.reserve(text.size());
    int copied = 0;
    for (const Span& span : spans) {
        result.append(text.midRef(copied, span.from - copied));
        result.append(QLatin1String(kHiddenSecret));
        copied = span.to;
    }
    result.append(text.midRef(copied));
    return result;
}

QString maskedSecretPairs(SecretPairForm form, const QString& text)
{
    QString result;
    result.reserve(text.size());
    const int n = text.size();
    int copied = 0;
    int at = 0;
    while (at < n) {
        const int value = startsPair(form, text, at) ? valueStart(form, text, at) : -1;
        if (value < 0) {
            ++at;
            continue;
        }
        int end = value;
        while (end < n && !endsValue(form, text, end))
            ++end;
        result.append(text.midRef(copied, value - copied));
        result.append(QLatin1String(kHiddenSecret));
        copied = at = end;
    }
    result.append(text.midRef(copied));
    return result;
}

QString maskedSecrets(const QString& text)
{
    return maskedSecretValues(maskedSecretPairs(SecretPairForm::Line, text));
}
} // namespace QsLogging
