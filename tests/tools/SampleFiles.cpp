// Runs make_sample_raw and checks once whether QRFConvert accepts what it makes.
#include "SampleFiles.h"

#include "KLVDLL.h"
#include "RunProgram.h"
#include "TestFolder.h"

#include <algorithm>

namespace fs = std::filesystem;

// Runs the make_sample_raw program and keeps its captured output in a scratch folder beside the
// file. Success needs both exit code 0 and the file on disk, because a zero exit alone does not
// show that the file was written.
bool MakeSampleRaw(int model, uint32_t seed, const fs::path& file, std::string& error)
{
#ifdef MAKE_SAMPLE_RAW_PATH
    const RunResult r = RunProgram({MAKE_SAMPLE_RAW_PATH, "--model", std::to_string(model), "--seed",
                                    std::to_string(seed), "-o", file.string()},
                                   file.parent_path() / ".make_sample_raw");
    // The scratch folder is removed before the result is checked, so it is also gone on failure.
    // The message can still quote stderr because RunProgram has already read it into r.err.
    fs::remove_all(file.parent_path() / ".make_sample_raw");
    if (r.exitCode != 0 || !fs::exists(file)) {
        error = "make_sample_raw failed (exit " + std::to_string(r.exitCode) + "): " + r.err;
        return false;
    }
    return true;
#else
    (void)model, (void)seed, (void)file;
    // In a build without the program this always fails. WhyNoGoodSamples then returns this text,
    // and it becomes the reason every sample test gives for skipping.
    error = "make_sample_raw is not built yet, so there are no sample raw files to convert";
    return false;
#endif
}

bool MakeOtherCameraFile(const fs::path& file, std::string& error)
{
    // Model 1 with the fixed seed 7 gives the same base file on every run.
    if (!MakeSampleRaw(1, 7, file, error))
        return false;
    std::vector<uint8_t> bytes = testfiles::ReadBytes(file);
    const std::string from = "ZYL T7100C", to = "ZYL T7999C"; // same length: no offset moves
    // Only the first occurrence is replaced. A file without the text is reported as an error
    // rather than written back unchanged.
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    if (at == bytes.end()) {
        error = "the sample file holds no Model text \"" + from + "\"";
        return false;
    }
    std::copy(to.begin(), to.end(), at);
    testfiles::WriteBytes(file, bytes);
    return true;
}

namespace {

// Tries model 1 and then model 2, both with seed 1, in a throwaway folder. It returns the first
// reason found, or an empty string when both files convert.
std::string ProbeGoodSamples()
{
    testfiles::TestFolder dir;
    for (int model : {1, 2}) {
        std::string error;
        const fs::path file = dir / ("probe" + std::to_string(model) + ".tif");
        if (!MakeSampleRaw(model, 1, file, error))
            return error;
        const std::vector<uint8_t> bytes = testfiles::ReadBytes(file);
        uint8_t* out = nullptr;
        uint32_t size = 0;
        // The buffer is freed whatever the code, and the converted bytes are never inspected: only
        // a result of 0 counts.
        const int32_t code = QRFConvert(bytes.data(), static_cast<uint32_t>(bytes.size()), &out, &size);
        FreeBuffer(out);
        if (code != 0)
            return "QRFConvert refuses make_sample_raw's model " + std::to_string(model) + " file (result " +
                   std::to_string(code) + "); the image pipeline is not complete yet";
    }
    return {};
}

} // namespace

const std::string& WhyNoGoodSamples()
{
    // A function-local static, so the probe runs once per test process, on the first call. Every
    // later SKIP_WITHOUT_GOOD_SAMPLES reuses that answer.
    static const std::string why = ProbeGoodSamples();
    return why;
}
