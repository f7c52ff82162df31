// The program as main() starts it, driven as a user drives it, with its
// resident memory read from /proc at each step:
//
//   ui_memory_bench library N [PLAYS [EDITS]]   waits until the library's
//       grid shows its N movies with their pictures, then 5 s: rss0. Then
//       plays the first PLAYS movies of the grid in turn (default 5; 0 only
//       measures the grid), each from the Play command until it stops at its
//       end, then goes back to the grid with the player's back button: the
//       peak while each played, and the memory 5 s after each came back.
//       Then, EDITS times (default 1), opens "Align GPS Data" on the movie
//       whose file name starts with "TRACK" (when there is one), waits until
//       its track is shown, closes the editor and waits 5 s (the figures of
//       the second and later rounds are named editor2_..., editor3_...).
//   ui_memory_bench picker N   waits as "library" does (rss0), then opens
//       "Get Info" on the first movie of the grid and leaves it idle for
//       10 s: the peak from the command on and the memory then. Then drags
//       the slider of its thumbnail picker from start to end and back, a
//       step every 50 ms, as a mouse drag does (each step moves and changes
//       the slider): the peak while it is dragged, and the memory 5 s after
//       the dialog closed.
//   ui_memory_bench camera N   opens the first camera under DEVICES, waits
//       until its list shows N movies with their pictures, imports them all,
//       keeps the originals when the import tells it has ended, and waits 5 s.
//
// Prints "name=kB" pairs on lines starting with "memory:"; the peaks are the
// process's VmHWM, reset before each measured stretch. Two pairs are times
// in ms: import_ms, from "Import All" to the import's end, and
// editor_shown_ms, from "Align GPS Data" to the track on show. Environment,
// settings and library are the caller's (run-memory-bench.sh makes a private
// account).
#include "../support/ProcessStatus.h"
#include "../support/ProgramViews.h"
#include "../support/RunProgram.h"

#include <GPSEditorDialog.h>
#include <ImportCompleteWindow.h>
#include <MovieInformationDialog.h>
#include <Player.h>
#include <ScrubberSlider.h>
#include <ThumbnailPickerWidget.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
const int kProbeMs = 50;
const int kSettleMs = 5000;
// How long the picker stays open before its slider is touched.
const int kPickerIdleMs = 10000;
// A busy machine may take minutes to copy a large import.
const int kStepGiveUpMs = 15 * 60 * 1000;

// Starts a new peak: VmHWM is set back to the present VmRSS.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 rssKb()
{
    return BenchSupport::statusKb("VmRSS:");
}

qint64 peakKb()
{
    return BenchSupport::statusKb("VmHWM:");
}

// Where the resident memory is, to tell memory the C library keeps free
// from memory still in use: the main heap, the heaps of other threads
// (anonymous mappings of 64 MB at 64 MB boundaries), other anonymous
// mappings (large allocations, stacks, the web pages' own heap), and mapped
// files; then
// what the C library counts as in use in its heaps and as its own mappings.
QString breakdown()
{
    qint64 heap = 0, arenas = 0, anonymous = 0, files = 0;
    QStringList eachArena; // MB, the larger ones
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (smaps.open(QIODevice::ReadOnly)) {
        // A heap of another thread: an anonymous mapping at a 64 MB
        // boundary whose rest, up to 64 MB, is reserved without access.
        struct Mapping
        {
            quint64 start, end;
            QByteArray access, name;
            qint64 rssKb = 0;
        };
        std::vector<Mapping> mappings;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
                const int dash = fields[0].indexOf('-');
                mappings.push_back({fields[0].left(dash).toULongLong(nullptr, 16),
                                    fields[0].mid(dash + 1).toULongLong(nullptr, 16), fields[1],
                                    fields.size() >= 6 ? fields[5] : QByteArray()});
            } else if (fields.size() >= 2 && fields[0] == "Rss:" && !mappings.empty()) {
                mappings.back().rssKb += fields[1].toLongLong();
            }
        }
        const quint64 heapSpan = 64u << 20;
        for (size_t i = 0; i < mappings.size(); ++i) {
            const Mapping& m = mappings[i];
            const bool reservedRest = i + 1 < mappings.size() && mappings[i + 1].start == m.end
                                      && mappings[i + 1].access.startsWith("---")
                                      && mappings[i + 1].end - m.start == heapSpan;
            if (m.name == "[heap]")
                heap += m.rssKb;
            else if (!m.name.isEmpty())
                files += m.rssKb;
            else if (m.start % heapSpan == 0 && (reservedRest || m.end - m.start == heapSpan)) {
                arenas += m.rssKb;
                if (m.rssKb >= 1024)
                    eachArena << QString::number((m.rssKb + 512) / 1024);
            }
            else
                anonymous += m.rssKb;
        }
    }
    qint64 used = -1, mapped = -1;
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    used = qint64(info.uordblks / 1024);
    mapped = qint64(info.hblkhd / 1024);
