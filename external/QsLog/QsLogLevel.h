#pragma once

namespace QsLogging
{
// Levels in rising severity; a statement is written when the logger's level
// is at most the statement's own.
enum Level
{
    TraceLevel = 0,
    DebugLevel = 1,
    InfoLevel = 2,
    WarnLevel = 3,
    ErrorLevel = 4,
    FatalLevel = 5
};
} // namespace QsLogging
