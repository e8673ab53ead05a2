// Checking an output on the disk against the digests its conversion left.
#include "OutputCheck.h"

#include "Hash64.h"
#include "KLVDLL.h"
#include "QrfCheck.h"
#include "SafeWritePlatform.h"
#include "driver/ConversionCall.h"
#include "pipeline/MosaicTap.h"

#include <atomic>
#include <vector>

namespace fs = std::filesystem;

namespace batch {
namespace {

// Atomic, so a test may set the hook while workers read it, without a data race.
std::atomic<BeforeCheckHook> beforeCheck{nullptr};

// Digests the rows as the raw image's coder takes them.
class DigestTap final : public MosaicTap {
public:
    // The first-row argument is not used: rows are hashed in the order the coder hands them, count
    // rows of rowSamples samples each.
    void Take(const uint16_t* rows, uint32_t, uint32_t count, uint32_t rowSamples) override
    {
        hash.Update(std::span<const uint16_t>(rows, size_t{count} * rowSamples));
    }
    Hash64 hash;
};

// The tap is this thread's for one conversion.
class TapInstalled {
public:
    explicit TapInstalled(MosaicTap& tap) { SetMosaicTap(&tap); }
    // Clears the tap however the block is left, so no later conversion on this thread feeds a
    // DigestTap that no longer exists.
    ~TapInstalled() { SetMosaicTap(nullptr); }
};

ConvertResult CheckFailed(const std::string& what, const fs::path& path, const FileIdentity& placed)
{
    // The file is removed only if the file at path still has the identity placed, and the message
    // says which way it went.
    const bool removed = RemoveIfSame(path, placed);
    return {
        Outcome::VerifyFailed, KLV_OK,
        "written, but the check read back other data: " + what +
            (removed ? "; the output was removed, convert the file again" : "; that file was left as it is")};
}

} // namespace

int32_t ConvertWithMosaicDigest(const uint8_t* input, uint32_t inputSize, uint8_t** output,
                                uint32_t* outputSize, uint64_t& mosaicDigest)
{
    DigestTap tap;
    int32_t result = KLV_NOT_CONVERTED;
    {
        TapInstalled installed(tap);
        result = ConvertOneCall(input, inputSize, output, outputSize);
    }
    // Read after the tap is removed, and set even when the conversion failed.
    mosaicDigest = tap.hash.Value();
    return result;
}

ConvertResult CheckWrittenOutput(const fs::path& path, const FileIdentity& placed,
                                 const OutputDigests& digests)
{
    if (const BeforeCheckHook hook = beforeCheck.load())
        hook(path);
    std::vector<uint8_t> bytes;
    FileIdentity read;
    if (const std::error_code ec = ReadBackFromDisk(path, bytes, read))
        return CheckFailed("it cannot be read (" + ec.message() + ")", path, placed);
    // Identity is compared before hashing, so a file put in its place fails as replaced rather
    // than as changed bytes.
    if (!(read == placed))
        return CheckFailed("another program has put another file in its place", path, placed);
    Hash64 hash;
    hash.Update(bytes);
    // The whole-file hash comes before CheckQrfFile, which decodes the raw image and is the
    // costlier check.
    if (hash.Value() != digests.fileHash)
        return CheckFailed("the bytes on the disk are not those written", path, placed);
    if (const std::string problem = CheckQrfFile(bytes, digests.mosaicDigest); !problem.empty())
        return CheckFailed(problem, path, placed);
    ConvertResult ok{Outcome::Converted, KLV_OK, {}};
    ok.verified = true;
    return ok;
}

void SetBeforeCheckHook(BeforeCheckHook hook)
{
    beforeCheck.store(hook);
}

} // namespace batch
