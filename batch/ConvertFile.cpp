// Converting one file: read it whole, QRFConvert, write the result safely, FreeBuffer.
#include "Batch.h"
#include "FileQueries.h"

#include "Hash64.h"
#include "InputFile.h"
#include "KLVDLL.h"
#include "OutputCheck.h"
#include "Refusal.h"
#include "SafeWrite.h"
#include "SafeWritePlatform.h"
#include "memory/KeptBlocks.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

// A QRF file from the library (its FreeBuffer) or from the core linked into this program (the core's
// kept set, KeptRelease): each goes back to the set that lent it.
struct QrfBufferDeleter {
    // Set from ConvertOptions::verify, because a verified conversion goes through
    // ConvertWithMosaicDigest, whose buffer the core's kept set lent.
    bool fromCore = false;
    void operator()(uint8_t* buffer) const
    {
        if (fromCore)
            KeptRelease(buffer);
        else
            FreeBuffer(buffer);
    }
};
using QrfBuffer = std::unique_ptr<uint8_t, QrfBufferDeleter>;

constexpr int32_t kNotCalled = -1;
static_assert(kMaxInputBytes <= UINT32_MAX, "QRFConvert takes the input's size as a 32-bit count");

// The error is set after the aggregate initialization because it follows fields with defaults
// (refusal, model, verified, folderInTheWay).
ConvertResult Fail(Outcome outcome, std::string reason, int32_t code = kNotCalled, std::error_code error = {})
{
    ConvertResult result{outcome, code, std::move(reason)};
    result.error = error;
    return result;
}

// This is called only after QRFConvert succeeded, so each result carries KLV_OK as its code. A
// target found existing at write time is reported as a skip with the write's own reason.
ConvertResult FromWrite(const SafeWriteResult& written)
{
    switch (written.status) {
    case SafeWriteStatus::Written:
        return {Outcome::Converted, KLV_OK, {}};
    case SafeWriteStatus::TargetExists:
        return Fail(Outcome::Skipped, written.reason, KLV_OK);
    case SafeWriteStatus::Failed:
        break;
    }
    // A full disk or quota gets its own outcome; every other write failure keeps the system's
    // error for the front end.
    return Fail(written.noSpace ? Outcome::NoSpace : Outcome::CannotWriteOutput, written.reason, KLV_OK,
                written.error);
}

ConvertResult OutOfMemory()
{
    return {Outcome::OutOfMemory, kNotCalled, "out of memory; free some memory and try again"};
}

ConvertResult Unexpected(const std::exception& e)
{
    return {Outcome::CannotWriteOutput, kNotCalled, std::string("unexpected error: ") + e.what()};
}