#endif
    return QStringLiteral("heap=%1 arenas=%2 anonymous=%3 files=%4 malloc_used=%5 malloc_mapped=%6 arenas_mb=%7")
        .arg(heap)
        .arg(arenas)
        .arg(anonymous)
        .arg(files)
        .arg(used)
        .arg(mapped)
        .arg(eachArena.join(QLatin1Char(',')));
}

template <typename T>
T* visibleNamed(const QString& name)
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found && found->isVisible() && found->objectName() == name)
            return found;
    }
    return nullptr;
}

bool trigger(const char* actionName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* action = widget->findChild<QAction*>(QLatin1String(actionName))) {
            if (!action->isEnabled())
                return false;
            // Queued, as a click is: what it opens may run an event loop of
            // its own, in which the script goes on.
            QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
            return true;
        }
    }
    return false;
}

// Selects one movie of the library's grid, as a click on it does.
bool selectRow(int row)
{
    auto* grid = BenchSupport::visibleView<MovieListView>();
    if (!grid || !grid->model() || row < 0 || row >= grid->model()->rowCount())
        return false;
    const QModelIndex index = grid->model()->index(row, 0);
    grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    return true;
}

int rowNamed(const QString& prefix)
{
    auto* grid = BenchSupport::visibleView<MovieListView>();
    if (!grid || !grid->model())
        return -1;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        VMovie* movie = BenchSupport::gridMovie(grid, row);
        if (movie && QFileInfo(movie->path()).fileName().startsWith(prefix))
            return row;
    }
    return -1;
}

// Runs steps one after another; a step is called every kProbeMs until it
// says it is done.
class Script : public QObject
{
public:
    explicit Script(QObject* parent) : QObject(parent)
    {
        mTimer.setInterval(kProbeMs);
        connect(&mTimer, &QTimer::timeout, this, &Script::tick);
        mTimer.start();
    }

    void add(const char* what, std::function<bool()> step) { mSteps.push_back({what, std::move(step)}); }
    // A wait of ms from the moment the step before it ended.
    void wait(int ms)
    {
        auto started = std::make_shared<QElapsedTimer>();
        add("wait", [started, ms]() {
            if (!started->isValid())
                started->start();
            return started->elapsed() >= ms;
        });
    }
    void record(const QString& name, std::function<qint64()> value)
    {
        add("record", [this, name, value]() {
            std::printf("memory: %s=%lld\n", qPrintable(name), static_cast<long long>(value()));
            if (name.endsWith(QLatin1String("_back_kb")) || name == QLatin1String("rss0_kb"))
                std::printf("memory: breakdown %s %s\n", qPrintable(name), qPrintable(breakdown()));
            std::fflush(stdout);
            return true;
        });
    }

private:
    struct Step
    {
        const char* what;
        std::function<bool()> run;
    };

    void tick()
    {
        // A step that runs an event loop of its own is not entered again.
        if (mBusy)
            return;
        mBusy = true;
        step();
        mBusy = false;
    }

    void step()
    {
        if (mSteps.empty()) {
            mTimer.stop();
            QCoreApplication::quit();
            return;
        }
        if (!mClock.isValid())
            mClock.start();
        if (mSteps.front().run()) {
            std::fprintf(stderr, "ui_memory_bench: %s (%lld ms)\n", mSteps.front().what,
                         static_cast<long long>(mClock.elapsed()));
            mSteps.pop_front();
            mClock.invalidate();
            return;
        }
        if (mClock.elapsed() > kStepGiveUpMs) {
            std::printf("memory: failed=%s\n", mSteps.front().what);
            std::fflush(stdout);
            mSteps.clear();
            mTimer.stop();
            QCoreApplication::exit(3);
        }
    }

