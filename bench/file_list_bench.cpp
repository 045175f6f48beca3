// The file list over a folder of 10,000 files: a plain readdir + stat pass
// as the peer, the listing into sorted rows, and one refresh tick with
// nothing changed and with 100 changes. Built with the Qt front end, the same
// again through the manager's own file list in details mode, shown on Qt's
// offscreen platform and painted. Prints milliseconds (median of a few runs)
// and each figure as a ratio to the plain pass.
//
//   file_list_bench [FILES]
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef MURMEX_BENCH_QT
#include <QApplication>
#include <QTreeView>

#include "CFileListView.h"
#endif

#include "FileListTexts.h"
#include "FolderSnapshot.h"
#include "ListColumns.h"
#include "SortKeys.h"

namespace {

using namespace murmex::views;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr const char* kExtensions[] = {".wav", ".mxd", ".txt", ".doc", ""};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds of fn, median of kRuns; prepare runs untimed before each.
double Time(const std::function<void()>& fn, const std::function<void()>& prepare = [] {}) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const auto start = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return Median(ms);
}

void WriteFile(const std::string& path, std::size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::size_t PlainPass(const std::string& folder) {
    std::size_t seen = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* d = ::readdir(dir)) {
        struct stat st {};
        if (::stat((folder + "/" + d->d_name).c_str(), &st) == 0) ++seen;
    }
    ::closedir(dir);
    return seen;
}

// What a fresh listing does: one pass, a row per entry, sorted by NAME.
std::vector<FileRow> ListRows(const std::string& folder) {
    const auto entries = ReadFolder(folder);
    std::vector<FileRow> rows;
    rows.reserve(entries->size());
    for (const FileEntry& e : *entries) rows.push_back(MakeFileRow(e, PlainTypeName(e)));
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const FileRow& r : rows) keys.push_back(SortKey(r.item, kFileName, r.name));
    std::vector<FileRow> sorted;
    sorted.reserve(rows.size());
    for (std::size_t i : SortedOrder(keys, kFileListColumns[kFileName].sort, true)) sorted.push_back(std::move(rows[i]));
    return sorted;
}

// One refresh tick: a pass, the diff against what is shown, and the rows it
// touches rewritten.
std::size_t Tick(const std::string& folder, std::vector<FileEntry>& shown, std::vector<FileRow>& rows) {
    auto now = ReadFolder(folder);
    const SnapshotDiff diff = DiffSnapshots(shown, *now);
    for (const auto& [before, after] : diff.changed)
        UpdateFileRow(rows[before], (*now)[after], PlainTypeName((*now)[after]));
    for (std::size_t i : diff.added) rows.push_back(MakeFileRow((*now)[i], PlainTypeName((*now)[i])));
    shown = std::move(*now);
    return diff.gone.size() + diff.added.size() + diff.changed.size();
}

// 100 changes for round `round`: 80 files grow, 10 go, 10 come.
void ChangeHundred(const std::string& folder, int files, int round) {
    for (int i = 0; i < 80; ++i) {
        const int file = i * 97 % files;
        WriteFile(folder + "/file" + std::to_string(file) + kExtensions[file % 5],
                  static_cast<std::size_t>(4000 + round * 10 + i));
    }
    for (int i = 0; i < 10; ++i) {
        std::filesystem::remove(folder + "/new" + std::to_string(round - 1) + "-" + std::to_string(i));
        WriteFile(folder + "/new" + std::to_string(round) + "-" + std::to_string(i), 10);
    }
}

void PrintFigure(const char* what, double ms, double plain, const std::string& goal) {
    std::printf("  %-40s %8.2f ms  %5.2fx   %s\n", what, ms, ms / plain, goal.c_str());
}

#ifdef MURMEX_BENCH_QT
// The manager's file list in details mode: a listing is the model filled,
// sorted and the view laid out and painted; a tick is the same for the rows
// that changed.
void BenchFileListView(const std::string& folder, int files, int& round, double plain) {
    murmex::ui::CFileListView view;
    view.SetViewMode(murmex::ui::ViewMode::Details);
    view.resize(900, 700);
    view.show();
    const QByteArray path = QByteArray::fromStdString(folder + "/");
    // What the event loop does next: lay the view out and paint what changed.
    auto settle = [] { QCoreApplication::processEvents(); };
    const double list = Time([&] {
        view.List(path);
        settle();
    });
    const auto listFresh = [&] {
        view.List(path);
        settle();
    };
    const double idle = Time([&] {
        view.Refresh();
        settle();
    }, listFresh);
    const double busy = Time([&] {
        view.Refresh();
        settle();
    }, [&] {
        listFresh();
        ChangeHundred(folder, files, ++round);
    });
    PrintFigure("details view: listing, painted", list, plain, "(goal 300 ms)");
    PrintFigure("details view: refresh tick, idle", idle, plain, "(goal 20 ms)");
    PrintFigure("details view: refresh tick, 100 changes", busy, plain, "(goal 20 ms)");
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string folder = (std::filesystem::temp_directory_path() / ("murmex-list-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i)
        WriteFile(folder + "/file" + std::to_string(i) + kExtensions[i % 5], static_cast<std::size_t>(i % 3000));
    for (int i = 0; i < 20; ++i) std::filesystem::create_directories(folder + "/folder" + std::to_string(i));

    const double plain = Time([&] { PlainPass(folder); });
    const double list = Time([&] { ListRows(folder); });

    std::vector<FileEntry> shown;
    std::vector<FileRow> rows;
    auto showCurrent = [&] {
        shown = *ReadFolder(folder);
        rows.clear();
        for (const FileEntry& e : shown) rows.push_back(MakeFileRow(e, PlainTypeName(e)));
    };
    std::size_t idleChanges = 0;
    const double idle = Time([&] { idleChanges += Tick(folder, shown, rows); }, showCurrent);

    int round = 0;
    std::size_t busyChanges = 0;
    const double busy = Time([&] { busyChanges += Tick(folder, shown, rows); },
                             [&] {
                                 showCurrent();
                                 ChangeHundred(folder, files, ++round);
                             });

    std::printf("file list over %d files and 20 folders (median of %d runs)\n", files, kRuns);
    PrintFigure("plain readdir + stat", plain, plain, "");
    PrintFigure("listing into sorted rows", list, plain, "(goal 300 ms)");
    PrintFigure("refresh tick, idle", idle, plain, "(goal 20 ms, " + std::to_string(idleChanges) + " changes seen)");
    PrintFigure("refresh tick, 100 changes", busy, plain,
                "(goal 20 ms, " + std::to_string(busyChanges / kRuns) + " changes seen)");
#ifdef MURMEX_BENCH_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    BenchFileListView(folder, files, round, plain);
#endif
    std::filesystem::remove_all(folder);
    return 0;
}