// The steps run cheapest first: what stands at the output, the same-file check, the modification
// time, then reading, converting, hashing and staging. Every early return turns a ConvertResult
// into a known PendingConversion.
PendingConversion Convert(const fs::path& input, const fs::path& output, const ConvertOptions& options,
                          InputBuffer& buffer)
{
    // Decided before reading: a skipped file costs no conversion.
    const ExistingOutput existing =
        options.existingOutputs ? options.existingOutputs->Find(output) : FindExistingOutput(output);
    if (auto refused = RefuseOverExisting(existing, options.overwrite))
        return *refused;
    // The input is never changed, so it must not be the output (an input named x.QRF next to itself).
    if (IsSameFile(input, output))
        return Fail(Outcome::CannotWriteOutput, "the output would replace the input itself; choose another "
                                                "destination folder");

    SafeWriteOptions writeOptions;
    writeOptions.overwrite = options.overwrite;
    // The time is read before the input is read, so a failure here costs no conversion.
    if (options.keepModificationTime) {
        std::error_code ec;
        writeOptions.modificationTime = ModificationTimeOf(input, ec);
        if (ec)
            return Fail(Outcome::CannotReadInput,
                        "cannot read the input's modification time: " + ec.message(), kNotCalled, ec);
    }

    // The deleter is chosen before converting, from the same flag that chooses which converter
    // lends the buffer.
    QrfBuffer qrf(nullptr, QrfBufferDeleter{options.verify});
    uint32_t qrfSize = 0;
    OutputDigests digests;
    {
        // The block limits the input's bytes to the conversion and the refusal check; only the QRF
        // bytes are used after it.
        const InputFile in = ReadInputFile(input, buffer);
        if (!in.ok)
            return Fail(in.failure, in.reason, kNotCalled, in.error);
        // An empty input is caught here, so QRFConvert is never given zero bytes.
        if (in.bytes.empty())
            return Fail(Outcome::Empty,
                        "the file is empty (0 bytes), most likely a copy that was interrupted; "
                        "copy it again from the camera's card");
        const uint8_t* data = in.bytes.data();
        uint8_t* out = nullptr;
        // The input's size fits: kMaxInputBytes is far below 4 GiB.
        const auto inputSize = static_cast<uint32_t>(in.bytes.size());
        const int32_t code =
            options.verify ? ConvertWithMosaicDigest(data, inputSize, &out, &qrfSize, digests.mosaicDigest)
                           : QRFConvert(data, inputSize, &out, &qrfSize);
        // The buffer is taken into qrf before the code is checked, so it is released on every
        // return, failed codes included.
        qrf.reset(out);
        if (code != KLV_OK)
            return FromLibraryCode(code, in.bytes);
        if (!qrf)
            return Fail(Outcome::NotSupported, "the converter reported success but gave no data", code);
    }

    // qrf is released when Convert returns, so the staged write must already hold these bytes by
    // then and must not rely on this view.
    const std::span<const uint8_t> bytes(qrf.get(), qrfSize);
    std::optional<OutputDigests> check;
    if (options.verify) {
        // The hash covers the bytes as produced, so Complete can compare them with what is read
        // back from the disk.
        Hash64 hash;
        hash.Update(bytes);
        digests.fileHash = hash.Value();
        check = digests;
    }
    StagedWrite staged = StageFileSafely(output, bytes, writeOptions);
    // A write that could not be staged is committed at once only to turn its failure into a
    // result.
    if (!staged.Staged())
        return FromWrite(staged.Commit());
    return PendingConversion(std::make_unique<StagedWrite>(std::move(staged)), check);
}

} // namespace

// What stands at the output's place decides before anything is read: a folder is in the way; a file is
// kept without overwrite; a file whose name differs only in case, on a file system that keeps case apart, is
// never written beside (two names a memory card or a Windows disk would make one).
std::optional<ConvertResult> RefuseOverExisting(const ExistingOutput& existing, bool overwrite)
{
    const std::string name = existing.path.filename().string();
    switch (existing.kind) {
    case ExistingKind::Nothing:
        return std::nullopt;
    case ExistingKind::Folder: {
        ConvertResult blocked =
            Fail(Outcome::CannotWriteOutput, "a folder is in the way: " + existing.path.string() +
                                                 " is a folder where the output would go; rename or move it");
        blocked.folderInTheWay = true;
        return blocked;
    }
    case ExistingKind::File:
        break;
    }
    // Without overwrite, an exact name and a name that differs only in case both end as a skip,
    // each with its own reason.
    if (!overwrite)
        return existing.sameName
                   ? Fail(Outcome::Skipped, kOutputExistsReason)
                   : Fail(Outcome::Skipped, "the output already exists as " + name +
                                                " (its name differs only in case) and was left as "
                                                "it is");
    // With overwrite, a file under the output's own name is simply replaced.
    if (existing.sameName)
        return std::nullopt;
    return Fail(Outcome::DuplicateOutput,
                name + ", whose name differs from the output's only in case, is already there; it is not "
                       "replaced, and no second file is written beside it (a memory card or a Windows disk "
                       "holds only one of them); remove or rename it");
}