    QTimer mTimer;
    QElapsedTimer mClock;
    std::deque<Step> mSteps;
    bool mBusy = false;
};

Player* visiblePlayer()
{
    return BenchSupport::visibleView<Player>();
}

void playInTurn(Script* script, int row)
{
    const QString name = QStringLiteral("play%1").arg(row + 1);
    script->add("open the player", [row]() {
        if (!selectRow(row))
            return false;
        resetPeak();
        return trigger("action_Play");
    });
    script->add("the movie plays", []() {
        Player* player = visiblePlayer();
        return player && player->isPlaying();
    });
    script->add("the movie ends", []() {
        Player* player = visiblePlayer();
        return player && !player->isPlaying();
    });
    script->record(name + QStringLiteral("_peak_kb"), peakKb);
    script->add("back to the grid", []() {
        auto* back = visibleNamed<QAbstractButton>(QStringLiteral("mGoBackButton"));
        if (back)
            QMetaObject::invokeMethod(back, &QAbstractButton::click, Qt::QueuedConnection);
        return back != nullptr;
    });
    script->add("the grid shows", []() { return BenchSupport::visibleView<MovieListView>() != nullptr; });
    script->wait(kSettleMs);
    script->record(name + QStringLiteral("_back_kb"), rssKb);
}

// One round of the GPS editor; the first round's figures are named
// editor_..., a later one's editorROUND_....
void editTrack(Script* script, int round)
{
    const QByteArray name = round > 1 ? "editor" + QByteArray::number(round) : QByteArray("editor");
    auto row = std::make_shared<int>(-1);
    auto opened = std::make_shared<QElapsedTimer>();
    script->add("open the GPS editor", [row, opened]() {
        *row = rowNamed(QStringLiteral("TRACK"));
        if (*row < 0)
            return true;
        selectRow(*row);
        resetPeak();
        opened->start();
        return trigger("actionAlignGPS");
    });
    script->add("the editor shows the track", [row, opened, name]() {
        if (*row < 0)
            return true;
        auto* editor = BenchSupport::visibleView<GPSEditorDialog>();
        if (!editor || editor->gpsTrack().isEmpty())
            return false;
        // From the command to the track on show (the editor reads it before
        // its window's event loop runs).
        std::printf("memory: %s_shown_ms=%lld\n", name.constData(), static_cast<long long>(opened->elapsed()));
        return true;
    });
    script->wait(3000);
    script->add("close the editor", [row, name]() {
        if (*row < 0)
            return true;
        auto* editor = BenchSupport::visibleView<GPSEditorDialog>();
        if (editor) {
            std::printf("memory: %s_peak_kb=%lld\n", name.constData(), static_cast<long long>(peakKb()));
            QMetaObject::invokeMethod(editor, &QWidget::close, Qt::QueuedConnection);
        }
        return editor != nullptr;
    });
    script->add("the editor is gone", []() { return BenchSupport::visibleView<GPSEditorDialog>() == nullptr; });
    script->wait(kSettleMs);
    script->add("record", [row, name]() {
        if (*row >= 0) {
            std::printf("memory: %s_back_kb=%lld\n", name.constData(), static_cast<long long>(rssKb()));
            std::printf("memory: breakdown %s_back_kb %s\n", name.constData(), qPrintable(breakdown()));
        }
        std::fflush(stdout);
        return true;
    });
}

void library(Script* script, int count, int plays, int edits)
{
    script->add("the grid shows every picture", [count]() { return BenchSupport::libraryShown(count) == count; });
    script->wait(kSettleMs);
    script->record(QStringLiteral("rss0_kb"), rssKb);
    if (plays <= 0)
        return;
    for (int row = 0; row < plays; ++row)
        playInTurn(script, row);
    for (int round = 1; round <= edits; ++round)
        editTrack(script, round);
}

