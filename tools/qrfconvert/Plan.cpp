// Expanding the command line's sources into input/output pairs.
#include "Plan.h"

#include "FileQueries.h"
#include "OutputClaims.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace qrfconvert {
namespace {

batch::ConvertResult Preset(batch::Outcome outcome, std::string reason)
{
    return {outcome, -1, std::move(reason)};
}

// One key per file however it was written on the command line (./a.tif, dir/../a.tif; on Windows A.TIF).
fs::path Key(const fs::path& p)
{
    return batch::PathKey(p);
}

class Planner {
public:
    explicit Planner(const Options& options) : options_(options) {}

    Plan Build()
    {
        for (const fs::path& source : options_.sources)
            AddSource(source);
        return std::move(plan_);
    }

private:
    void AddSource(const fs::path& source)
    {
        std::error_code ec;
        const fs::file_status st = batch::StatusOf(source, ec);
        if (fs::is_directory(st)) {
            const size_t before = plan_.tasks.size();
            AddFolder(source, source);
            if (plan_.tasks.size() == before)
                plan_.notes.push_back("no .tif files in " + source.string() +
                                      (options_.recursive ? " or its subfolders" : ""));
        } else if (ec && st.type() != fs::file_type::not_found) {
            AddFailure(source, "cannot examine it: " + ec.message());
        } else if (!fs::exists(st)) {
            AddFailure(source, "no such file or folder; check the path");
        } else {
            // A file named on the command line is converted whatever its extension: the user chose it.
            AddFile(source, options_.output ? *options_.output : source.parent_path());
        }
    }

    // Converts root's .tif files, then (with -r) each subfolder's, mirrored below the output folder.
    void AddFolder(const fs::path& folder, const fs::path& root)
    {
        std::error_code ec;
        const batch::FolderContents contents = batch::ListSourceFolder(folder, ec);
        if (ec) {
            AddFailure(folder, "cannot list the folder: " + ec.message());
            return;
        }
        const fs::path outputFolder = options_.output ? *options_.output / folder.lexically_relative(root) : folder;
        for (const fs::path& file : contents.tifFiles)
            AddFile(file, outputFolder.lexically_normal());
        if (!options_.recursive)
            return;

        for (const fs::path& sub : contents.subfolders)
            AddFolder(sub, root);
    }

    void AddFile(const fs::path& input, const fs::path& outputFolder)
    {
        if (!inputs_.insert(Key(input)).second)
            return;
        Task task{input, batch::OutputPathFor(input, outputFolder), std::nullopt};
        if (const auto earlier = outputs_.Claim(task.output, input))
            task.preset = Preset(batch::Outcome::CannotWriteOutput,
                                 "its output " + task.output.string() + " would also be written by " +
                                     earlier->string() + "; convert one of them separately");
        plan_.tasks.push_back(std::move(task));
    }

    void AddFailure(const fs::path& source, std::string reason)
    {
        plan_.tasks.push_back({source, {}, Preset(batch::Outcome::CannotReadInput, std::move(reason))});
    }

    const Options& options_;
    Plan plan_;
    std::set<fs::path> inputs_;
    batch::OutputClaims outputs_;
};

} // namespace

Plan BuildPlan(const Options& options)
{
    return Planner(options).Build();
}

void CreateOutputFolders(Plan& plan)
{
    std::map<fs::path, std::string> failed; // folder -> why; each folder is tried once
    std::set<fs::path> made;
    for (Task& task : plan.tasks) {
        if (task.preset)
            continue;
        const fs::path folder = task.output.parent_path();
        if (folder.empty() || made.count(folder))
            continue;
        auto known = failed.find(folder);
        if (known == failed.end()) {
            std::error_code ec;
            batch::CreateFolders(folder, ec);
            if (!ec) {
                made.insert(folder);
                continue;
            }
            known = failed.emplace(folder, "cannot create the output folder " + folder.string() + ": " +
                                               ec.message() + "; check the path and your rights there")
                        .first;
        }
        task.preset = Preset(batch::Outcome::CannotWriteOutput, known->second);
    }
}

} // namespace qrfconvert
