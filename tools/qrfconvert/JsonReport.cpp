// A small JSON writer: the report is flat, so no library is needed.
#include "JsonReport.h"

#include "NameText.h"

#include <cstdio>

namespace qrfconvert {
namespace {

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// "key": the name as a JSON string; a name that is not UTF-8 cannot be told exactly in one, so its bytes
// follow in "key_base64" as well, from which a script gets the file's real name.
std::string NameField(const char* key, const std::filesystem::path& name)
{
    std::string field = std::string("\"") + key + "\": ";
    // An empty path is written as JSON null rather than as an empty string.
    if (name.empty())
        return field + "null";
    const std::string bytes = name.string();
    field += JsonString(bytes);
    // Only a name that is not valid UTF-8 gets the extra base64 field, since JsonString has
    // replaced its bad bytes.
    if (!IsUtf8(bytes))
        field.append(", \"").append(key).append("_base64\": \"").append(Base64(bytes)).append("\"");
    return field;
}

void WriteEntries(std::ostream& out, const std::vector<std::string>& records)
{
    // Every record but the last ends with a comma, as JSON allows no trailing comma.
    for (size_t i = 0; i < records.size(); ++i)
        out << "    " << records[i] << (i + 1 == records.size() ? "\n" : ",\n");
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

std::string JsonRecord(const Task& task, const batch::ResultFields& fields)
{
    // Appended piece by piece: "{" + string makes g++ 12 warn falsely of an overlapping copy.
    std::string record = "{";
    record += NameField("input", task.input);
    record += ", ";
    record += NameField("output", task.output);
    // code is written as a bare JSON number; outcome and reason are strings.
    record += ", \"outcome\": " + JsonString(fields.outcome) + ", \"code\": " + std::to_string(fields.code) +
              ", \"reason\": " + JsonString(fields.reason);
    // A file that never started has no verification or time to report.
    if (fields.started)
        record += std::string(", \"verified\": ") + (fields.verified ? "true" : "false") +
                  ", \"seconds\": " + Seconds(fields.seconds);
    return record + "}";
}

void WriteJsonReport(std::ostream& out, const std::vector<Task>& tasks, const Results& results,
                     std::chrono::steady_clock::duration elapsed, batch::StopCause stopped)
{
    std::vector<std::string> records;
    for (size_t i = 0; i < tasks.size(); ++i)
        records.push_back(JsonRecord(tasks[i], results[i] ? batch::FieldsOf(*results[i])
                                                          : batch::NotStartedFields(stopped)));
    out << "{\n  \"files\": [\n";
    WriteEntries(out, records);
    const Counts c = CountResults(results);
    out << "  ],\n  \"summary\": {\"total\": " << tasks.size() << ", \"converted\": " << c.converted
        << ", \"skipped\": " << c.skipped << ", \"failed\": " << c.failed
        << ", \"not_started\": " << c.notStarted << ", \"verified\": " << c.verified
        << ", \"seconds\": " << Seconds(std::chrono::duration<double>(elapsed).count())
        << ", \"interrupted\": " << (stopped == batch::StopCause::Interrupted ? "true" : "false")
        << ", \"disk_full\": " << (stopped == batch::StopCause::DiskFull ? "true" : "false") << "}\n}\n";
}

void WriteJsonDryRun(std::ostream& out, const std::vector<Task>& tasks, bool force)
{
    std::vector<std::string> records;
    // One index is shared by all the tasks' verdicts in this dry run.
    batch::OutputFolderIndex existing;
    for (const Task& task : tasks) {
        batch::ResultFields fields;
        // Left false so that JsonRecord writes no "verified" or "seconds".
        fields.started = false;
        const DryRunVerdict verdict = DryRunVerdictFor(task, force, existing);
        switch (verdict.action) {
        case DryRunAction::Convert:
            fields.outcome = "would_convert";
            break;
        case DryRunAction::Skip:
            fields.outcome = "would_skip";
            // The standard output-exists reason is replaced by a hint that names --force; any
            // other skip reason is passed through as it is.
            fields.reason = verdict.result->reason == batch::kOutputExistsReason
                                ? "the output already exists; use --force to replace it"
                                : verdict.result->reason;
            break;
        case DryRunAction::Fail:
            fields.outcome = batch::OutcomeKey(verdict.result->outcome);
            fields.reason = verdict.result->reason;
            break;
        }
        records.push_back(JsonRecord(task, fields));
    }
    out << "{\n  \"dry_run\": true,\n  \"files\": [\n";
    WriteEntries(out, records);
    out << "  ]\n}\n";
}

} // namespace qrfconvert
