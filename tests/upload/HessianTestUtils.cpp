/*
 * Turns Hessian values and replies into short text that tests can compare. parseReply reads a
 * whole reply from a string and passes its result tree to describe. describe recurses through
 * lists and maps and uses escaped for every byte string it prints, so trees with equal content
 * give equal text.
 */
#include "HessianTestUtils.h"

#include <HessianExceptions.h>
#include <HessianInput.h>

#include <memory>

namespace HessianTest
{
using namespace hessian::Wrappers;

QString escaped(const std::string& data)
{
    QString text;
    for (const char ch : data) {
        const auto c = static_cast<unsigned char>(ch);
        // Backslash is escaped even though it is printable, so a literal backslash (written as
        // \x5C) can never be mistaken for the start of an escape; for example, "a\n" becomes
        // a\x0A.
        if (c >= 0x20 && c < 0x7F && c != '\\')
            text += QLatin1Char(char(c));
        else
            text += QStringLiteral("\\x") + QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

QString describe(const Object* value)
{
    if (!value)
        return QStringLiteral("nullptr");
    // The wrapper's type name chooses the form; a List or Map prints its children through
    // describe, so nesting is shown in full.
    const QString kind = QString::fromStdString(value->typeName());
    if (kind == QLatin1String("List")) {
        QStringList parts;
        for (const Object* element : static_cast<const List*>(value)->value())
            parts << describe(element);
        return QStringLiteral("List[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    if (kind == QLatin1String("Map")) {
        QStringList parts;
        for (const auto& entry : static_cast<const Map*>(value)->value())
            parts << escaped(entry.first) + QStringLiteral(": ") + describe(entry.second);
        return QStringLiteral("Map{%1}").arg(parts.join(QStringLiteral(", ")));
    }
    if (kind == QLatin1String("Fault")) {
        const auto* fault = static_cast<const Fault*>(value);
        return QStringLiteral("Fault(%1|%2)").arg(escaped(fault->code()), escaped(fault->message()));
    }
    // Binary shows only its length, which keeps large payloads out of test output.
    if (kind == QLatin1String("Binary"))
        return QStringLiteral("Binary(%1 bytes)").arg(static_cast<const Binary*>(value)->value().size());
    return kind + QLatin1Char('(') + escaped(value->toString()) + QLatin1Char(')');
}

QString parseReply(const std::string& reply)
{
    try {
        hessian::HessianInput input(new hessian::StringInputStream(reply));
        input.startReply();
        // The unique_ptr frees the result tree even when completeReply throws. Only io_exception
        // is turned into text; any other exception reaches the caller.
        std::unique_ptr<Object> result(input.getResult());
        input.completeReply();
        return describe(result.get());
    } catch (const hessian::exceptions::io_exception& e) {
        return QStringLiteral("error: ") + QString::fromLatin1(e.what());
    }
}
} // namespace HessianTest

