// A small JSON writer: the report is flat, so no library is needed.
#include "JsonReport.h"

#include <cstdio>

namespace qrfconvert {
namespace {

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF).
size_t Utf8Length(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

std::string OutcomeKey(batch::Outcome outcome)
{
    std::string key = batch::OutcomeName(outcome);
    for (char& c : key)
        if (c == ' ')
            c = '_';
    return key;
}

std::string Seconds(std::chrono::steady_clock::duration d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(d).count());
    return text;
}

void WriteEntry(std::ostream& out, const Task& task, const std::string& outcome, int code,
                const std::string& reason, const std::string* seconds, bool last)
{
    out << "    {\"input\": " << JsonString(task.input.string())
        << ", \"output\": " << (task.output.empty() ? "null" : JsonString(task.output.string()))
        << ", \"outcome\": " << JsonString(outcome) << ", \"code\": " << code
        << ", \"reason\": " << JsonString(reason);
    if (seconds)
        out << ", \"seconds\": " << *seconds;
    out << (last ? "}\n" : "},\n");
}

} // namespace

std::string JsonString(std::string_view text)
{
    std::string s = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            s += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            s += escaped;
        } else {
            s.append(text.substr(i, n));
        }
        i += n;
    }
    return s + "\"";
}

void WriteJsonReport(std::ostream& out, const std::vector<Task>& tasks, const Results& results,
                     std::chrono::steady_clock::duration elapsed, bool interrupted)
{
    out << "{\n  \"files\": [\n";
    for (size_t i = 0; i < tasks.size(); ++i) {
        const bool last = i + 1 == tasks.size();
        if (!results[i]) {
            WriteEntry(out, tasks[i], "not_started", -1, "the run was interrupted before this file", nullptr,
                       last);
            continue;
        }
        const batch::ConvertResult& r = results[i]->result;
        const std::string seconds = Seconds(results[i]->time);
        WriteEntry(out, tasks[i], OutcomeKey(r.outcome), r.code, ReasonForPerson(r), &seconds, last);
    }
    const Counts c = CountResults(results);
    out << "  ],\n  \"summary\": {\"total\": " << tasks.size() << ", \"converted\": " << c.converted
        << ", \"skipped\": " << c.skipped << ", \"failed\": " << c.failed << ", \"not_started\": " << c.notStarted
        << ", \"seconds\": " << Seconds(elapsed) << ", \"interrupted\": " << (interrupted ? "true" : "false")
        << "}\n}\n";
}

void WriteJsonDryRun(std::ostream& out, const std::vector<Task>& tasks, bool force)
{
    out << "{\n  \"dry_run\": true,\n  \"files\": [\n";
    for (size_t i = 0; i < tasks.size(); ++i) {
        const bool last = i + 1 == tasks.size();
        switch (DryRunActionFor(tasks[i], force)) {
        case DryRunAction::Convert:
            WriteEntry(out, tasks[i], "would_convert", -1, "", nullptr, last);
            break;
        case DryRunAction::Skip:
            WriteEntry(out, tasks[i], "would_skip", -1, "the output already exists; use --force to replace it",
                       nullptr, last);
            break;
        case DryRunAction::Fail:
            WriteEntry(out, tasks[i], OutcomeKey(tasks[i].preset->outcome), -1, tasks[i].preset->reason,
                       nullptr, last);
            break;
        }
    }
    out << "  ]\n}\n";
}

} // namespace qrfconvert
