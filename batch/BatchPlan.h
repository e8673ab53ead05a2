// Planning a run from a list of sources, before anything is written: which files it converts, where each
// output goes, which inputs fail at once (a missing source, two inputs of one output), and which belong to
// this shard. Shared by qrfconvert and the Python package; toolkit-free.
#ifndef KLV_BATCH_BATCHPLAN_H
#define KLV_BATCH_BATCHPLAN_H

#include "RunTasks.h"
#include "Shard.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace batch {

struct PlanRequest {
    // Folders (their .tif files, any case of the extension) or single files (converted whatever their
    // extension: the user chose them).
    std::vector<std::filesystem::path> sources;
    // The folder for the outputs; absent: each output next to its input.
    std::optional<std::filesystem::path> output;
    // With output: each output goes to output / (its input's folder below base), so inputs from many
    // folders keep their places; an input outside base fails. Absent: a file source's output goes straight
    // into output, a folder source's subfolders are mirrored below it.
    std::optional<std::filesystem::path> base;
    bool recursive = false; // also the subfolders of a folder source
    std::optional<Shard> shard;
};

struct BatchPlan {
    std::vector<Task> tasks;
    std::vector<std::string> notes; // things a person should know that are no failure (an empty folder)
    std::size_t inOtherShards = 0;  // tasks left to the other shards
};

// Expands the sources into tasks in a stable order: sources as given, each folder's files by name,
// subfolders by name. An input listed twice is converted once; a later input whose output an earlier one
// writes (names compared case-folded, OutputClaims) fails as a duplicate output. With a shard, only its
// tasks are kept, chosen after the duplicate rule (both inputs of one output share a shard).
BatchPlan PlanBatch(const PlanRequest& request);

// Creates the output folders the tasks need; a folder that cannot be made fails its tasks.
void CreateOutputFolders(BatchPlan& plan);

// A task failed before any conversion, with the reason.
ConvertResult PresetResult(Outcome outcome, std::string reason);

} // namespace batch

#endif