ConvertResult FromLibraryCode(int32_t code, std::span<const uint8_t> input)
{
    switch (code) {
    // Only a refusal is classified from the file's bytes. A supported camera's file becomes
    // Damaged; every other kind stays NotSupported, with the kind and the model kept for the front
    // end.
    case KLV_NOT_CONVERTED: {
        const RefusalKind kind = ClassifyRefusal(input);
        ConvertResult refused = Fail(kind == RefusalKind::Damaged ? Outcome::Damaged : Outcome::NotSupported,
                                     DescribeRefusal(input), code);
        refused.refusal = kind;
        refused.model = TiffModelText(input);
        return refused;
    }
    case KLV_NO_MEMORY:
        return Fail(Outcome::OutOfMemory, "out of memory while converting; free some memory and try again",
                    code);
    case KLV_READ_INCOMPLETE:
        return Fail(Outcome::ReadIncomplete,
                    "the converter could not take in the whole file (read incomplete); try again", code);
    // Any other code is kept in the result and the reason, so unknown codes can still be told
    // apart in reports.
    default:
        return Fail(Outcome::NotSupported, "the converter refused the file with code " + std::to_string(code),
                    code);
    }
}

PendingConversion::PendingConversion(ConvertResult known) : result_(std::move(known)) {}

PendingConversion::PendingConversion(std::unique_ptr<StagedWrite> write, std::optional<OutputDigests> digests)
    : write_(std::move(write)), digests_(digests)
{
}

PendingConversion::PendingConversion(PendingConversion&&) noexcept = default;
PendingConversion& PendingConversion::operator=(PendingConversion&&) noexcept = default;
PendingConversion::~PendingConversion() = default;

// Without a staged write, the stored result is returned.
ConvertResult PendingConversion::Complete()
{
    if (!write_)
        return result_;
    try {
        const SafeWriteResult written = write_->Commit();
        const std::filesystem::path target = write_->Target();
        // The staged write is released before the check, so its file is no longer held while the
        // output is read back. Only an output actually written is verified; a skip or a failure is
        // mapped as it is.
        write_.reset();
        if (digests_ && written.status == SafeWriteStatus::Written)
            return CheckWrittenOutput(target, written.placed, *digests_);
        return FromWrite(written);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    } catch (const std::exception& e) {
        return Unexpected(e);
    }
}

PendingConversion StartConvertFile(const fs::path& input, const fs::path& output,
                                   const ConvertOptions& options, InputBuffer& buffer)
{
    // Nothing may escape to the caller's thread; what is left to throw is memory for texts and paths.
    try {
        PendingConversion pending = Convert(input, output, options, buffer);
        // The buffer is trimmed only on the normal path; after an exception it keeps its size
        // until the next call.
        buffer.TrimAfterUse();
        return pending;
    } catch (const std::bad_alloc&) {
        return PendingConversion(OutOfMemory());
    } catch (const std::exception& e) {
        return PendingConversion(Unexpected(e));
    }
}

ConvertResult ConvertFile(const fs::path& input, const fs::path& output, const ConvertOptions& options,
                          InputBuffer& buffer)
{
    // This runs both halves on the calling thread, so the buffer is not free until the output is
    // in place.
    return StartConvertFile(input, output, options, buffer).Complete();
}

ConvertResult ConvertFile(const fs::path& input, const fs::path& output, const ConvertOptions& options)
{
    InputBuffer buffer;
    return ConvertFile(input, output, options, buffer);
}

const char* OutcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Converted:
        return "converted";
    case Outcome::Skipped:
        return "skipped";
    case Outcome::NotSupported:
        return "not supported";
    case Outcome::OutOfMemory:
        return "out of memory";
    case Outcome::ReadIncomplete:
        return "read incomplete";
    case Outcome::CannotReadInput:
        return "cannot read input";
    case Outcome::CannotWriteOutput:
        return "cannot write output";
    case Outcome::NoSpace:
        return "no space";
    case Outcome::DuplicateOutput:
        return "duplicate output";
    case Outcome::InputChanged:
        return "input changed";
    case Outcome::VerifyFailed:
        return "verify failed";
    case Outcome::Damaged:
        return "damaged";
    case Outcome::Empty:
        return "empty";
    }
    // This is reached only for a value outside the enum.
    return "unknown";
}

} // namespace batch
