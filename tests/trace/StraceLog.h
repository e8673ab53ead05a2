// strace's log of a program (strace -f -o FILE), read into calls: name, arguments, result, and where in
// the log each call began and ended (a call that another thread's calls interrupt in the log is written
// as "<unfinished ...>" and "<... resumed>").
#ifndef KLV_TESTS_STRACELOG_H
#define KLV_TESTS_STRACELOG_H

#include <cstddef>
#include <string>
#include <vector>

struct TracedCall {
    int pid = 0;
    std::string name;
    std::string arguments;            // between the parentheses, as strace wrote them
    std::vector<std::string> strings; // the quoted arguments (paths), unescaped
    long result = 0;
    size_t begin = 0; // line of the log where the call began
    size_t end = 0;   // and where it ended
    // The first argument as a number (a descriptor), or -1.
    long FirstNumber() const;
    bool HasFlag(const std::string& flag) const;
};

// The completed calls in the order they ended.
std::vector<TracedCall> ReadStraceLog(const std::string& text);

#endif
