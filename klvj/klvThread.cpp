// The conversion loop of TKLVThread; see klvThread.h.
#include "klvThread.h"

#include "PathText.h"

#include <exception>
#include <memory>

namespace klvj {

namespace fs = std::filesystem;

TKLVThread::TKLVThread(const QString& destination, std::vector<fs::path> fileList, QObject* parent,
                       Converter convert)
    : QThread(parent), destination_(destination), total_(static_cast<int>(fileList.size())),
      fileList_(std::move(fileList)), convert_(std::move(convert))
{
    if (!convert_)
        // One buffer for the run's inputs: this worker converts one file at a time.
        convert_ = [buffer = std::make_shared<batch::InputBuffer>()](const fs::path& input,
                                                                     const fs::path& output) {
            return batch::ConvertFile(input, output, batch::ConvertOptions{}, *buffer);
        };
}

void TKLVThread::ConvertOne(const fs::path& input)
{
    currentInput_ = input;
    currentOutput_ = batch::OutputPathFor(input, ToFsPath(destination_));
    emit ShowCurrentFile(ToText(currentInput_), remaining_);

    const batch::ConvertResult result = convert_(currentInput_, currentOutput_);
    if (result.outcome == batch::Outcome::Converted)
        ++counts_.converted;
    else
        failures_ << FailedFile{ToText(currentInput_), FailureReason(result)};
}

void TKLVThread::Execute()
{
    remaining_ = total_;
    for (const fs::path& input : fileList_) {
        bool stop = false;
        try {
            ConvertOne(input);
        } catch (const std::exception&) {
            // Memory for a path or a text ran out: this file failed and the run ends here.
            failures_ << FailedFile{ToText(input), FailureReason({batch::Outcome::OutOfMemory, -1, {}})};
            stop = true;
        }
        // The gauge and the count move for every file, so that a run of unreadable files still ends full.
        --remaining_;
        emit StepGauge();
        if (remaining_ == 0 || stop || Terminated())
            break;
    }
    counts_.failed = static_cast<int>(failures_.size());
    counts_.notStarted = remaining_;
    emit RunEnded(remaining_);
    if (!failures_.isEmpty())
        emit ReportFailures(failures_);
}

} // namespace klvj