void dragPicker(Script* script, int count)
{
    script->add("the grid shows every picture", [count]() { return BenchSupport::libraryShown(count) == count; });
    script->wait(kSettleMs);
    script->record(QStringLiteral("rss0_kb"), rssKb);
    script->add("open Get Info", []() {
        if (!selectRow(0))
            return false;
        resetPeak();
        return trigger("actionGet_Info");
    });
    // Open, nothing touched: the picker's player has opened the movie on
    // its page behind the still frame.
    script->add("the picker shows", []() {
        auto* dialog = BenchSupport::visibleView<MovieInformationDialog>();
        auto* slider = dialog ? dialog->findChild<ScrubberSlider*>() : nullptr;
        return slider && slider->isVisible() && slider->maximum() > slider->minimum();
    });
    script->wait(kPickerIdleMs);
    script->record(QStringLiteral("picker_idle_peak_kb"), peakKb);
    script->record(QStringLiteral("picker_idle_kb"), rssKb);
    script->add("press the picker's slider", []() {
        auto* dialog = BenchSupport::visibleView<MovieInformationDialog>();
        auto* slider = dialog ? dialog->findChild<ScrubberSlider*>() : nullptr;
        if (!slider)
            return false;
        resetPeak();
        slider->setSliderDown(true);
        return true;
    });
    // From start to end and back, as a mouse drag moves it.
    auto step = std::make_shared<int>(0);
    const int kSteps = 80;
    script->add("drag the picker's slider", [step]() {
        auto* dialog = BenchSupport::visibleView<MovieInformationDialog>();
        auto* slider = dialog ? dialog->findChild<ScrubberSlider*>() : nullptr;
        if (!slider)
            return false;
        const int half = kSteps / 2;
        const int at = *step <= half ? *step : kSteps - *step;
        slider->setSliderPosition(slider->minimum() + (slider->maximum() - slider->minimum()) * at / half);
        if (++*step <= kSteps)
            return false;
        slider->setSliderDown(false);
        return true;
    });
    script->record(QStringLiteral("picker_peak_kb"), peakKb);
    script->record(QStringLiteral("picker_open_kb"), rssKb);
    script->add("close Get Info", []() {
        auto* dialog = BenchSupport::visibleView<MovieInformationDialog>();
        if (dialog)
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return dialog != nullptr;
    });
    script->add("the dialog is gone", []() { return BenchSupport::visibleView<MovieInformationDialog>() == nullptr; });
    script->wait(kSettleMs);
    script->record(QStringLiteral("picker_back_kb"), rssKb);
}

void camera(Script* script, int count)
{
    script->add("the card lists every picture", [count]() { return BenchSupport::cameraShown(count) == count; });
    script->wait(kSettleMs);
    script->record(QStringLiteral("card_kb"), rssKb);
    auto started = std::make_shared<QElapsedTimer>();
    script->add("import all", [started]() {
        auto* importAll = visibleNamed<QAbstractButton>(QStringLiteral("mImportAllButton"));
        if (!importAll || !importAll->isEnabled())
            return false;
        resetPeak();
        started->start();
        QMetaObject::invokeMethod(importAll, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    script->add("the import has ended", [started]() {
        auto* done = BenchSupport::visibleView<ImportCompleteWindow>();
        if (!done)
            return false;
        std::printf("memory: import_ms=%lld\n", static_cast<long long>(started->elapsed()));
        std::printf("memory: import_peak_kb=%lld\n", static_cast<long long>(peakKb()));
        std::fflush(stdout);
        // Keep the originals.
        QMetaObject::invokeMethod(done, &QWidget::close, Qt::QueuedConnection);
        return true;
    });
    script->wait(kSettleMs);
    script->record(QStringLiteral("import_back_kb"), rssKb);
}
} // namespace

int main(int argc, char* argv[])
{
    const bool camera = argc >= 3 && std::strcmp(argv[1], "camera") == 0;
    const bool picker = argc >= 3 && std::strcmp(argv[1], "picker") == 0;
    if (argc < 3 || (!camera && !picker && std::strcmp(argv[1], "library") != 0)) {
        std::fprintf(stderr, "usage: ui_memory_bench library N [PLAYS [EDITS]] | picker N | camera N\n");
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const int plays = argc >= 4 ? std::atoi(argv[3]) : 5;
    const int edits = argc >= 5 ? std::atoi(argv[4]) : 1;
    return BenchSupport::runProgram(argv[0], [=](QObject* application) {
        auto* script = new Script(application);
        if (camera)
            ::camera(script, count);
        else if (picker)
            dragPicker(script, count);
        else
            library(script, count, plays, edits);
    });
}
