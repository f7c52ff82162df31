/*
 * Checks one recorded HTTP request against the exact bytes the program writes for its kind, and
 * reports each departure as a WireViolation that carries a rule name, a byte offset into the raw
 * request and a detail. MakerWireCheck::check sorts the request into a kind with kindOf from its
 * method and path, then hands it to a Checker. The Checker splits the request line, the path
 * segments and the header lines, then runs the checks for that kind: path encoding, an XML, JSON
 * or multipart body, a look-up segment, or query order. It finishes by matching the arrived
 * headers against a list of HeaderRule expectations. Signed kinds rebuild the expected
 * "Authorization" value from the WireSigner's key, token and user id, so tests must set the signer
 * before requests arrive.
 */
#include "MakerWireCheck.h"

#include "MwTestServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTextCodec>

#include <functional>

namespace MwTest
{
// The text is the request line stored by Checker::add, so the line reads as the rule, the clamped
// offset, the request line as sent, and then the detail.
QString WireViolation::toString() const
{
    return QStringLiteral("%1 at byte %2 of \"%3\": %4")
        .arg(QString::fromLatin1(rule))
        .arg(offset)
        .arg(QString::fromLatin1(request), detail);
}

namespace
{
// Ends every head line and frames every multipart delimiter, both in the parsing and in the
// rebuilt expected body.
const QByteArray kCrlf = QByteArrayLiteral("\r\n");

// The RFC 3986 unreserved set: the only bytes that may stand bare in an id, a service name or a
// query value.
bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// Only upper-case digits count, so "%2e" is reported even though it decodes the same as "%2E".
bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Where a and b first differ (the length of the shorter one when one is the
// start of the other); -1 when they are equal.
int firstDifference(const QByteArray& a, const QByteArray& b)
{
    // Example: "abc" against "abd" gives 2, "ab" against "abc" gives 2, and "abc" against "abc"
    // gives -1.
    const int common = qMin(a.size(), b.size());
    for (int i = 0; i < common; ++i) {
        if (a.at(i) != b.at(i))
            return i;
    }
    return a.size() == b.size() ? -1 : common;
}

// The first byte of a percent-encoded value (id, service name, query value)
// that is neither an unreserved character nor "%" with two upper-case hex
// digits; -1 when there is none.
int unsoundEncodedByte(const QByteArray& value)
{
    // Example: "a%2Fb" gives -1. In "a%2fb" the lower-case "f" fails isUpperHex, so the "%" itself
    // is judged and it is not unreserved, which gives 1. A "%" in the last two bytes is likewise
    // reported at its own offset.
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '%' && i + 2 < value.size() && isUpperHex(value.at(i + 1)) && isUpperHex(value.at(i + 2))) {
            i += 2;
            continue;
        }
        if (!isUnreserved(c))
            return i;
    }
    return -1;
}

// Percent-decodes and reads the result as UTF-8, so that a path id can be compared with the id in
// a body and used in signed text.
QString decodedSegment(const QByteArray& segment)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
}

// invalidChars counts broken sequences and remainingChars counts a sequence cut off at the end;
// the bytes are UTF-8 only when both are zero.
bool isValidUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// HMAC-SHA1 in Base64 of text's Latin-1 bytes.
QByteArray signatureOf(const QString& text, const QByteArray& key)
{
    // toLatin1 turns characters outside Latin-1 into "?" before hashing, so the signed text is
    // expected to be Latin-1.
    return QMessageAuthenticationCode::hash(text.toLatin1(), key, QCryptographicHash::Sha1).toBase64();
}

// The signed text as it goes into the HMAC: simplified, then without spaces.
QString strippedSignedText(const QString& text)
{
    // Example: " a  b\tc " simplifies to "a b c" and then becomes "abc"; every kind of white space
    // is gone, not only spaces.
    return text.simplified().remove(QLatin1Char(' '));
}

// Text in element content: "&", "<" and ">" must be escaped; quotes may be.
// Returns the offset of the first unsound byte, or -1 and the decoded text.
int unescapeXml(const QByteArray& text, QString* decoded)
{
    // Only the five predefined entities are accepted. Any other "&" sequence, such as a numeric
    // character reference, is reported at its "&".
    static const QList<QPair<QByteArray, char>> entities = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '<' || c == '>')
            return i;
        if (c != '&') {
            out += c;
            continue;
        }
        bool known = false;
        for (const auto& entity : entities) {
            if (text.mid(i, entity.first.size()) == entity.first) {
                out += entity.second;
                // Steps to the entity's last byte; the loop's ++i then moves past it. Example:
                // "a&amp;b" decodes to "a&b" and returns -1, while "a<b" returns 1.
                i += entity.first.size() - 1;
                known = true;
                break;
            }
        }
        if (!known)
            return i;
    }
    *decoded = QString::fromUtf8(out);
    // decoded is written only on success, so callers must not read it when an offset is returned.
    return -1;
}

