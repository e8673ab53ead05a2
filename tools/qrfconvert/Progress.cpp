// Progress lines and the terminal bar. Every output goes through one mutex, as several conversion
// threads report at once.
#include "Progress.h"

#include "NameText.h"
#include "Report.h"

namespace qrfconvert {
namespace {

constexpr const char* kClearLine = "\r\x1b[K";

std::string FileLine(size_t done, size_t total, const Task& task, const TaskResult& r, bool withTime)
{
    // Appended piece by piece: g++ 12 at -O3 takes `"[" + std::string` for an overlapping copy (-Wrestrict).
    std::string line = "[";
    line.append(std::to_string(done)).append("/").append(std::to_string(total)).append("] ");
    line += batch::OutcomeName(r.result.outcome);
    line += "  " + ForTerminal(task.input.string());
    if (r.result.outcome == batch::Outcome::Converted)
        line += " -> " + ForTerminal(task.output.string());
    else
        line += ": " + ForTerminal(ReasonForPerson(r.result)); // reasons quote paths
    if (withTime)
        line += "  (" +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(r.time).count()) +
                " ms)";
    return line;
}

} // namespace

Progress::Progress(std::FILE* out, size_t total, Verbosity verbosity, bool terminal, int width)
    : out_(out), total_(total), verbosity_(verbosity), terminal_(terminal), width_(width)
{
}

std::string Progress::BarLine(size_t done, size_t total, size_t converted, size_t skipped, size_t failed,
                              const std::string& current, std::chrono::steady_clock::duration elapsed,
                              int width)
{
    constexpr size_t kBarCells = 12;
    const size_t filled = total ? done * kBarCells / total : kBarCells;
    std::string line = "[";
    line.append(filled, '#').append(kBarCells - filled, '.').append("] ");
    line += std::to_string(done) + "/" + std::to_string(total);
    line += "  " + std::to_string(converted) + " converted, " + std::to_string(skipped) + " skipped, " +
            std::to_string(failed) + " failed";
    line += "  " + FormatDuration(elapsed);
    if (done > 0 && done < total)
        line += ", " + FormatDuration(elapsed * static_cast<long>(total - done) / static_cast<long>(done)) +
                " left";
    if (!current.empty())
        line += "  " + current;
    if (width > 1 && line.size() >= static_cast<size_t>(width)) {
        size_t cut = static_cast<size_t>(width - 1); // the last column would wrap on some terminals
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        line.resize(cut);
    }
    return line;
}

void Progress::DrawBar()
{
    const std::string line = BarLine(done_, total_, converted_, skipped_, failed_, current_,
                                     std::chrono::steady_clock::now() - start_, width_);
    std::fprintf(out_, "%s%s", kClearLine, line.c_str());
    std::fflush(out_);
    barShown_ = true;
}

void Progress::PrintLine(const std::string& line)
{
    if (barShown_)
        std::fputs(kClearLine, out_);
    std::fprintf(out_, "%s\n", line.c_str());
}

void Progress::Started(size_t, const Task& task)
{
    if (!terminal_ || verbosity_ == Verbosity::Quiet)
        return;
    std::lock_guard lock(mutex_);
    current_ = ForTerminal(task.input.filename().string());
    DrawBar();
}

void Progress::Finished(size_t, const Task& task, const TaskResult& r)
{
    std::lock_guard lock(mutex_);
    ++done_;
    const batch::Outcome o = r.result.outcome;
    if (o == batch::Outcome::Converted)
        ++converted_;
    else if (o == batch::Outcome::Skipped)
        ++skipped_;
    else
        ++failed_;
    if (verbosity_ == Verbosity::Quiet)
        return;
    // On a terminal the bar carries the counts; a line is worth printing for a failure, or for every
    // file with --verbose. In a log every file gets its line.
    const bool line = !terminal_ || verbosity_ == Verbosity::Verbose || IsFailure(o);
    if (line)
        PrintLine(FileLine(done_, total_, task, r, verbosity_ == Verbosity::Verbose));
    if (terminal_)
        DrawBar();
    else
        std::fflush(out_);
}

void Progress::Close()
{
    std::lock_guard lock(mutex_);
    if (barShown_) {
        std::fputs(kClearLine, out_);
        std::fflush(out_);
        barShown_ = false;
    }
}

} // namespace qrfconvert
