// Batch conversion shared by the desktop program and the command-line converter: which files of a folder
// are inputs, where each one's output goes, and converting one file through QRFConvert with a safe write.
// Toolkit-free on purpose (standard C++20 only), so that any front end can use it from any thread.
#ifndef KLV_BATCH_H
#define KLV_BATCH_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace batch {

// The .tif files of a folder (extension compared without regard to case, regular files only), sorted by
// name. A folder that cannot be listed gives an empty list; use std::filesystem yourself to tell why.
std::vector<std::filesystem::path> ScanSourceFolder(const std::filesystem::path& folder);

// destination / (input's base name + ".QRF"): the last dot of the file name and what follows it are
// replaced, a name without a dot gets ".QRF" appended.
std::filesystem::path OutputPathFor(const std::filesystem::path& input, const std::filesystem::path& destination);

enum class Outcome {
    Converted,         // the output file was written in full
    Skipped,           // the output already existed and overwrite was off; nothing was done
    NotSupported,      // QRFConvert 2: not a raw file of a supported camera
    OutOfMemory,       // QRFConvert 3, or memory ran out while the input was read
    ReadIncomplete,    // QRFConvert 39
    CannotReadInput,   // the input cannot be opened or read in full, or is too large (over 4 GiB)
    CannotWriteOutput, // the output cannot be created or written in full; no partial file is left
};

struct ConvertResult {
    Outcome outcome;
    int32_t code;       // QRFConvert's result, or -1 when QRFConvert was not called
    std::string reason; // in words a person understands; empty when converted
};

struct ConvertOptions {
    bool overwrite = true;             // false: an existing output is left alone (Outcome::Skipped)
    bool keepModificationTime = false; // give the output the input's modification time
};

// Reads input whole (read-only), converts it and writes output through a temporary file in the output's
// folder that replaces the target only once it is complete. Never throws; safe to call from several
// threads at once for different outputs.
ConvertResult ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output,
                          const ConvertOptions& options);

// A short word for the outcome ("converted", "skipped", "not supported", ...), for reports.
const char* OutcomeName(Outcome outcome);

} // namespace batch

#endif