// The first place where a JSON object text is not in the writer's form:
// no white space outside strings, keys in ascending order at every depth.
int jsonLayoutProblem(const QByteArray& text, QString* detail)
{
    // expectKey is set by "{" and by a "," inside an object, so the next string read is a key.
    // lastKey holds the previous key at the same depth for the order check.
    struct Level
    {
        bool object;
        bool expectKey;
        bool haveKey;
        QString lastKey;
    };
    QList<Level> stack;
    // Tracks only structure and keys, byte by byte. checkJsonBody calls it only after the body has
    // parsed, so brackets and quotes are known to balance.
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        switch (c) {
        // Strings are skipped whole (see below), so any white space seen here lies between tokens.
        case ' ':
        case '\t':
        case '\r':
        case '\n':
            *detail = QStringLiteral("white space outside a string");
            return i;
        case '{':
            stack.append(Level{true, true, false, QString()});
            break;
        case '[':
            stack.append(Level{false, false, false, QString()});
            break;
        case '}':
        case ']':
            if (!stack.isEmpty())
                stack.removeLast();
            break;
        // A comma inside an array starts a value, not a key, so only an object's level is changed.
        case ',':
            if (!stack.isEmpty() && stack.last().object)
                stack.last().expectKey = true;
            break;
        case '"': {
            // Finds the closing quote, jumping two bytes over each backslash so that an escaped
            // quote does not end the string.
            int end = i + 1;
            while (end < text.size() && text.at(end) != '"')
                end += text.at(end) == '\\' ? 2 : 1;
            if (!stack.isEmpty() && stack.last().object && stack.last().expectKey) {
                Level& level = stack.last();
                const QString key =
                    QJsonDocument::fromJson('[' + text.mid(i, end - i + 1) + ']').array().at(0).toString();
                // QString comparison goes by UTF-16 code units. An equal key also fails, so
                // duplicates are reported. Example: "password" followed by "email" is reported at
                // the quote of "email".
                if (level.haveKey && !(level.lastKey < key)) {
                    *detail = QStringLiteral("key \"%1\" out of ascending order").arg(key);
                    return i;
                }
                level.lastKey = key;
                level.haveKey = true;
                level.expectKey = false;
            }
            // Strings that are values are skipped here as well; the loop's ++i then steps past the
            // closing quote.
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return -1;
}

// One header line of the request as it arrived.
struct HeaderLine
{
    QByteArray name;
    QByteArray value;
    int offset = 0;      // of the line in the raw request
    int valueOffset = 0; // of the value
    // Set once a rule or a substitution claims the line, so that checkHeaders reports each line at
    // most once.
    bool used = false;
};

// What one header of a request kind must carry. check returns the rule
// broken (empty when none) with the offset in the value and a detail.
struct Problem
{
    // An empty rule means the value passed; at is an offset inside the header value.
    QByteArray rule;
    int at = 0;
    QString detail;
};

struct HeaderRule
{
    QByteArray name; // as the program writes it
    // The name a violation is filed under, e.g. "user-agent"; check, when set, takes the place of
    // the comparison with value.
    QByteArray rule;
    QByteArray value; // the exact value; when empty, check decides
    std::function<Problem(const QByteArray&)> check;
};

// One part of a multipart body as it arrived.
struct FormPart
{
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    // True whenever a filename parameter is present, even an empty one; writeParts and the layout
    // line ends depend on it.
    bool isFile = false;
    QByteArray data;
    // Both offsets count from the body's first byte; Checker adds mBodyOffset to them before
    // reporting.
    int offset = 0;     // of the part's delimiter in the body
    int dataOffset = 0; // of its data in the body
};

enum class FormLayout {
    WebApi, // the JSON web API's upload: fields, then files with a blank line before each
    Form    // the HTTP request object's form
};

// Example: 27 hyphens followed by "12345" passes. Fewer hyphens, letters, or no digits at all
// fail.
bool isBoundary(const QByteArray& boundary)
{
    static const QRegularExpression form(QStringLiteral("^-{27}[0-9]+$"));
    return form.match(QString::fromLatin1(boundary)).hasMatch();
}

// The prefix must match exactly, case and single space included; anything else yields an empty
// boundary, which readForm reports as unreadable.
QByteArray boundaryOf(const QByteArray& contentType)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    return contentType.startsWith(prefix) ? contentType.mid(prefix.size()) : QByteArray();
}

// The quoted form is tried first so that a quoted value keeps any ";" inside it. Both patterns
// require the start or a ";" before the name, so "name" never matches inside "filename".
QByteArray quotedParameter(const QByteArray& head, const char* name, bool* found)
{
    const QRegularExpression quoted(QStringLiteral("(?:^|;)\\s*%1=\"([^\"]*)\"").arg(QLatin1String(name)));
    const QRegularExpression plain(QStringLiteral("(?:^|;)\\s*%1=([^;]*)").arg(QLatin1String(name)));
    const QString text = QString::fromLatin1(head);
    QRegularExpressionMatch match = quoted.match(text);
    if (!match.hasMatch())
        match = plain.match(text);
    *found = match.hasMatch();
    return match.captured(1).trimmed().toLatin1();
}

// Reads the parts leniently, so that the expected body can be written from
// them and compared byte for byte. False when no part can be found.
bool readParts(const QByteArray& body, const QByteArray& boundary, FormLayout layout, QList<FormPart>* parts)
{
    // Every occurrence is collected, the closing "--boundary--" included, so n delimiters frame
    // n-1 parts, and fewer than two frame none.
    const QByteArray delimiter = "--" + boundary;
    QList<int> starts;
    for (int at = body.indexOf(delimiter); at >= 0; at = body.indexOf(delimiter, at + delimiter.size()))
        starts.append(at);
    if (starts.size() < 2)
        return false;
    for (int i = 0; i + 1 < starts.size(); ++i) {
        FormPart part;
        part.offset = starts.at(i);
        int pos = starts.at(i) + delimiter.size();
        // The CRLF after a delimiter belongs to the layout; without it the part's head is read
        // from right after the boundary.
        if (body.mid(pos, 2) == kCrlf)
            pos += 2;
        int headEnd = body.indexOf("\r\n\r\n", pos);
        // A part with no blank line before the next delimiter is taken as having no head, and its
        // data starts right after the delimiter.
        if (headEnd < 0 || headEnd > starts.at(i + 1))
            headEnd = pos;
        // Splitting on "\n" and trimming each line accepts bare LF and stray CR. Such differences
        // surface later, when the rebuilt body is compared byte for byte.
        const QList<QByteArray> lines = body.mid(pos, headEnd - pos).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const int colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                bool found = false;
                part.name = quotedParameter(value, "name", &found);
                part.fileName = quotedParameter(value, "filename", &part.isFile);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.dataOffset = headEnd == pos ? pos : headEnd + 4;
        part.data = body.mid(part.dataOffset, starts.at(i + 1) - part.dataOffset);
        parts->append(part);
    }
    // The line ends that belong to the layout, not to the data.
    for (int i = 0; i < parts->size(); ++i) {
        FormPart& part = (*parts)[i];
        int layoutEnds = 1;
        if (layout == FormLayout::WebApi)
            layoutEnds = part.isFile || i + 1 == parts->size() || parts->at(i + 1).isFile ? 2 : 1;
        for (int n = 0; n < layoutEnds && part.data.endsWith(kCrlf); ++n)
            part.data.chop(2);
    }
    return true;
}

// Rebuilds the body from the parsed names, types and data in the program's own layout. Since the
// data is reused as read, any difference from the arrived body lies in order, part heads or line
// ends.
QByteArray writeParts(const QList<FormPart>& parts, const QByteArray& boundary, FormLayout layout)
{
    QByteArray body;
    const QByteArray delimiter = "--" + boundary + kCrlf;
    // Fields come first, in arrival order, each ending in CRLF. Files follow, each with a CRLF
    // before its delimiter and a "Content-Transfer-Encoding: binary" line.
    if (layout == FormLayout::WebApi) {
        for (const FormPart& part : parts) {
            if (!part.isFile)
                body += delimiter + "Content-Disposition: form-data; name=\"" + part.name + "\"\r\n\r\n" + part.data
                        + kCrlf;
        }
        for (const FormPart& part : parts) {
            if (part.isFile)
                body += kCrlf + delimiter + "Content-Disposition: form-data; name=\"" + part.name + "\"; filename=\""
                        + part.fileName + "\"\r\nContent-Type: " + part.contentType
                        + "\r\nContent-Transfer-Encoding: binary\r\n\r\n" + part.data + kCrlf;
        }
    } else {
        // Fields carry "8bit" and files carry no transfer encoding. Every delimiter but the first
        // is preceded by a CRLF, and fields again come before files.
        bool first = true;
        for (bool files : {false, true}) {
            for (const FormPart& part : parts) {
                if (part.isFile != files)
                    continue;
                body += (first ? QByteArray() : kCrlf) + delimiter;
                first = false;
                if (files)
                    body += "Content-Disposition: form-data; name=\"" + part.name + "\"; filename=\"" + part.fileName
                            + "\"\r\nContent-Type: " + part.contentType + "\r\n\r\n" + part.data;
                else
                    body += "Content-Disposition: form-data; name=\"" + part.name
                            + "\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + part.data;
            }
        }
    }
    return body + kCrlf + "--" + boundary + "--" + kCrlf;
}

// Collects the violations of one request.
class Checker
{
public:
    // The path starts after the method and one space. Example: in "GET /users/ab.json" the path
    // starts at 4, "users" at 5 and "ab.json" at 11. Body offsets count from the head's size.
    Checker(const RecordedRequest& request, const WireSigner& signer, const QByteArray& userAgent,
            MakerWireCheck::Kind kind)
        : mRequest(request), mSigner(signer), mUserAgent(userAgent), mKind(kind)
    {
        mRequestLine = request.head.left(request.head.indexOf(kCrlf));
        mPathOffset = request.method.size() + 1;
        mBodyOffset = request.head.size();
        int pos = 1;
        for (const QByteArray& segment : request.path.mid(1).split('/')) {
            mSegments.append(segment);
            mSegmentOffsets.append(mPathOffset + pos);
            pos += segment.size() + 1;
        }
    }

    // The request line and the headers are read first because every kind's header check uses
    // mHeaders. BrowserPage requests get only these two checks, since a web view writes its own
    // headers.
    QList<WireViolation> run()
    {
        checkRequestLine();
        readHeaders();
        switch (mKind) {
        case MakerWireCheck::UnknownRequest:
            add("request", mPathOffset, QStringLiteral("no request of the service has this method and path"));
            break;
        case MakerWireCheck::Login: checkLogin(); break;
        case MakerWireCheck::GetObject:
        case MakerWireCheck::GetServices:
        case MakerWireCheck::UnlinkService: checkSignedGetOrDelete(); break;
        case MakerWireCheck::PutJson:
        case MakerWireCheck::AuthToken: checkJsonRequest(); break;
        case MakerWireCheck::PutMultipart: checkMultipartUpload(); break;
        case MakerWireCheck::LookUp: checkLookUp(); break;
        case MakerWireCheck::SignUp:
        case MakerWireCheck::ResetPassword: checkForm(); break;
        case MakerWireCheck::AutoLogin: checkAutoLogin(); break;
        case MakerWireCheck::FacebookToken: checkFacebookToken(); break;
        case MakerWireCheck::BrowserPage: break;
        }
        return mViolations;
    }

private:
    // Offsets follow the request line as the server read it; when that line
    // is itself out of form they may point past the bytes, so they are kept
    // inside them.
    void add(const QByteArray& rule, int offset, const QString& detail)
    {
        // Example: an offset of 40 in a 30-byte request is kept at 30, and a negative one at 0.
        mViolations.append(WireViolation{mRequestLine, rule, qBound(0, offset, mRequest.raw.size()), detail});
    }

    void checkRequestLine()
    {
        // Rebuilt from the method and target as parsed, so two spaces, a different separator or
        // "HTTP/1.0" show at the first byte that differs.
        const QByteArray expected = mRequest.method + ' ' + mRequest.target + " HTTP/1.1";
        const int at = firstDifference(mRequestLine, expected);
        if (at >= 0)
            add("request-line", at, QStringLiteral("expected \"%1\"").arg(QString::fromLatin1(expected)));
    }

    void readHeaders()
    {
        const QByteArray head = mRequest.head;
        // Starts past the request line and its CRLF, and stops at the blank line or at a line with
        // no CRLF.
        int pos = mRequestLine.size() + 2;
        while (pos < head.size()) {
            const int end = head.indexOf(kCrlf, pos);
            if (end < 0 || end == pos)
                break;
            const QByteArray line = head.mid(pos, end - pos);
            HeaderLine header;
            header.offset = pos;
            const int colon = line.indexOf(':');
            header.name = line.left(colon);
            header.value = line.mid(colon + 1);
            header.valueOffset = pos + colon + 1;
            // Only the one space the program writes after the colon is dropped, so valueOffset
            // points at the value's first byte.
            if (header.value.startsWith(' ')) {
                header.value.remove(0, 1);
                ++header.valueOffset;
            }
            // The RFC 7230 token characters; a name with anything else, a missing colon, or no ":
            // " is reported as bad syntax.
            static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
            if (colon <= 0 || !token.match(QString::fromLatin1(header.name)).hasMatch()
                || line.mid(colon, 2) != ": " || line.contains('\n') || line.contains('\r'))
                add("header-syntax", pos, QStringLiteral("not \"Name: value\""));
            else if (header.value != header.value.trimmed())
                add("header-syntax", header.valueOffset, QStringLiteral("white space around the value"));
            header.value = header.value.trimmed(); // the form is reported once, above
            mHeaders.append(header);
            pos = end + 2;
        }
    }

    // The HTTP stack sets these: they are never required, and never reported when extra or unused.
    static bool isTransportHeader(const QByteArray& name)
    {
        const QByteArray lower = name.toLower();
        return lower == "host" || lower == "connection" || lower == "accept-encoding" || lower == "accept-language";
    }

    static QByteArray ruleOfHeader(const QByteArray& name)
    {
        const QByteArray lower = name.toLower();
        static const QList<QByteArray> known = {"content-type", "accept", "accepts", "authorization", "user-agent",
                                                "content-length"};
        // An extra header of a kind the service knows is filed under that header's own rule; any
        // other header under "unexpected-header".
        return known.contains(lower) ? lower : QByteArrayLiteral("unexpected-header");
    }

    Problem checkValue(const HeaderRule& rule, const QByteArray& value) const
    {
        // A custom check decides alone; otherwise the value must match exactly and is reported at
        // its first differing byte.
        if (rule.check)
            return rule.check(value);
        const int at = firstDifference(value, rule.value);
        if (at < 0)
            return Problem();
        return Problem{rule.rule, at, QStringLiteral("expected \"%1\"").arg(QString::fromLatin1(rule.value))};
    }

    // Matches the headers that arrived with the ones the request kind
    // carries: first by name and value, then by name, then a missing header
    // against one sent under another name with the expected value.
    void checkHeaders(const QList<HeaderRule>& rules)
    {
        // matched[r] holds the index of the header line that rule r claimed, or -1 while it has
        // none.
        QList<int> matched;
        for (int r = 0; r < rules.size(); ++r)
            matched.append(-1);
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 0; r < rules.size(); ++r) {
                for (int h = 0; h < mHeaders.size() && matched.at(r) < 0; ++h) {
                    HeaderLine& header = mHeaders[h];
                    if (header.used || header.name.compare(rules.at(r).name, Qt::CaseInsensitive) != 0)
                        continue;
                    // Names compare without case here; a case difference is reported below as a
                    // wrong name rather than as a missing header.
                    if (pass == 0 && !checkValue(rules.at(r), header.value).rule.isEmpty())
                        continue;
                    header.used = true;
                    matched[r] = h;
                }
            }
        }
        for (int r = 0; r < rules.size(); ++r) {
            const HeaderRule& rule = rules.at(r);
            if (matched.at(r) >= 0) {
                const HeaderLine& header = mHeaders.at(matched.at(r));
                // Once the name is reported, the value is not checked as well, so one line yields
                // one violation.
                if (header.name != rule.name) {
                    add(rule.rule, header.offset,
                        QStringLiteral("name written \"%1\"").arg(QString::fromLatin1(header.name)));
                    continue;
                }
                const Problem problem = checkValue(rule, header.value);
                if (!problem.rule.isEmpty())
                    add(problem.rule, header.valueOffset + problem.at, problem.detail);
                continue;
            }
            // A missing header is sought among unclaimed non-transport lines whose value passes
            // its rule. Example: "ContentType: application/json" is reported as Content-Type sent
            // under that name.
            bool substituted = false;
            for (HeaderLine& header : mHeaders) {
                if (header.used || isTransportHeader(header.name) || !checkValue(rule, header.value).rule.isEmpty())
                    continue;
                header.used = true;
                substituted = true;
                add(rule.rule, header.offset,
                    QStringLiteral("\"%1\" sent as \"%2\"")
                        .arg(QString::fromLatin1(rule.name), QString::fromLatin1(header.name)));
                break;
            }
            if (!substituted)
                add(rule.rule, mBodyOffset - 2,
                    QStringLiteral("\"%1\" header missing").arg(QString::fromLatin1(rule.name)));
        }
        // Whatever no rule or substitution claimed was not sent by this kind of request.
        for (const HeaderLine& header : qAsConst(mHeaders)) {
            if (!header.used && !isTransportHeader(header.name))
                add(ruleOfHeader(header.name), header.offset,
                    QStringLiteral("\"%1\" not sent by this request").arg(QString::fromLatin1(header.name)));
        }
    }

    HeaderRule exact(const QByteArray& name, const QByteArray& value) const
    {
        // The rule name is the lower-case header name, e.g. "content-type".
        return HeaderRule{name, name.toLower(), value, nullptr};
    }

    HeaderRule userAgentRule() const
    {
        const QByteArray expected = mUserAgent;
        // With no expected value, any non-empty value passes. An empty value against an empty
        // expectation gives -1 from firstDifference, hence the qMax.
        return HeaderRule{"User-Agent", "user-agent", QByteArray(), [expected](const QByteArray& value) {
                              if (expected.isEmpty() ? !value.isEmpty() : value == expected)
                                  return Problem();
                              return Problem{"user-agent", qMax(0, firstDifference(value, expected)),
                                             QStringLiteral("expected \"%1\"").arg(QString::fromLatin1(expected))};
                          }};
    }

    HeaderRule contentLengthRule() const
    {
        // The decimal size of the body as it arrived, e.g. "57" for a 57-byte body.
        return exact("Content-Length", QByteArray::number(mRequest.body.size()));
    }

    HeaderRule multipartTypeRule() const
    {
        return HeaderRule{"Content-Type", "content-type", QByteArray(), [](const QByteArray& value) {
                              const QByteArray prefix = "multipart/form-data; boundary=";
                              // The prefix is compared first, so a wrong media type or spacing is
                              // reported inside it; only then is the boundary after it judged.
                              const int at = firstDifference(value.left(prefix.size()), prefix);
                              if (at >= 0)
                                  return Problem{"content-type", at, QStringLiteral("expected \"%1\"")
                                                                         .arg(QString::fromLatin1(prefix))};
                              if (!isBoundary(value.mid(prefix.size())))
                                  return Problem{"content-type", prefix.size(),
                                                 QStringLiteral("a boundary is 27 \"-\" and decimal digits")};
                              return Problem();
                          }};
    }

    // The "Authorization" header over signedText; none when it would be empty.
    QByteArray expectedAuthorization(const QString& signedText) const
    {
        // The order is signature, auth_token, username, joined by single spaces. Example: key set,
        // token "t" and user "u" give "signature: <Base64> auth_token: t username: u". There is no
        // signature when the signed text or the key is empty.
        QStringList parts;
        if (!signedText.isEmpty() && !mSigner.key.isEmpty())
            parts << QStringLiteral("signature: ")
                         + QString::fromLatin1(signatureOf(strippedSignedText(signedText), mSigner.key));
        if (!mSigner.authToken.isEmpty())
            parts << QStringLiteral("auth_token: ") + mSigner.authToken;
        if (!mSigner.userId.isEmpty())
            parts << QStringLiteral("username: ") + mSigner.userId;
        return parts.join(QLatin1Char(' ')).toLatin1();
    }

    void addAuthorizationRule(QList<HeaderRule>* rules, const QString& signedText) const
    {
        const QByteArray expected = expectedAuthorization(signedText);
        // With no rule for it, an arrived "Authorization" line stays unclaimed and is reported by
        // checkHeaders as not sent.
        if (expected.isEmpty())
            return; // any "Authorization" header is then one too many
        const QByteArray key = mSigner.key;
        rules->append(HeaderRule{"Authorization", "authorization", QByteArray(),
                                 [expected, signedText, key](const QByteArray& value) {
                                     // When everything but the signature matches, the sent
                                     // signature is tried against the text left as is and the text
                                     // only simplified. This separates not stripping spaces from
                                     // signing the wrong text.
                                     const int at = firstDifference(value, expected);
                                     if (at < 0)
                                         return Problem();
                                     const QByteArray label = "signature: ";
                                     if (expected.startsWith(label) && value.startsWith(label)) {
                                         const int expectedEnd = expected.indexOf(' ', label.size());
                                         const int valueEnd = value.indexOf(' ', label.size());
                                         const QByteArray expectedRest =
                                             expectedEnd < 0 ? QByteArray() : expected.mid(expectedEnd);
                                         const QByteArray valueRest = valueEnd < 0 ? QByteArray() : value.mid(valueEnd);
                                         if (expectedRest == valueRest) {
                                             // The signature runs up to the next space, or to the
                                             // end when no token or username follows.
                                             const QByteArray sent = value.mid(label.size(), valueEnd < 0 ? -1
                                                                                     : valueEnd - label.size());
                                             if (sent == signatureOf(signedText, key)
                                                 || sent == signatureOf(signedText.simplified(), key))
                                                 return Problem{"signed-text", label.size(),
                                                                QStringLiteral("signed text kept its spaces")};
                                             return Problem{"signature", label.size(),
                                                            QStringLiteral("not the HMAC-SHA1 of \"%1\"")
                                                                .arg(strippedSignedText(signedText))};
                                         }
                                     }
                                     return Problem{"authorization", at,
                                                    QStringLiteral("expected \"%1\"")
                                                        .arg(QString::fromLatin1(expected))};
                                 }});
    }

    QList<HeaderRule> jsonApiHeaders(const QByteArray& contentType, const QString& signedText) const
    {
        // "Accept" and "Accepts" are two distinct headers, each with its own fixed value.
        QList<HeaderRule> rules{exact("Content-Type", contentType), exact("Accept", "*/*"),
                                exact("Accepts", "application/json"), userAgentRule()};
        addAuthorizationRule(&rules, signedText);
        // Content-Length is expected only with a body, so signed GETs and DELETEs must not send
        // one.
        if (!mRequest.body.isEmpty())
            rules.append(contentLengthRule());
        return rules;
    }

    void checkNoBody()
    {
        if (!mRequest.body.isEmpty())
            add("body", mBodyOffset, QStringLiteral("this request has no body"));
    }

    // A segment that carries an id or a name: percent-encoded.
    bool checkSegment(int index, const QByteArray& suffix = QByteArray())
    {
        // The suffix is cut before judging. Example: "ab%20c.json" with ".json" leaves "ab%20c",
        // which passes; "ab c.json" is reported at the space.
        const QByteArray segment = mSegments.value(index).left(mSegments.value(index).size() - suffix.size());
        const int at = unsoundEncodedByte(segment);
        if (segment.isEmpty() || at >= 0) {
            // An empty id is reported at the segment's start; otherwise at the first unsound byte.
            add("path", mSegmentOffsets.value(index) + qMax(0, at),
                segment.isEmpty() ? QStringLiteral("empty id")
                                  : QStringLiteral("not percent-encoded as a path segment"));
            return false;
        }
        return true;
    }

    QString segmentValue(int index, const QByteArray& suffix = QByteArray()) const
    {
        return decodedSegment(mSegments.value(index).left(mSegments.value(index).size() - suffix.size()));
    }

    void checkLogin()
    {
        // In "/v1/users/<id>" the id is segment 2; the login carries no Accept or Authorization
        // headers.
        checkSegment(2);
        checkHeaders({userAgentRule(), contentLengthRule()});
        const QByteArray& body = mRequest.body;
        const QByteArray open = "<User><id>";
        const QByteArray middle = "</id><password>";
        const QByteArray close = "</password></User>";
        // Each body problem returns at once, so only the first is reported.
        auto fail = [this](int at, const QString& detail) { add("login-body", mBodyOffset + at, detail); };
        int at = firstDifference(body.left(open.size()), open);
        if (at >= 0)
            return fail(at, QStringLiteral("expected \"<User><id>\""));
        const int idEnd = body.indexOf(middle, open.size());
        if (idEnd < 0)
            return fail(open.size(), QStringLiteral("no \"</id><password>\" after the id"));
        QString id;
        at = unescapeXml(body.mid(open.size(), idEnd - open.size()), &id);
        if (at >= 0)
            return fail(open.size() + at, QStringLiteral("id not XML-escaped"));
        // Both sides are compared decoded. Example: "a&amp;b" in the body and "a%26b" in the path
        // both give "a&b".
        if (id != segmentValue(2))
            return fail(open.size(), QStringLiteral("id \"%1\" is not the path's").arg(id));
        const int passwordStart = idEnd + middle.size();
        // The second test catches a "</password></User>" that overlaps the "</id><password>"
        // before it. The violation points at the last "</password>" after the password's start, or
        // else at the end of the body.
        if (!body.endsWith(close) || body.size() - close.size() < passwordStart) {
            const int closeAt = body.lastIndexOf("</password>");
            const int from = closeAt >= passwordStart ? closeAt : body.size();
            return fail(from + qMax(0, firstDifference(body.mid(from), close)),
                        QStringLiteral("expected \"</password></User>\" to end the body"));
        }
        QString password;
        at = unescapeXml(body.mid(passwordStart, body.size() - close.size() - passwordStart), &password);
        if (at >= 0)
            return fail(passwordStart + at, QStringLiteral("password not XML-escaped"));
        // Checked last and over the whole body, after the escaping checks have passed.
        if (!isValidUtf8(body))
            fail(0, QStringLiteral("not UTF-8"));
    }

    // The signed text is the decoded id, or for unlinking the id followed by the service name.
    // Example: DELETE "/users/u1/third_party/flickr" signs "u1flickr".
    void checkSignedGetOrDelete()
    {
        QString signedText;
        if (mKind == MakerWireCheck::GetObject) {
            checkSegment(1, ".json");
            signedText = segmentValue(1, ".json");
        } else if (mKind == MakerWireCheck::GetServices) {
            checkSegment(1);
            signedText = segmentValue(1);
        } else {
            checkSegment(1);
            checkSegment(3);
            signedText = segmentValue(1) + segmentValue(3);
        }
        // These requests must declare "text/xml" as their Content-Type even though they carry no
        // body.
        checkHeaders(jsonApiHeaders("text/xml", signedText));
        checkNoBody();
    }

    // The body of a JSON request; false when it is not a JSON object in the
    // writer's form.
    bool checkJsonBody(QJsonObject* object)
    {
        const QByteArray& body = mRequest.body;
        // Non-ASCII bytes are reported first, so the JSON must escape every such character.
        for (int i = 0; i < body.size(); ++i) {
            if (static_cast<unsigned char>(body.at(i)) >= 0x80) {
                add("json-body", mBodyOffset + i, QStringLiteral("not ASCII"));
                return false;
            }
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            // A parse offset is given only when no document came out; an object-shaped failure is
            // reported at the body's start.
            add("json-body", mBodyOffset + (document.isNull() ? error.offset : 0),
                QStringLiteral("not a JSON object: %1").arg(error.errorString()));
            return false;
        }
        QString detail;
        const int at = jsonLayoutProblem(body, &detail);
        if (at >= 0) {
            add("json-body", mBodyOffset + at, detail);
            return false;
        }
        *object = document.object();
        return true;
    }

    void checkJsonRequest()
    {
        QJsonObject object;
        const bool sound = checkJsonBody(&object);
        QString signedText;
        if (mKind == MakerWireCheck::AuthToken) {
            // keys() is sorted, so this checks the set of keys; their order was already checked by
            // jsonLayoutProblem.
            const QStringList keys = object.keys();
            if (sound
                && (keys != QStringList{QStringLiteral("email"), QStringLiteral("password")}
                    || !object.value(QStringLiteral("email")).isString()
                    || !object.value(QStringLiteral("password")).isString()))
                add("json-body", mBodyOffset, QStringLiteral("expected the texts \"email\" and \"password\""));
            // Example: {"email":"a@b","password":"pw"} signs "a@bpw". A body that failed yields
            // empty values and so no expected signature.
            signedText = object.value(QStringLiteral("email")).toString()
                         + object.value(QStringLiteral("password")).toString();
        } else {
            checkSegment(1, ".json");
            // A PUT signs its whole raw body, read as Latin-1.
            signedText = QString::fromLatin1(mRequest.body);
        }
        checkHeaders(jsonApiHeaders("application/json", signedText));
    }

    // The parts of a multipart body (false when none could be read); a
    // layout that differs from the expected one is reported.
    bool readForm(FormLayout layout, QList<FormPart>* parts, bool* sound = nullptr)
    {
        // The boundary comes from the arrived Content-Type, so a missing or malformed one stops
        // the body check here.
        const QByteArray boundary = boundaryOf(mRequest.header("Content-Type"));
        if (boundary.isEmpty() || !readParts(mRequest.body, boundary, layout, parts)) {
            add("multipart", mBodyOffset, QStringLiteral("no parts with the boundary of the content type"));
            return false;
        }
        const QByteArray expected = writeParts(*parts, boundary, layout);
        const int at = firstDifference(mRequest.body, expected);
        if (at >= 0) {
            // Shows 24 bytes of the expected body, starting up to 8 bytes before the difference,
            // percent-encoded so that CR and LF are visible.
            const QByteArray near = expected.mid(qMax(0, at - 8), 24);
            add("multipart", mBodyOffset + at,
                QStringLiteral("layout differs; expected bytes near it: %1")
                    .arg(QString::fromLatin1(near.toPercentEncoding())));
        }
        if (sound)
            *sound = at < 0;
        return true;
    }

    // Multipart uploads carry no Accept headers. Their signed text is the field data joined in
    // arrival order; file data is not signed.
    void checkMultipartUpload()
    {
        checkSegment(1, ".json");
        QList<FormPart> parts;
        QString signedText;
        if (readForm(FormLayout::WebApi, &parts)) {
            for (const FormPart& part : qAsConst(parts)) {
                if (!part.isFile)
                    signedText += QString::fromLatin1(part.data);
            }
        }
        QList<HeaderRule> rules{multipartTypeRule(), userAgentRule(), contentLengthRule()};
        addAuthorizationRule(&rules, signedText);
        checkHeaders(rules);
    }

    void checkForm()
    {
        QByteArrayList names;
        // Sign-up expects three fields in a fixed order; a reset expects one field, and its id is
        // segment 2 of the path.
        if (mKind == MakerWireCheck::SignUp) {
            names = {"user[email]", "user[display_name]", "user[password]"};
        } else {
            checkSegment(2, ".json");
            names = {"is_authorized"};
        }
        checkHeaders({exact("Accepts", "application/json"), userAgentRule(), multipartTypeRule(),
                      contentLengthRule()});
        QList<FormPart> parts;
        bool sound = false;
        // Fields are judged only when the layout matched exactly; otherwise the layout violation
        // stands alone.
        if (!readForm(FormLayout::Form, &parts, &sound) || !sound)
            return;
        // Runs to the larger count so that missing or extra parts are caught; a missing part is
        // reported at the body's end.
        for (int i = 0; i < qMax(names.size(), parts.size()); ++i) {
            const FormPart part = parts.value(i);
            if (i >= parts.size() || i >= names.size() || part.isFile || part.name != names.at(i)) {
                add("form-fields", mBodyOffset + (i < parts.size() ? part.offset : mRequest.body.size()),
                    QStringLiteral("expected the fields %1 in this order")
                        .arg(QString::fromLatin1(names.join(", "))));
                return;
            }
            if (!isValidUtf8(part.data)) {
                add("form-fields", mBodyOffset + part.dataOffset, QStringLiteral("value not UTF-8"));
                return;
            }
        }
        // parts.value(0) is the "is_authorized" field whose order has just been confirmed.
        if (mKind == MakerWireCheck::ResetPassword && parts.value(0).data != "yes")
            add("form-fields", mBodyOffset + parts.value(0).dataOffset, QStringLiteral("expected \"yes\""));
    }

    // The e-mail escaping of the look-up: "@" "%40", "." "%2E", "+" "%2B",
    // "-" and "_" as their "00REPLACEWITH…00" tokens, "%" as "%25".
    void checkLookUp()
    {
        // Drops the 5 bytes of ".json"; kindOf guarantees the segment is longer than that.
        const QByteArray segment = mSegments.value(2).left(mSegments.value(2).size() - 5);
        const int base = mSegmentOffsets.value(2);
        // The RFC 3986 sub-delimiters and ":", which a path segment may hold bare.
        static const QByteArray otherSegmentBytes = "!$&'()*,;=:";
        for (int i = 0; i < segment.size(); ++i) {
            const char c = segment.at(i);
            if (c == '%') {
                if (i + 2 >= segment.size() || !isUpperHex(segment.at(i + 1)) || !isUpperHex(segment.at(i + 2))) {
                    add("lookup-escape", base + i, QStringLiteral("\"%\" must be written \"%25\""));
                    break;
                }
                // Example: "%40" passes, while "%2D" and "%5F" encode "-" and "_", which are
                // reported because they need their token.
                const char decoded = QByteArray::fromPercentEncoding(segment.mid(i, 3)).at(0);
                if (decoded == '-' || decoded == '_') {
                    add("lookup-escape", base + i,
                        QStringLiteral("\"%1\" must be written as its 00REPLACEWITH…00 token").arg(QLatin1Char(decoded)));
                    break;
                }
                i += 2;
            } else if (c == '-' || c == '_') {
                add("lookup-escape", base + i,
                    QStringLiteral("\"%1\" must be written as its 00REPLACEWITH…00 token").arg(QLatin1Char(c)));
                break;
            } else if (c == '@' || c == '+') {
                add("lookup-escape", base + i,
                    QStringLiteral("\"%1\" must be percent-encoded").arg(QLatin1Char(c)));
                break;
            } else if (!isUnreserved(c) && !otherSegmentBytes.contains(c)) {
                add("path", base + i, QStringLiteral("byte not allowed in a path segment"));
                break;
            }
        }
        // An empty segment makes the loop do nothing, so it is reported here.
        if (segment.isEmpty())
            add("lookup-escape", base, QStringLiteral("empty e-mail"));
        checkHeaders({exact("Accepts", "application/json"), userAgentRule()});
        checkNoBody();
    }

    // Only the URL: a web view or a browser opens it with headers of its own.
    void checkAutoLogin()
    {
        const QByteArray& query = mRequest.query;
        // The offset of the first query byte: method, space, path and "?".
        const int base = mRequest.method.size() + 1 + mRequest.path.size() + 1;
        const QByteArrayList keys = {"email", "auth_token", "destination"};
        const QByteArrayList items = query.split('&');
        int pos = 0;
        for (int i = 0; i < qMax(keys.size(), items.size()); ++i) {
            const QByteArray item = items.value(i);
            const int eq = item.indexOf('=');
            // Keys must come in this exact order with no extras. Example:
            // "email=a%40b&auth_token=t&destination=%2F" passes, while a fourth item is reported
            // at its start.
            if (i >= keys.size() || i >= items.size() || item.left(eq) != keys.at(i)) {
                add("query", base + pos, QStringLiteral("expected the keys email, auth_token and destination in order"));
                return;
            }
            const int at = unsoundEncodedByte(item.mid(eq + 1));
            if (at >= 0) {
                add("query", base + pos + eq + 1 + at, QStringLiteral("value not percent-encoded"));
                return;
            }
            // Skips the item and its "&" to keep the offset on the next item.
            pos += item.size() + 1;
        }
    }

    // The login id in the last segment; the SHA-1 digest (not an HMAC) of
    // key, login id and timestamp.
    void checkFacebookToken()
    {
        // The login id is segment 2 of both "/facebook/access_token/<id>" and
        // "/facebook/log_out/<id>".
        checkSegment(2);
        const QString loginId = segmentValue(2);
        const QByteArray key = mSigner.facebookKey;
        const QDateTime time = mSigner.facebookTime;
        HeaderRule authorization{
            "X-TNL-Authorization", "facebook-authorization", QByteArray(),
            [key, time, loginId](const QByteArray& value) {
                static const QRegularExpression form(QStringLiteral(
                    "^consumer=MW36,signature=([0-9a-f]{40}),timestamp=(\\d{14}),signature-method=HMAC-SHA-1$"));
                const QRegularExpressionMatch match = form.match(QString::fromLatin1(value));
                if (!match.hasMatch())
                    return Problem{"facebook-authorization", 0,
                                   QStringLiteral("not \"consumer=MW36,signature=<40 hex>,timestamp=<14 digits>,"
                                                  "signature-method=HMAC-SHA-1\"")};
                const QString timestamp = match.captured(2);
                // The clock is compared only when the signer gives a valid time; otherwise any 14
                // digits pass on to the digest check.
                if (time.isValid() && timestamp != time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")))
                    return Problem{"facebook-authorization", match.capturedStart(2),
                                   QStringLiteral("not the time of the clock")};
                // Lower-case hex of the plain SHA-1 of key, login id and timestamp concatenated,
                // to match the 40-digit group of the pattern.
                const QByteArray digest =
                    QCryptographicHash::hash(key + loginId.toLatin1() + timestamp.toLatin1(),
                                             QCryptographicHash::Sha1)
                        .toHex();
                if (match.captured(1).toLatin1() != digest)
                    return Problem{"facebook-authorization", match.capturedStart(1),
                                   QStringLiteral("not the SHA-1 of key, login id and timestamp")};
                return Problem();
            }};
        QList<HeaderRule> rules{exact("Content-Type", "application/json"), exact("Accept", "*/*"),
                                exact("Accepts", "application/json"), userAgentRule(), authorization};
        // A POST log-out may omit Content-Length; when one is present it must be "0".
        if (mRequest.method == "POST" && !mRequest.header("Content-Length").isNull())
            rules.append(exact("Content-Length", "0"));
        checkHeaders(rules);
        checkNoBody();
    }

    // A reference: the RecordedRequest must outlive the Checker, which check() builds and runs
    // within one call.
    const RecordedRequest& mRequest;
    // Copied at construction, so the rules of one request do not change if the signer is set again
    // later.
    const WireSigner mSigner;
    const QByteArray mUserAgent;
    const MakerWireCheck::Kind mKind;
    QByteArray mRequestLine;
    int mPathOffset = 0;
    int mBodyOffset = 0;
    QByteArrayList mSegments;
    QList<int> mSegmentOffsets;
    QList<HeaderLine> mHeaders;
    QList<WireViolation> mViolations;
};
} // namespace

