// klvj_worker_bench: the desktop program's conversion worker (TKLVThread, the same object the main window
// starts) over 40 clean model-2 files, with one conversion at a time and with as many at once as there are
// processors. Wall time of whole runs, outputs replaced each time, medians of interleaved rounds. Run it on
// an otherwise quiet machine: bench/klvj-worker builds and runs it.
#include "SampleRaw.h"
#include "klvThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kFiles = 40;
constexpr double kTarget = 1.8;

double RunMs(const std::vector<batch::Task>& tasks, unsigned jobs)
{
    klvj::TKLVThread::Run run;
    run.tasks = tasks;
    run.jobs = jobs;
    klvj::TKLVThread worker(std::move(run));
    const auto begin = std::chrono::steady_clock::now();
    worker.start();
    worker.wait();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (worker.Counts().converted != static_cast<int>(tasks.size())) {
        std::fprintf(stderr, "klvj_worker_bench: only %d of %zu files converted\n", worker.Counts().converted,
                     tasks.size());
        std::exit(1);
    }
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    QTemporaryDir work(QDir::tempPath() + "/klvj-worker-XXXXXX");
    const fs::path raw = fs::path(work.path().toStdString()) / "raw";
    const fs::path qrf = fs::path(work.path().toStdString()) / "qrf";
    fs::create_directories(raw);
    fs::create_directories(qrf);
    std::vector<batch::Task> tasks;
    for (int i = 1; i <= kFiles; ++i) {
        SampleRawOptions options;
        options.model = 2;
        options.seed = static_cast<uint32_t>(i);
        std::vector<uint8_t> file;
        std::string error;
        if (!MakeSampleRaw(options, file, error)) {
            std::fprintf(stderr, "klvj_worker_bench: %s\n", error.c_str());
            return 1;
        }
        const fs::path input = raw / ("IMG_" + std::to_string(1000 + i) + ".tif");
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        tasks.push_back({input, batch::OutputPathFor(input, qrf), std::nullopt});
    }
    RunMs(tasks, processors); // warm-up: page cache, heap
    std::vector<double> one, all;
    for (int r = 0; r < rounds; ++r) {
        one.push_back(RunMs(tasks, 1));
        all.push_back(RunMs(tasks, processors));
    }
    const double speedup = Median(one) / Median(all);
    std::printf("klvj worker, %d clean model-2 files, medians of %d interleaved rounds:\n", kFiles, rounds);
    std::printf("  1 conversion at a time   %8.0f ms\n", Median(one));
    std::printf("  %u at once (processors)   %8.0f ms\n", processors, Median(all));
    std::printf("  speed-up %.2fx (target >= %.1fx on 2 processors): %s\n", speedup, kTarget,
                processors < 2       ? "not applicable"
                : speedup >= kTarget ? "met"
                                     : "missed");
    return 0;
}
