// Batch conversion shared by the desktop program and the command-line converter: which files of a folder
// are inputs, where each one's output goes, and converting one file through QRFConvert with a safe write.
// Toolkit-free on purpose (standard C++20 only), so that any front end can use it from any thread.
#ifndef KLV_BATCH_H
#define KLV_BATCH_H

#include "ExistingOutput.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace batch {

// What one listing of a source folder offers: its .tif files (extension compared without regard to case;
// regular files and links to them) sorted by name, and its subfolders (links to folders left out: they
// could lead in a circle or out of the tree) sorted.
struct FolderContents {
    std::vector<std::filesystem::path> tifFiles;
    std::vector<std::filesystem::path> subfolders;
};

// The folder listed once. ec says why it could not be listed; then both lists are empty.
FolderContents ListSourceFolder(const std::filesystem::path& folder, std::error_code& ec);

// destination / (input's base name + ".QRF"): the last dot of the file name and what follows it are
// replaced, a name without a dot gets ".QRF" appended.
std::filesystem::path OutputPathFor(const std::filesystem::path& input,
                                    const std::filesystem::path& destination);

enum class Outcome {
    Converted,         // the output file was written in full
    Skipped,           // the output already existed and overwrite was off; nothing was done
    NotSupported,      // QRFConvert 2: not a raw file of a supported camera (Damaged: one that is)
    OutOfMemory,       // QRFConvert 3, or memory ran out while the input was read
    ReadIncomplete,    // QRFConvert 39
    CannotReadInput,   // the input cannot be opened or read in full, or is larger than any raw file can be
    CannotWriteOutput, // the output cannot be created or written in full; no partial file is left
    NoSpace,           // the disk or the user's quota is full (ENOSPC, EDQUOT); no partial file is left
    DuplicateOutput,   // an earlier input of the same run writes this output (a.tif and a.TIF)
    InputChanged,      // the input's size or modification time changed while it was read
    VerifyFailed,      // the output was written, but reading it back gave other data; it was removed
    Damaged,           // QRFConvert 2 for a supported camera's file: cut short or broken
    Empty,             // a 0-byte input, almost always a copy that was interrupted; QRFConvert not called
};

// Why QRFConvert refused a file (its result 2 covers every refusal), told from the file's bytes.
enum class RefusalKind {
    NotTiff,     // no TIFF header: not a camera raw file at all
    NoModel,     // a TIFF file without a camera model
    OtherCamera, // a TIFF file of a camera that is not supported
    Damaged,     // a supported camera's file that could not be converted
};

struct ConvertResult {
    Outcome outcome;
    int32_t code;       // QRFConvert's result, or -1 when QRFConvert was not called
    std::string reason; // in words a person understands; empty when converted
    // With Outcome::NotSupported: what the file's bytes show, and its Model text (made printable), so
    // that a front end can word the reason in its own language without reading the file again.
    RefusalKind refusal = RefusalKind::Damaged;
    std::string model{};
    // With ConvertOptions::verify: true once the output was read back from the disk and found whole.
    bool verified = false;
    // With Outcome::CannotWriteOutput: a folder stands where the output would go, so that a front end can
    // word that cause in its own language.
    bool folderInTheWay = false;
    // With Outcome::CannotReadInput and CannotWriteOutput: the system's cause where it gave one, so that a
    // front end can word it in its own language.
    std::error_code error{};
};

struct ConvertOptions {
    bool overwrite = true;             // false: an existing output is left alone (Outcome::Skipped)
    bool keepModificationTime = false; // give the output the input's modification time
    // Read each output back from the disk once it is in place and check it (see OutputCheck.h); one that
    // fails is removed and reported as Outcome::VerifyFailed.
    bool verify = false;
    // What stands at the outputs' places, each output folder listed once for all conversions made with
    // these options (and their copies); see ExistingOutput.h. An output whose name differs only in case
    // from a file there counts as existing: skipped without overwrite, and with it a failure (duplicate
    // output) unless the system finds that file under the output's own name, as one that ignores case does:
    // writing beside it would leave two files that a memory card or a Windows disk cannot hold.
    std::shared_ptr<OutputFolderIndex> existingOutputs = std::make_shared<OutputFolderIndex>();
};

// What a verified conversion's output is checked against once it is on the disk.
struct OutputDigests {
    uint64_t fileHash = 0;     // of the QRF file's bytes as the conversion made them (Hash64)
    uint64_t mosaicDigest = 0; // of the corrected mosaic as the raw image's coder took it, row by row
};

// The memory an input is read into, kept from one file to the next by one worker (one thread): a fresh
// buffer of several megabytes costs a page fault per page for every file. Not for sharing between
// threads; each worker has its own.
class InputBuffer {
public:
    // Room for size bytes, contents undefined; the earlier room when it is large enough. Throws
    // std::bad_alloc.
    uint8_t* Reserve(std::size_t size);
    // Gives back room larger than a raw file needs, so that one odd file does not hold it for the run.
    void TrimAfterUse();
    std::size_t Capacity() const { return capacity_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    std::size_t capacity_ = 0;
};

class StagedWrite;

// A converted file whose output is written but not yet flushed and in place (or a conversion whose result
// is already known). Holding one costs an open file, not the file's bytes.
class PendingConversion {
public:
    PendingConversion(PendingConversion&&) noexcept;
    PendingConversion& operator=(PendingConversion&&) noexcept;
    ~PendingConversion(); // an output never completed is dropped

    // A conversion whose result is known already (a failure, or an output left as it was).
    PendingConversion(ConvertResult known);
    // An output staged for Complete to flush and put in place, and to check against digests when given.
    explicit PendingConversion(std::unique_ptr<StagedWrite> write, std::optional<OutputDigests> digests = {});

    // True when Complete has to wait for the disk; false when the result is known already.
    bool NeedsFlush() const { return write_ != nullptr; }
    // Flushes the output to the disk and puts it in place; the file's result. Never throws; call it once,
    // from any thread.
    ConvertResult Complete();

private:
    ConvertResult result_{};
    std::unique_ptr<StagedWrite> write_;
    std::optional<OutputDigests> digests_;
};

// Reads input whole (read-only) into buffer, converts it and writes output safely (see SafeWrite.h): the
// target appears only once complete and flushed. Never throws; safe to call from several threads at once
// for different outputs, each with its own buffer.
ConvertResult ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                          const ConvertOptions& options, InputBuffer& buffer);
// ConvertFile up to the flush: the buffer is free for the next file when this returns, and the flush and
// the final step are left to PendingConversion::Complete, which may run on another thread meanwhile.
PendingConversion StartConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                                   const ConvertOptions& options, InputBuffer& buffer);
// The same with a buffer for this one call.
ConvertResult ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                          const ConvertOptions& options);

// What ConvertFile decides from what stands at the output's place, before it reads anything: nothing when
// the conversion goes ahead, else the skip or the failure it gives (a folder in the way; a file kept without
// overwrite; a file whose name differs only in case). A dry run asks the same question.
std::optional<ConvertResult> RefuseOverExisting(const ExistingOutput& existing, bool overwrite);

// The result of QRFConvert's code for input (the whole file given to it) when it did not convert: the
// outcome and reason that ConvertFile gives for the same file.
ConvertResult FromLibraryCode(int32_t code, std::span<const uint8_t> input);

// A short word for the outcome ("converted", "skipped", "not supported", "damaged", ...), for reports.
const char* OutcomeName(Outcome outcome);

// The reason of a skip because the output already exists under its own name.
inline constexpr const char* kOutputExistsReason = "the output already exists and was left as it is";

} // namespace batch

#endif
