// Splitting one run into N shards for a job runner (a Slurm array, GNU parallel over ssh): each run of the
// same list with --shard I/N takes the inputs whose output's key hashes to I. The key depends on the
// output's own name only (never the list's length or order, the machine, or the host's byte order), and
// it is case-folded, so two inputs of one output (a.tif and a.TIF) always land in one shard, where the
// duplicate rule sees both.
#ifndef KLV_BATCH_SHARD_H
#define KLV_BATCH_SHARD_H

#include "RunTasks.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace batch {

struct Shard {
    uint32_t index = 1; // 1 to count
    uint32_t count = 1;
};

// Reads "I/N" (1 <= I <= N, N at most 1,000,000). On failure returns nothing and says why in error.
std::optional<Shard> ParseShard(std::string_view text, std::string& error);

// The key a task is sharded by: its output path below the output folder when there is one (so that every
// machine agrees whatever the folder is mounted as), else its output path as planned (from the names as
// given); the input's when it has no output (a source that failed). '/' separates folders on every system;
// case-folded (OutputClaims.h, FoldedName).
std::string ShardKey(const Task& task, const std::optional<std::filesystem::path>& outputFolder);

// The shard, 1 to count, of a key: XXH64 (Hash64) of its bytes, seed 0, modulo count.
uint32_t ShardOfKey(std::string_view key, uint32_t count);

// True when the task belongs to the shard.
bool InShard(const Task& task, const std::optional<std::filesystem::path>& outputFolder, const Shard& shard);

} // namespace batch

#endif