MakerWireCheck::Kind MakerWireCheck::kindOf(const RecordedRequest& request)
{
    // The request kind decides every later check; anything that fits no pattern becomes
    // UnknownRequest and is reported at the path.
    const QByteArray& method = request.method;
    const QByteArrayList segments = request.path.mid(1).split('/');
    if (!request.path.startsWith('/'))
        return UnknownRequest;
    const QByteArray first = segments.value(0);
    // The pages a web view opens: the Facebook dialog's stand-in, the
    // callback, the site's pages.
    if (request.path == "/" || request.path == "/facebook_callback" || request.path.startsWith("/dialog/")
        || request.path.startsWith("/oauth/") || request.path == "/facebook/signin.json")
        return BrowserPage;
    // Requires an id before ".json": "u1.json" counts, ".json" alone does not.
    const auto jsonSegment = [&segments](int index) {
        return segments.value(index).endsWith(".json") && segments.value(index).size() > 5;
    };
    // Dispatches on the segment count. Example: "/users/u1.json" splits into "users" and
    // "u1.json", so a GET of it is GetObject.
    switch (segments.size()) {
    case 1:
        if (method == "POST" && first == "users.json")
            return SignUp;
        break;
    case 2:
        if (first == "sessions" && method == "POST" && segments.at(1) == "api_auth_token")
            return AuthToken;
        if (first == "sessions" && method == "GET" && segments.at(1) == "auth_token_login")
            return AutoLogin;
        if ((first == "users" || first == "assets" || first == "stories") && jsonSegment(1)) {
            if (method == "GET")
                return GetObject;
            if (method == "PUT")
                return request.header("Content-Type").startsWith("multipart/") ? PutMultipart : PutJson;
        }
        break;
    case 3:
        if (first == "v1" && segments.at(1) == "users" && method == "POST")
            return Login;
        if (first == "facebook" && ((method == "GET" && segments.at(1) == "access_token")
                                    || (method == "POST" && segments.at(1) == "log_out")))
            return FacebookToken;
        if (first == "sessions" && segments.at(1) == "api_reset_password" && method == "POST" && jsonSegment(2))
            return ResetPassword;
        // Tested before the services request, whose first segment is also "users".
        if (first == "users" && segments.at(1) == "api_find_by_email" && method == "GET" && jsonSegment(2))
            return LookUp;
        if (first == "users" && segments.at(2) == "services.json" && method == "GET")
            return GetServices;
        break;
    case 4:
        if (first == "users" && segments.at(2) == "third_party" && method == "DELETE")
            return UnlinkService;
        break;
    default:
        break;
    }
    return UnknownRequest;
}

QList<WireViolation> MakerWireCheck::check(const RecordedRequest& request) const
{
    // The signer and the user agent as set at this moment apply to this request.
    return Checker(request, mSigner, mUserAgent, kindOf(request)).run();
}
} // namespace MwTest
