// A small JSON writer: the report is flat, so no library is needed.
#include "JsonReport.h"

#include "NameText.h"

#include <cstdio>

namespace qrfconvert {
namespace {

using batch::OutcomeKey;

std::string Seconds(std::chrono::steady_clock::duration d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double>(d).count());
    return text;
}

// "key": the name as a JSON string; a name that is not UTF-8 cannot be told exactly in one, so its bytes
// follow in "key_base64" as well, from which a script gets the file's real name.
void WriteName(std::ostream& out, const char* key, const std::filesystem::path& name)
{
    out << '"' << key << "\": ";
    if (name.empty()) {
        out << "null";
        return;
    }
    const std::string bytes = name.string();
    out << JsonString(bytes);
    if (!IsUtf8(bytes))
        out << ", \"" << key << "_base64\": \"" << Base64(bytes) << '"';
}

void WriteEntry(std::ostream& out, const Task& task, const std::string& outcome, int code,
                const std::string& reason, const std::string* seconds, bool last,
                const bool* verified = nullptr)
{
    out << "    {";
    WriteName(out, "input", task.input);
    out << ", ";
    WriteName(out, "output", task.output);
    out << ", \"outcome\": " << JsonString(outcome) << ", \"code\": " << code
        << ", \"reason\": " << JsonString(reason);
    if (verified)
        out << ", \"verified\": " << (*verified ? "true" : "false");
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
        WriteEntry(out, tasks[i], OutcomeKey(r.outcome), r.code, ReasonForPerson(r), &seconds, last,
                   &r.verified);
    }
    const Counts c = CountResults(results);
    out << "  ],\n  \"summary\": {\"total\": " << tasks.size() << ", \"converted\": " << c.converted
        << ", \"skipped\": " << c.skipped << ", \"failed\": " << c.failed
        << ", \"not_started\": " << c.notStarted << ", \"verified\": " << c.verified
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
            WriteEntry(out, tasks[i], "would_skip", -1,
                       "the output already exists; use --force to replace it", nullptr, last);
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
