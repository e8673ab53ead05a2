// Shards of a run; see Shard.h.
#include "Shard.h"

#include "Hash64.h"
#include "OutputClaims.h"

#include <charconv>

namespace fs = std::filesystem;

namespace batch {
namespace {

// The largest N that ParseShard accepts; its error message quotes this value.
constexpr uint32_t kMaxShards = 1000000;

bool ReadNumber(std::string_view text, uint32_t& value)
{
    const char* end = text.data() + text.size();
    // For an unsigned type, from_chars takes no sign and no leading space, and a value past
    // uint32_t sets ec to result_out_of_range; stop == end rejects trailing text, so "3x" fails
    // while "08" reads as 8.
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && stop == end;
}

} // namespace

std::optional<Shard> ParseShard(std::string_view text, std::string& error)
{
    // Only the first slash splits the text, so "3/8/2" leaves "8/2" for N, which fails.
    const size_t slash = text.find('/');
    Shard shard;
    if (slash == std::string_view::npos || !ReadNumber(text.substr(0, slash), shard.index) ||
        !ReadNumber(text.substr(slash + 1), shard.count)) {
        error = "a shard is written I/N, two whole numbers such as 3/8";
        return std::nullopt;
    }
    if (shard.count == 0 || shard.count > kMaxShards) {
        error = "the number of shards N must be 1 to " + std::to_string(kMaxShards);
        return std::nullopt;
    }
    if (shard.index == 0 || shard.index > shard.count) {
        error = "the shard I must be 1 to N (" + std::to_string(shard.count) + ")";
        return std::nullopt;
    }
    return shard;
}

std::string ShardKey(const Task& task, const std::optional<fs::path>& outputFolder)
{
    fs::path key;
    if (task.output.empty())
        key = task.input.lexically_normal();
    else if (outputFolder)
        key = task.output.lexically_normal().lexically_relative(outputFolder->lexically_normal());
    // Reached when there is an output but no folder, or when lexically_relative finds no relative
    // path (for example across different roots); the whole normalized output is then the key.
    if (key.empty())
        key = task.output.lexically_normal();
    std::string folded = FoldedName(key);
#ifdef _WIN32
    for (char& c : folded)
        if (c == '\\')
            c = '/';
#endif
    return folded;
}

uint32_t ShardOfKey(std::string_view key, uint32_t count)
{
    Hash64 hash;
    hash.Update(std::span(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    // Example: a hash of 21 with count 8 gives 21 % 8 = 5, so shard 6; a count of 0 is taken as 1,
    // which always gives shard 1.
    return static_cast<uint32_t>(hash.Value() % (count ? count : 1)) + 1;
}

bool InShard(const Task& task, const std::optional<fs::path>& outputFolder, const Shard& shard)
{
    return ShardOfKey(ShardKey(task, outputFolder), shard.count) == shard.index;
}

} // namespace batch
