// Why a file could not be converted, in the program's own Japanese words: the outcome of
// batch::ConvertFile and, for a file the converter refused, what the file's bytes show.
#ifndef KLVJ_FAILUREREASON_H
#define KLVJ_FAILUREREASON_H

#include "Batch.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <filesystem>
#include <string>

namespace klvj {

// One line of the failure report: the input's full path and the reason.
struct FailedFile {
    QString path;
    QString reason;
};
using FailedFiles = QList<FailedFile>;

// The reason for result, the outcome of converting one input. For a refused input batch/ has told
// another camera from a file that is no raw file and from a damaged one.
QString FailureReason(const batch::ConvertResult& result);

// The reason a person reads for a refused file of this kind (model: the other camera's Model text).
QString RefusalReason(batch::RefusalKind kind, const std::string& model);

// The reason of a later input whose output an earlier input of the run writes.
QString DuplicateOutputReason(const std::filesystem::path& earlierInput);
// The reason of a subfolder that could not be listed.
QString FolderUnreadableReason();

// The report as text: one line a file, "path<TAB>reason", each line ended by a newline; for the
// clipboard and for saving.
QString FailureReportText(const FailedFiles& failures);

} // namespace klvj

Q_DECLARE_METATYPE(klvj::FailedFile)

#endif
