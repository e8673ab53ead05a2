// One output file per run: the rule both programs use to keep a second input from replacing, within the
// same run, the output an earlier input wrote (a.tif and a.TIF both give a.QRF).
#ifndef KLV_BATCH_OUTPUTCLAIMS_H
#define KLV_BATCH_OUTPUTCLAIMS_H

#include "Batch.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace batch {

// How names are compared. Host: as the system compares them (Windows ignores case, others do not).
// IgnoreCase: names case-folded (CaseFold.h) everywhere, because the destination may be a memory card or
// a shared folder whose file system ignores case even where the system's own does not.
enum class NameCase { Host, IgnoreCase };

// The name's UTF-8 form case-folded (CaseFold.h): the one fold of the output rule and the shard hash.
// A name that is not UTF-8 keeps its stray bytes as they are.
std::string FoldedName(const std::filesystem::path& path);

// One key per file however it was written (./a.tif, dir/../a.tif, A.TIF): absolute, lexically normal,
// case-folded. Two outputs with one key are one output on any destination.
std::string FoldedPathKey(const std::filesystem::path& path);

// One key per file however it was written (./a.tif, dir/../a.tif; with IgnoreCase or on Windows A.TIF):
// absolute, lexically normal, and case-folded where names are compared so.
std::filesystem::path PathKey(const std::filesystem::path& path, NameCase nameCase = NameCase::Host);

class OutputClaims {
public:
    // Both programs claim outputs with IgnoreCase; Host is kept for comparing inputs.
    explicit OutputClaims(NameCase nameCase = NameCase::IgnoreCase) : nameCase_(nameCase) {}

    // Records that input writes output. When an earlier input of the run writes the same output, nothing
    // is recorded and that earlier input is returned: this one must not be converted.
    std::optional<std::filesystem::path> Claim(const std::filesystem::path& output,
                                               const std::filesystem::path& input);

private:
    NameCase nameCase_;
    std::map<std::filesystem::path, std::filesystem::path> claimed_; // output key -> input
};

// The result of an input whose output an earlier input of the run writes, with the reason in words
// (outcome DuplicateOutput): the same for every front end.
ConvertResult DuplicateOutputResult(const std::filesystem::path& output,
                                    const std::filesystem::path& earlier);

} // namespace batch

#endif
