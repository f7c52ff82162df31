// Commits one change of the fault tests through a writer that stops before
// step N and waits there to be killed.
//   media_boxes_commit_child <movie> <scenario> <step>
#include "MovieFixtures.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const auto scenario = CommitScenarios::Scenario(args[2].toInt());
    const int stallAt = args[3].toInt();
    MovieBoxes::MovieEditor editor;
    if (!editor.open(args[1]) || !CommitScenarios::stage(editor, scenario))
        return 3;
    editor.setWriterFactory([stallAt] {
        auto w = std::make_unique<FaultyBoxWriter>(0, FaultyBoxWriter::None, nullptr);
        w->beforeStep = [stallAt](int step) {
            if (step != stallAt)
                return;
            std::printf("stalled %d\n", step);
            std::fflush(stdout);
            QThread::sleep(30); // killed long before this ends
        };
        return w;
    });
    std::printf("committing\n");
    std::fflush(stdout);
    return editor.commit() ? 0 : 1;
}
