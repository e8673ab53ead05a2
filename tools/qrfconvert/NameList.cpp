// Reading and writing lists of names; see NameList.h.
#include "NameList.h"

#include "NameText.h"
#include "Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace fs = std::filesystem;

namespace qrfconvert {
namespace {

// Lets unique_ptr close a list file on every return path of ReadNameList.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// fread returns 0 both at end of file and on an error; ferror tells the two apart.
bool ReadAll(std::FILE* in, std::string& bytes)
{
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.append(chunk, n);
    return !std::ferror(in);
}

} // namespace

bool ReadNameList(const fs::path& from, bool nul, std::vector<std::string>& names, std::string& error)
{
    std::string bytes;
    // Only exactly - means standard input; a file named - can still be given as ./-.
    if (from == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY); // the names' bytes as they are, no CR-LF translation
#endif
        if (!ReadAll(stdin, bytes)) {
            error = "cannot read the list from standard input";
            return false;
        }
    } else {
#ifdef _WIN32
        std::unique_ptr<std::FILE, FileCloser> in(_wfopen(from.c_str(), L"rb"));
#else
        std::unique_ptr<std::FILE, FileCloser> in(std::fopen(from.c_str(), "rb"));
#endif
        if (!in || !ReadAll(in.get(), bytes)) {
            error = "cannot read the list " + from.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    // A last name without a trailing separator is still taken, and begin = end + 1 passes the end
    // so the loop stops: a\r\nb read as a line list gives a and b.
    const char separator = nul ? '\0' : '\n';
    for (size_t begin = 0; begin < bytes.size();) {
        size_t end = bytes.find(separator, begin);
        if (end == std::string::npos)
            end = bytes.size();
        std::string name = bytes.substr(begin, end - begin);
        // Only line lists lose a trailing CR; a NUL-separated name keeps every byte.
        if (!nul && !name.empty() && name.back() == '\r')
            name.pop_back();
        if (!name.empty())
            names.push_back(std::move(name));
        begin = end + 1;
    }
    return true;
}

fs::path PathFromListName(const std::string& name)
{
#ifdef _WIN32
    return batch::PathFromUtf8(name);
#else
    return fs::path(name);
#endif
}

std::string ListNameOf(const fs::path& path)
{
#ifdef _WIN32
    return batch::Utf8FromPath(path);
#else
    return path.native();
#endif
}

bool WriteNameList(std::ostream& out, const std::vector<std::string>& names, bool nul, std::string& error)
{
    for (const std::string& name : names) {
        // ReadNameList would split such a name in two, so a line list refuses it, while a
        // NUL-separated list takes it.
        if (!nul && name.find('\n') != std::string::npos) {
            error = "the name " + ForTerminal(name) + " holds a line break; write the list with -0";
            return false;
        }
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        out.put(nul ? '\0' : '\n');
    }
    out.flush();
    // The stream is checked once, after the flush, so a write that failed for any name is reported
    // here.
    if (!out) {
        error = "cannot write the list";
        return false;
    }
    return true;
}

} // namespace qrfconvert
