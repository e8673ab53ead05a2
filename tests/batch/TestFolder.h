// A fresh temporary folder per test, removed afterwards, and small file helpers; shared by the batch
// and qrfconvert tests.
#ifndef KLV_TESTS_TESTFOLDER_H
#define KLV_TESTS_TESTFOLDER_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <process.h>
#define KLV_TEST_PID ::_getpid()
#else
#include <unistd.h>
#define KLV_TEST_PID ::getpid()
#endif
#include <vector>

namespace testfiles {

class TestFolder {
public:
    TestFolder()
    {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("klv-test-" + std::to_string(KLV_TEST_PID) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TestFolder()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::filesystem::path& p, const std::string& text)
{
    WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted; hidden temporary files show up here too.
inline std::vector<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Root ignores permission bits, so tests that rely on them must know.
inline bool PermissionBitsApply()
{
#ifdef _WIN32
    return false; // Windows files have access lists, not permission bits
#else
    return ::geteuid() != 0;
#endif
}

} // namespace testfiles

#endif
