#pragma once

// Starts the program as its main() does, with a benchmark's probe made on
// the application before the start, and ends it as the program ends.

#include <MirrowscapeApplication.h>
#include <ProgramEnding.h>
#include <Startup.h>
#include <TravlenApplication.h>
#include <VApplication.h>
#include <VQuitSignals.h>
// The side-by-side drivers build this against earlier commits too, whose
// program may have no policy of its own.
#if __has_include(<VMemoryPolicy.h>)
#include <VMemoryPolicy.h>
#define BENCH_PROGRAM_POLICY 1
#endif

#include <functional>

namespace BenchSupport
{
inline int runProgram(char* programName, const std::function<void(QObject* application)>& makeProbe)
{
    // The program sees no arguments of the benchmark.
    static int programArgc = 1;
    static char* programArgv[] = {programName, nullptr};
#ifdef BENCH_PROGRAM_POLICY
    VMemory::setProgramPolicy();
#endif
    VQuitSignals::installHandlers();
    app = nullptr;
    travlenApp = nullptr;
    mirrowscapeApp = nullptr;
    mainWidget = nullptr;
    auto* application = new MirrowscapeApplication(programArgc, programArgv, Startup::organisationName(),
                                                   Startup::applicationName(), Startup::applicationVersion());
    makeProbe(application);
    const int code = Startup::run(application);
    return ProgramEnding::finish(application, code);
}
} // namespace BenchSupport
