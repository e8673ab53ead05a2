// The reasons of the failure report; see FailureReason.h.
#include "FailureReason.h"

#include "Refusal.h"
#include "StringTable.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace klvj {
namespace {

// Ids of the reasons in the string table.
constexpr int kOtherCamera = 20;
constexpr int kNotRaw = 21;
constexpr int kDamaged = 22;
constexpr int kCannotRead = 23;
constexpr int kCannotWrite = 24;
constexpr int kOutOfMemory = 25;

// The file whole, or nothing when it cannot be read any more (it is then told as unreadable).
bool ReadWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

QString RefusalReason(std::span<const uint8_t> file)
{
    switch (batch::ClassifyRefusal(file)) {
    case batch::RefusalKind::NotTiff:
    case batch::RefusalKind::NoModel:
        return LoadStr(kNotRaw);
    case batch::RefusalKind::Damaged:
        return LoadStr(kDamaged);
    case batch::RefusalKind::OtherCamera:
        break;
    }
    // The model text comes from the file, cut short and made printable by batch/.
    return LoadStr(kOtherCamera) +
           QStringLiteral(" (%1)").arg(QString::fromStdString(batch::TiffModelText(file)));
}

QString FailureReason(const batch::ConvertResult& result, const std::filesystem::path& input)
{
    switch (result.outcome) {
    case batch::Outcome::Converted:
        return {};
    case batch::Outcome::NotSupported: {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(input, bytes))
            return LoadStr(kCannotRead);
        return RefusalReason(bytes);
    }
    case batch::Outcome::OutOfMemory:
        return LoadStr(kOutOfMemory);
    case batch::Outcome::ReadIncomplete:
    case batch::Outcome::CannotReadInput:
        return LoadStr(kCannotRead);
    case batch::Outcome::Skipped: // the output could not take the place of the old one
    case batch::Outcome::CannotWriteOutput:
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
