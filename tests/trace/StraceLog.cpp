// A reader of strace's default output, for the few calls the trace test asks it to log.
#include "StraceLog.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The quoted strings of an argument list, with strace's escapes undone for the characters paths hold.
std::vector<std::string> QuotedStrings(const std::string& text)
{
    // Each quoted span becomes one string. For example, "/a\"b", O_RDONLY yields the single string
    // /a"b.
    std::vector<std::string> strings;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        std::string s;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            s += text[i];
        }
        strings.push_back(s);
    }
    return strings;
}

// "name(arguments)   = result ..." into the call (strace pads the result to a column).
bool ParseWhole(const std::string& text, TracedCall& call)
{
    // The last " = " is used, so an " = " inside a quoted argument cannot split the line.
    const size_t open = text.find('(');
    const size_t equals = text.rfind(" = ");
    if (open == std::string::npos || equals == std::string::npos || equals < open)
        return false;
    // Steps back over strace's padding. A line whose arguments do not end in ')' is rejected as
    // incomplete.
    const size_t close = text.find_last_not_of(' ', equals);
    if (close == std::string::npos || text[close] != ')' || close < open)
        return false;
    call.name = text.substr(0, open);
    call.arguments = text.substr(open + 1, close - open - 1);
    call.strings = QuotedStrings(call.arguments);
    // strtol reads the leading number: "-1 ENOENT (No such file or directory)" gives -1, and "?"
    // gives 0.
    call.result = std::strtol(text.c_str() + equals + 3, nullptr, 10);
    return true;
}

} // namespace

// Gives -1 when the arguments do not start with a number. For example, "AT_FDCWD, ..." gives -1,
// and "3, ..." gives 3.
long TracedCall::FirstNumber() const
{
    char* end = nullptr;
    const long n = std::strtol(arguments.c_str(), &end, 10);
    return end != arguments.c_str() ? n : -1;
}

bool TracedCall::HasFlag(const std::string& flag) const
{
    // Flags are joined by '|' and separated from other arguments by ", ".
    for (size_t at = arguments.find(flag); at != std::string::npos; at = arguments.find(flag, at + 1)) {
        // The flag must stand whole. For example, O_CREAT is found in "3, O_WRONLY|O_CREAT, 0644",
        // but a longer name that merely starts with it fails the end check.
        const bool startOk = at == 0 || arguments[at - 1] == '|' || arguments[at - 1] == ' ';
        const size_t after = at + flag.size();
        const bool endOk = after == arguments.size() || arguments[after] == '|' || arguments[after] == ',';
        if (startOk && endOk)
            return true;
    }
    return false;
}

std::vector<TracedCall> ReadStraceLog(const std::string& text)
{
    // Holds the line's text before " <unfinished ...>" and the line where the call began.
    struct Pending {
        std::string text;
        size_t begin;
    };
    // Keyed by the thread id that strace -f writes at the start of each line. A second unfinished
    // call for the same thread overwrites the first.
    std::map<int, Pending> unfinished; // by thread
    std::vector<TracedCall> calls;
    std::istringstream lines(text);
    std::string line;
    for (size_t index = 0; std::getline(lines, line); ++index) {
        TracedCall call;
        char* rest = nullptr;
        // A line without a leading number gives pid 0, and rest then points at the start of the
        // line.
        call.pid = static_cast<int>(std::strtol(line.c_str(), &rest, 10));
        std::string body(rest);
        body.erase(0, body.find_first_not_of(' '));
        if (body.empty() || body[0] == '+' || body[0] == '-')
            continue; // "+++ exited with 0 +++", "--- SIGCHLD ..."
        static const std::string kUnfinished = " <unfinished ...>";
        if (body.size() > kUnfinished.size() &&
            body.compare(body.size() - kUnfinished.size(), kUnfinished.size(), kUnfinished) == 0) {
            unfinished[call.pid] = {body.substr(0, body.size() - kUnfinished.size()), index};
            continue;
        }
        call.begin = call.end = index;
        // In a resumed line such as "<... write resumed>) = 5", the text after " resumed>" (9
        // characters) is appended to the pending head. begin comes from the pending line, and end
        // stays at this line. A resume with no pending record is dropped.
        if (body.rfind("<... ", 0) == 0) {
            const size_t resumed = body.find(" resumed>");
            const auto it = unfinished.find(call.pid);
            if (resumed == std::string::npos || it == unfinished.end())
                continue;
            body = it->second.text + body.substr(resumed + 9);
            call.begin = it->second.begin;
            unfinished.erase(it);
        }
        // Lines that do not parse are skipped, so calls appear in the order they ended.
        if (ParseWhole(body, call))
            calls.push_back(call);
    }
    return calls;
}
