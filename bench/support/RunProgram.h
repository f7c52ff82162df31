#pragma once

// Starts the program as its main() does, with a benchmark's probe made on
// the application before the start, and ends it as the program ends.

#include <MirrowscapeApplication.h>
#include <ProgramEnding.h>
#include <Startup.h>
#include <TravlenApplication.h>
#include <VApplication.h>
#include <VQuitSignals.h>

#include <functional>

namespace BenchSupport
{
inline int runProgram(char* programName, const std::function<void(QObject* application)>& makeProbe)
{
    // The program sees no arguments of the benchmark.
    static int programArgc = 1;
    static char* programArgv[] = {programName, nullptr};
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
