// The reasons of the failure report; see FailureReason.h.
#include "FailureReason.h"

#include "StringTable.h"

namespace klvj {
namespace {

// Ids of the reasons in the string table.
constexpr int kOtherCamera = 20;
constexpr int kNotRaw = 21;
constexpr int kDamaged = 22;
constexpr int kCannotRead = 23;
constexpr int kCannotWrite = 24;
constexpr int kOutOfMemory = 25;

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
    case batch::Outcome::OutOfMemory:
        return LoadStr(kOutOfMemory);
    case batch::Outcome::ReadIncomplete:
    case batch::Outcome::CannotReadInput:
        return LoadStr(kCannotRead);
    case batch::Outcome::Skipped: // the output could not take the place of the old one
    case batch::Outcome::CannotWriteOutput:
    case batch::Outcome::NoSpace:
    case batch::Outcome::DuplicateOutput:
    case batch::Outcome::InputChanged:
    case batch::Outcome::VerifyFailed:
        break;
    }
    return LoadStr(kCannotWrite);
}

QString FailureReportText(const FailedFiles& failures)
{
    QString text;
    for (const FailedFile& failure : failures)
        text += failure.path + u'\t' + failure.reason + u'\n';
    return text;
}

} // namespace klvj
