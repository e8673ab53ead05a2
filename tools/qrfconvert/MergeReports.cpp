// Merging the shards' reports; see MergeReports.h.
#include "MergeReports.h"

#include "CaseFold.h"
#include "NameList.h"
#include "NameText.h"
#include "ResultText.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <variant>

namespace fs = std::filesystem;

namespace qrfconvert {
namespace {

// A reader of the flat objects the reports hold: string, number, true, false and null values only.
class FlatJson {
public:
    // Holds only a view, so the line must outlive Read; at_ is the next unread position and never
    // moves back.
    explicit FlatJson(std::string_view text) : text_(text) {}

    // key -> value (strings decoded; other values as written). False on anything else.
    bool Read(std::map<std::string, std::string>& fields)
    {
        // The whole text must be one object: End rejects anything after the closing brace, so
        // {"a":1}x fails. A key given twice keeps its later value.
        Space();
        if (!Take('{'))
            return false;
        Space();
        // An empty object reads as no fields, and ParseReportLine then rejects it for lacking
        // input.
        if (Take('}'))
            return End();
        for (;;) {
            std::string key, value;
            Space();
            if (!String(key))
                return false;
            Space();
            if (!Take(':'))
                return false;
            Space();
            if (!Value(value))
                return false;
            fields[key] = std::move(value);
            Space();
            if (Take('}'))
                return End();
            if (!Take(','))
                return false;
        }
    }

private:
    bool End()
    {
        Space();
        return at_ == text_.size();
    }
    // CR is skipped too, so a CR-LF line that getline left with a trailing CR still passes End.
    void Space()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r'))
            ++at_;
    }
    bool Take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Unquoted values are kept as written, up to the next comma, brace or space: true stays the
    // text true. An empty run fails, as in a comma right after the colon.
    bool Value(std::string& value)
    {
        if (at_ < text_.size() && text_[at_] == '"')
            return String(value);
        const size_t begin = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ' ')
            ++at_;
        value = text_.substr(begin, at_ - begin);
        return !value.empty();
    }
    // Reads four hex digits of either case, most significant first: 00e9 gives 0xE9.
    bool Hex4(uint32_t& unit)
    {
        if (at_ + 4 > text_.size())
            return false;
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Fails on a missing closing quote, on a backslash at the end of the text or on an unknown
    // escape.
    bool String(std::string& out)
    {
        if (!Take('"'))
            return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            const char e = text_[at_++];
            switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'u': {
                uint32_t unit;
                if (!Hex4(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && at_ + 6 <= text_.size() && text_[at_] == '\\' &&
                    text_[at_ + 1] == 'u') {
                    at_ += 2;
                    uint32_t low;
                    if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        return false;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                batch::AppendUtf8(out, static_cast<char32_t>(unit));
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    std::string_view text_;
    size_t at_ = 0;
};

// Each character adds six bits to bits, and a byte comes out whenever eight are pending: TWE=
// gives M then a, and the two leftover bits are dropped. '=' ends the input; any character outside
// A-Z, a-z, 0-9, + and / gives nothing.
std::optional<std::string> FromBase64(std::string_view text)
{
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=')
            break;
        else
            return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Only these two outcomes count as done; any other, not started included, puts the input on the
// missing list.
bool IsFinished(const std::string& outcome)
{
    return outcome == "converted" || outcome == "skipped";
}

// Only a file that cannot be opened is an error. A line that is no record is counted in
// unreadableLines and skipped, and blank lines, a lone CR included, are ignored.
bool ReadReport(const fs::path& path, MergedReports& merged, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the report " + path.string();
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r")
            continue;
        auto record = ParseReportLine(line);
        if (!record) {
            ++merged.unreadableLines;
            continue;
        }
        // A later line for the same input replaces the record, across files as well since merged
        // is shared. order keeps the place where the input first appeared.
        const auto [at, isNew] = merged.last.insert_or_assign(record->input, *record);
        if (isNew)
            merged.order.push_back(at->first);
    }
    return true;
}

} // namespace

// reason defaults to empty, and verified holds only for the exact text true.
std::optional<ReportRecord> ParseReportLine(std::string_view line)
{
    std::map<std::string, std::string> fields;
    if (!FlatJson(line).Read(fields))
        return std::nullopt;
    const auto input = fields.find("input");
    const auto outcome = fields.find("outcome");
    if (input == fields.end() || outcome == fields.end() || outcome->second.empty())
        return std::nullopt;
    ReportRecord record{input->second, outcome->second, fields["reason"], fields["verified"] == "true"};
    // The decoded bytes replace input, so names that are not UTF-8 match by their exact bytes; bad
    // base64 rejects the whole line.
    if (const auto base64 = fields.find("input_base64"); base64 != fields.end()) {
        auto bytes = FromBase64(base64->second);
        if (!bytes)
            return std::nullopt;
        record.input = std::move(*bytes);
    }
    return record;
}

// A report that cannot be opened ends the merge with exit status 1 before anything is printed on
// out.
int MergeReports(const Options& options, std::ostream& out, std::ostream& err)
{
    MergedReports merged;
    for (const fs::path& report : options.sources) {
        std::string error;
        if (!ReadReport(report, merged, error)) {
            err << "qrfconvert: " << ForTerminal(error) << '\n';
            return kExitFailures;
        }
    }
    if (merged.unreadableLines > 0)
        err << "qrfconvert: " << merged.unreadableLines << (merged.unreadableLines == 1 ? " line" : " lines")
            << " of the reports could not be read (a run killed while writing?) and were left out\n";

    size_t converted = 0, verified = 0, skipped = 0, failed = 0, notStarted = 0;
    // Iterating last counts an input reported many times once, by its final outcome; any outcome
    // other than these three is a failure.
    for (const auto& [input, record] : merged.last) {
        if (record.outcome == "converted") {
            ++converted;
            verified += record.verified ? 1 : 0;
        } else if (record.outcome == "skipped")
            ++skipped;
        else if (record.outcome == batch::kNotStartedKey)
            ++notStarted;
        else
            ++failed;
    }
    out << "Merged " << options.sources.size() << (options.sources.size() == 1 ? " report" : " reports")
        << ": converted " << converted;
    if (verified > 0)
        out << " (" << verified << " verified)";
    out << ", skipped " << skipped << ", failed " << failed;
    if (notStarted > 0)
        out << ", not started " << notStarted;
    out << " of " << merged.last.size() << (merged.last.size() == 1 ? " file" : " files") << ".\n";
    if (failed > 0) {
        out << "Failed:\n";
        // Failures are listed in first-seen order rather than the map's byte order.
        for (const std::string& input : merged.order) {
            const ReportRecord& record = merged.last.at(input);
            if (!IsFinished(record.outcome) && record.outcome != batch::kNotStartedKey)
                out << "  " << ForTerminal(input) << ": " << ForTerminal(record.reason) << '\n';
        }
    }

    // Stays zero without --files-from, so only failed and not-started inputs then decide the exit
    // status.
    size_t missingCount = 0;
    if (options.filesFrom) {
        std::vector<std::string> listed;
        std::string error;
        if (!ReadNameList(*options.filesFrom, options.nullSeparated, listed, error)) {
            err << "qrfconvert: " << ForTerminal(error) << '\n';
            return kExitFailures;
        }
        std::vector<std::string> missing;
        std::set<std::string> seen;
        // A name is missing when no report has it or its last outcome is unfinished. seen keeps a
        // name listed twice from appearing twice, though listed.size() still counts both.
        for (const std::string& name : listed) {
            const auto record = merged.last.find(name);
            if ((record == merged.last.end() || !IsFinished(record->second.outcome)) &&
                seen.insert(name).second)
                missing.push_back(name);
        }
        missingCount = missing.size();
        out << "Not finished: " << missingCount << " of " << listed.size() << " listed inputs";
        if (options.missing) {
            // With -, the list goes to std::cout, not to out.
            const bool toOut = *options.missing == "-";
            out << (toOut ? "" : " (listed in " + ForTerminal(options.missing->string()) + ")") << ".\n";
            std::ofstream file;
            if (!toOut)
                file.open(*options.missing, std::ios::binary | std::ios::trunc);
            std::ostream& list = toOut ? std::cout : file;
            // When the file cannot be opened, error is still empty, so the message then names only
            // the path.
            if ((!toOut && !file) || !WriteNameList(list, missing, options.nullSeparated, error)) {
                err << "qrfconvert: cannot write " << ForTerminal(options.missing->string())
                    << (error.empty() ? "" : ": " + ForTerminal(error)) << '\n';
                return kExitFailures;
            }
        } else {
            out << (missingCount > 0 ? "; --missing FILE lists them for a rerun with --files-from.\n"
                                     : ".\n");
        }
    }
    out.flush();
    // 0 only when every reported input, and with --files-from every listed one, is converted or
    // skipped.
    return failed > 0 || notStarted > 0 || missingCount > 0 ? kExitFailures : kExitOk;
}

} // namespace qrfconvert
