// Expanding a list of sources into input/output pairs; see BatchPlan.h.
#include "BatchPlan.h"

#include "FileQueries.h"
#include "OutputClaims.h"

#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace batch {
namespace {

class Planner {
public:
    // The base is compared as an absolute, normalized path so that MirroredFolder relates like
    // with like; when making it absolute fails, the path as given is used. Without an output
    // folder the base is ignored and base_ stays empty.
    explicit Planner(const PlanRequest& request) : request_(request)
    {
        if (request_.output && request_.base) {
            std::error_code ec;
            const fs::path absolute = fs::absolute(*request_.base, ec);
            base_ = (ec ? *request_.base : absolute).lexically_normal();
        }
    }

    BatchPlan Build()
    {
        // Sources are expanded in the order given, so when two sources claim one output, the
        // earlier source keeps it.
        for (const fs::path& source : request_.sources)
            AddSource(source);
        // Filtering after every source is planned means the duplicate check and the dropped
        // repeats cover the whole run, not one shard.
        if (request_.shard)
            KeepShard(*request_.shard);
        return std::move(plan_);
    }

private:
    // The checks run in this order: a folder, then a status error other than not found (a failure
    // to examine), then a missing path; anything else is a file source, converted whatever its
    // extension, into the output folder or beside itself.
    void AddSource(const fs::path& source)
    {
        std::error_code ec;
        const fs::file_status st = StatusOf(source, ec);
        if (fs::is_directory(st)) {
            const size_t before = plan_.tasks.size();
            AddFolder(source, source);
            // AddFailure also adds a task, so a folder that cannot be listed gets its failure and
            // no "no .tif files" note.
            if (plan_.tasks.size() == before)
                plan_.notes.push_back("no .tif files in " + source.string() +
                                      (request_.recursive ? " or its subfolders" : ""));
        } else if (ec && st.type() != fs::file_type::not_found) {
            AddFailure(source, "cannot examine it: " + ec.message());
        } else if (!fs::exists(st)) {
            AddFailure(source, "no such file or folder; check the path");
        } else {
            AddFile(source, request_.output ? *request_.output : source.parent_path());
        }
    }

    // Converts root's .tif files, then (recursive) each subfolder's, mirrored below the output folder.
    void AddFolder(const fs::path& folder, const fs::path& root)
    {
        std::error_code ec;
        const FolderContents contents = ListSourceFolder(folder, ec);
        if (ec) {
            AddFailure(folder, "cannot list the folder: " + ec.message());
            return;
        }
        // The path relative to the root is mirrored below the output: root /in, folder /in/a/b and
        // output /out give /out/a/b; the root itself gives ".", which normalizes to /out/.
        const fs::path outputFolder =
            request_.output ? *request_.output / folder.lexically_relative(root) : folder;
        for (const fs::path& file : contents.tifFiles)
            AddFile(file, outputFolder.lexically_normal());
        if (!request_.recursive)
            return;
        // Every level recurses with the same root, so the mirror is relative to the folder the
        // user named, not to each parent.
        for (const fs::path& sub : contents.subfolders)
            AddFolder(sub, root);
    }

    // With a base: the output folder mirrors the input's folder below the base, or nothing when the input
    // lies outside it.
    std::optional<fs::path> MirroredFolder(const fs::path& input) const
    {
        std::error_code ec;
        const fs::path absolute = fs::absolute(input, ec);
        // For example, base /data and input /data/day1/a.tif give "day1", so the output goes to
        // output/day1. An input directly in the base gives ".", which maps to the output folder
        // itself.
        const fs::path below =
            (ec ? input : absolute).lexically_normal().parent_path().lexically_relative(*base_);
        // "../..." means the input lies outside the base. An empty result means the two paths
        // could not be related at all (for instance, different roots).
        if (below.empty() || *below.begin() == "..")
            return std::nullopt;
        return (*request_.output / below).lexically_normal();
    }

    void AddFile(const fs::path& input, fs::path outputFolder)
    {
        // A repeat, as PathKey sees it, is dropped before any base check, so it yields neither a
        // task nor a failure.
        if (!inputs_.insert(PathKey(input)).second)
            return;
        // With a base, the mirrored folder replaces whatever folder AddSource or AddFolder chose.
        if (base_) {
            const auto mirrored = MirroredFolder(input);
            if (!mirrored) {
                AddFailure(input, "it is not below the base folder " + base_->string() +
                                      ", below which the outputs mirror the inputs' folders");
                return;
            }
            outputFolder = *mirrored;
        }
        Task task{input, OutputPathFor(input, outputFolder), std::nullopt};
        // The later input stays in the plan with a preset result naming the earlier one, so it is
        // reported, not converted. Claims are made before sharding, so both inputs are known.
        if (const auto earlier = outputs_.Claim(task.output, input))
            task.preset = DuplicateOutputResult(task.output, *earlier);
        plan_.tasks.push_back(std::move(task));
    }

    void AddFailure(const fs::path& source, std::string reason)
    {
        // A failed source has an empty output path; its preset result keeps CreateOutputFolders
        // and the conversion away from it.
        plan_.tasks.push_back({source, {}, PresetResult(Outcome::CannotReadInput, std::move(reason))});
    }

    // Kept tasks keep their order; each dropped task is only counted.
    void KeepShard(const Shard& shard)
    {
        std::vector<Task> kept;
        for (Task& task : plan_.tasks) {
            if (InShard(task, request_.output, shard))
                kept.push_back(std::move(task));
            else
                ++plan_.inOtherShards;
        }
        plan_.tasks = std::move(kept);
    }

    const PlanRequest& request_;
    std::optional<fs::path> base_;
    BatchPlan plan_;
    std::set<fs::path> inputs_;
    OutputClaims outputs_;
};

} // namespace

ConvertResult PresetResult(Outcome outcome, std::string reason)
{
    // A code of -1 marks that QRFConvert was never called.
    return {outcome, -1, std::move(reason)};
}

BatchPlan PlanBatch(const PlanRequest& request)
{
    return Planner(request).Build();
}

void CreateOutputFolders(BatchPlan& plan)
{
    // Both maps cache by folder: a folder that was made or that failed is not tried again, so
    // every task of a failed folder gets the same reason without another attempt.
    std::map<fs::path, std::string> failed; // folder -> why; each folder is tried once
    std::set<fs::path> made;
    for (Task& task : plan.tasks) {
        // Tasks that already failed (or are duplicates) need no folder.
        if (task.preset)
            continue;
        const fs::path folder = task.output.parent_path();
        if (folder.empty() || made.count(folder))
            continue;
        auto known = failed.find(folder);
        if (known == failed.end()) {
            std::error_code ec;
            CreateFolders(folder, ec);
            if (!ec) {
                made.insert(folder);
                continue;
            }
            known = failed
                        .emplace(folder, "cannot create the output folder " + folder.string() + ": " +
                                             ec.message() + "; check the path and your rights there")
                        .first;
        }
        task.preset = PresetResult(Outcome::CannotWriteOutput, known->second);
    }
}

} // namespace batch
