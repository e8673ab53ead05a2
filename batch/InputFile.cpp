// Reading one input file whole. The file is opened for reading only, so it is never changed.
#include "InputFile.h"

#include "FileQueries.h"
#include "SafeWritePlatform.h"
#ifdef _WIN32
#include "LongPath.h"
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

InputFile Failure(Outcome outcome, std::string reason, std::error_code error = {})
{
    InputFile r;
    r.failure = outcome;
    r.reason = std::move(reason);
    r.error = error;
    return r;
}

std::string Megabytes(std::uintmax_t bytes)
{
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

std::atomic<InputReadHook> readHook{nullptr};

// What tells a file that is still being written: its size and modification time (to the file system's
// precision), by name, so that a file replaced under the name counts as changed too.
struct FileFacts {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileFacts&) const = default;
};

FileFacts FactsOf(const fs::path& path, std::error_code& ec)
{
    FileFacts facts;
    facts.size = FileSizeOf(path, ec);
    if (!ec)
        facts.modified = ModificationTimeOf(path, ec);
    return facts;
}

constexpr char kChanged[] = "the file changed while it was read (a copy still under way?); convert it again "
                            "when it is complete";

} // namespace

uint8_t* InputBuffer::Reserve(std::size_t size)
{
    if (size > capacity_ || !data_) {
        data_.reset(); // the old room goes first: both at once could be more than memory holds
        capacity_ = 0;
        // new[] without () leaves the bytes uninitialised: they are read over at once, and zeroing them
        // would touch every page a second time.
        data_.reset(new uint8_t[size ? size : 1]);
        capacity_ = size;
    }
    return data_.get();
}

void InputBuffer::TrimAfterUse()
{
    if (capacity_ > kKeptInputBytes) {
        data_.reset();
        capacity_ = 0;
    }
}

void SetInputReadHook(InputReadHook hook)
{
    readHook.store(hook);
}

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

InputFile ReadInputFile(const fs::path& path, InputBuffer& buffer, std::uintmax_t maxBytes)
{
    // Checked before opening: opening a pipe would block, and a folder opens but cannot be read.
    std::error_code ec;
    const fs::file_status st = StatusOf(path, ec);
    if (ec)
        return Failure(Outcome::CannotReadInput,
                       "cannot open the input: " + ec.message() + "; check the path", ec);
    if (fs::is_directory(st))
        return Failure(Outcome::CannotReadInput, "the input is a folder, not a file");
    if (!fs::is_regular_file(st))
        return Failure(Outcome::CannotReadInput, "the input is not a regular file (a device or a pipe)");

    errno = 0;
#ifdef _WIN32
    // Windows names are UTF-16: the wide open reaches every name, the narrow one only the code page's.
    std::unique_ptr<std::FILE, FileCloser> file(::_wfopen(SystemName(path).c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
    if (!file) {
        const int error = errno;
        return Failure(Outcome::CannotReadInput,
                       "cannot open the input: " + ErrnoText(error) + "; check that you may read it",
                       std::error_code(error, std::generic_category()));
    }

    const FileFacts atOpen = FactsOf(path, ec);
    if (ec)
        return Failure(Outcome::CannotReadInput, "cannot tell the input's size: " + ec.message(), ec);
    const std::uintmax_t size = atOpen.size;
    if (size > maxBytes)
        return Failure(Outcome::CannotReadInput,
                       "the input is too large (" + Megabytes(size) +
                           "): a raw file of these cameras is under 20 MB, and files "
                           "over " +
                           Megabytes(maxBytes) + " are not read");

    uint8_t* data = nullptr;
    try {
        data = buffer.Reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return Failure(Outcome::OutOfMemory,
                       "not enough memory to read the input (" + Megabytes(size) + "); free some memory");
    }
    if (const InputReadHook hook = readHook.load())
        hook(path);
    errno = 0;
    // Exactly size bytes; a file that grows meanwhile is found changed below.
    const std::size_t got = size ? std::fread(data, 1, static_cast<std::size_t>(size), file.get()) : 0;
    const FileFacts afterRead = FactsOf(path, ec);
    if (ec || !(afterRead == atOpen))
        return Failure(Outcome::InputChanged, kChanged);
    if (got != size) {
        const int error = errno;
        std::string why = "the input could not be read in full (" + std::to_string(got) + " of " +
                          std::to_string(size) + " bytes)";
        if (error != 0)
            why += ": " + ErrnoText(error);
        return Failure(Outcome::CannotReadInput, why + "; check the disk or copy the file again");
    }
    InputFile r;
    r.ok = true;
    r.bytes = std::span<const uint8_t>(data, got);
    return r;
}

} // namespace batch
