// The reasons of the failure report; see FailureReason.h.
#include "FailureReason.h"

#include "PathText.h"
#include "StringTable.h"
#include "SystemErrorText.h"

namespace klvj {
namespace {

// Ids of the reasons in the string table.
constexpr int kOtherCamera = 20;
constexpr int kNotRaw = 21;
constexpr int kDamaged = 22;
constexpr int kCannotRead = 23;
constexpr int kCannotWrite = 24;
constexpr int kOutOfMemory = 25;
constexpr int kNoSpace = 38;
constexpr int kInputChanged = 39;
constexpr int kVerifyFailed = 40;
constexpr int kDuplicateOutput = 41;
constexpr int kFolderUnreadable = 42;
constexpr int kDuplicateOutputOf = 49;
constexpr int kEmpty = 80;
constexpr int kFolderInTheWay = 81;

// "書き込めません (アクセス権がありません)": the system's cause, in the program's words, where it gave one.
QString WithCause(const QString& reason, const std::error_code& error)
{
    return error ? reason + QStringLiteral(" (%1)").arg(SystemErrorText(error)) : reason;
}

} // namespace

QString RefusalReason(batch::RefusalKind kind, const std::string& model)
{
    switch (kind) {
    case batch::RefusalKind::NotTiff:
    case batch::RefusalKind::NoModel:
        return LoadStr(kNotRaw);
    case batch::RefusalKind::Damaged:
        return LoadStr(kDamaged);
    case batch::RefusalKind::OtherCamera:
        break;
    }
    // The model text comes from the file, cut short and made printable by batch/.
    return LoadStr(kOtherCamera) + QStringLiteral(" (%1)").arg(QString::fromStdString(model));
}

QString FailureReason(const batch::ConvertResult& result)
{
    switch (result.outcome) {
    case batch::Outcome::Converted:
        return {};
    case batch::Outcome::NotSupported:
        return RefusalReason(result.refusal, result.model);
    case batch::Outcome::Damaged:
        return LoadStr(kDamaged);
    case batch::Outcome::Empty:
        return LoadStr(kEmpty);
    case batch::Outcome::OutOfMemory:
        return LoadStr(kOutOfMemory);
    case batch::Outcome::ReadIncomplete:
    case batch::Outcome::CannotReadInput:
        return WithCause(LoadStr(kCannotRead), result.error);
    case batch::Outcome::NoSpace:
        return LoadStr(kNoSpace);
    case batch::Outcome::InputChanged:
        return LoadStr(kInputChanged);
    case batch::Outcome::VerifyFailed:
        return LoadStr(kVerifyFailed);
    case batch::Outcome::DuplicateOutput:
        return LoadStr(kDuplicateOutput);
    case batch::Outcome::Skipped: // the output could not take the place of the old one
    case batch::Outcome::CannotWriteOutput:
        break;
    }
    return result.folderInTheWay ? LoadStr(kFolderInTheWay) : WithCause(LoadStr(kCannotWrite), result.error);
}

QString DuplicateOutputReason(const std::filesystem::path& earlierInput)
{
    return LoadStr(kDuplicateOutputOf).arg(DisplayText(earlierInput.filename()));
}

QString FolderUnreadableReason()
{
    return LoadStr(kFolderUnreadable);
}

QString FailureReportText(const FailedFiles& failures)
{
    QString text;
    for (const FailedFile& failure : failures)
        text += failure.path + u'\t' + failure.reason + u'\n';
    return text;
}

} // namespace klvj
