// The command line, in the manner of other raw converters: sources as arguments, options before them.
#include "Options.h"

#include "HelpFormatter.h"
#include "KlvVersion.h"
#include "NameText.h"
#include "Utf8Path.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <sstream>
#include <thread>

namespace qrfconvert {

namespace {

// KLV_VERSION is joined to the literals at compile time, so the description is a single constant.
constexpr const char* kDescription =
    "qrfconvert " KLV_VERSION
    " - converts raw files of the ZYL T7100C and ZYL T7700C (.tif) into QRF files.\n"
    "Each SOURCE is a folder (its .tif files) or a single file. Input files are never changed.";

// The exit statuses listed here are kExitOk, kExitFailures, kExitUsage and kExitInterrupted from
// Options.h.
constexpr const char* kFooter =
    "Examples:\n"
    "  qrfconvert ~/raw                    convert ~/raw/*.tif next to the inputs\n"
    "  qrfconvert -r -o ~/qrf ~/raw        whole tree, mirrored under ~/qrf\n"
    "  qrfconvert -n -o out a.tif b.tif    show what would be written where\n"
    "  qrfconvert --json ~/raw > run.json  machine-readable report\n"
    "  find /nas/raw -name '*.tif' -print0 |\n"
    "    qrfconvert -0 --files-from - --base /nas/raw -o /nas/qrf --shard 3/8 --report r3.jsonl\n"
    "                                      one shard of eight, outputs mirrored below /nas/qrf\n"
    "  qrfconvert --merge-reports r*.jsonl --files-from list --missing rerun.list\n"
    "                                      the whole run's summary; what no shard finished\n"
    "\n"
    "Exit status: 0 nothing failed, 1 a file failed (or, merging, was not finished), 2 usage error,\n"
    "130 interrupted (Ctrl-C).";

// hardware_concurrency returns 0 when the count is unknown; 1 then keeps the default within the 1
// to 256 that --jobs accepts.
unsigned DefaultJobs()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace

// Strings are gathered first and made into paths only after the parse succeeds. Flags and --jobs
// are written into options directly, so a usage error can leave options partly filled.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
    CLI::App app(kDescription, "qrfconvert");
    app.footer(kFooter);
    app.set_version_flag("--version", "qrfconvert " KLV_VERSION);
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(24);

    std::vector<std::string> sources;
    std::string output;
    std::string filesFrom;
    std::string base;
    std::string shard;
    std::string report;
    std::string missing;
    bool quiet = false;
    bool verbose = false;
    // Set before -j is registered, so a run without -j keeps the processor count.
    options.jobs = DefaultJobs();

    // Not marked required: an unknown option is the first thing to tell, and --files-from gives sources too.
    app.add_option("SOURCE", sources,
                   "folders (their .tif files) or files to convert; with --merge-reports, the reports")
        ->type_name("PATH");
    app.add_option("-o,--output", output,
                   "folder for the QRF files (created if missing); default: next to each input")
        ->type_name("DIR");
    app.add_flag("-r,--recursive", options.recursive,
                 "also convert the subfolders of a SOURCE folder, mirrored under --output");
    // A value outside 1 to 256 is a parse error and so exit status 2; the empty description keeps
    // the range out of the help text.
    app.add_option("-j,--jobs", options.jobs,
                   "conversions at once, 1 to 256 (each holds one file in memory);\n"
                   "default: the number of processors")
        ->check(CLI::Range(1u, 256u).description(""))
        ->type_name("N");
    app.add_flag("-f,--force", options.force,
                 "replace existing QRF files (default: leave them, report skipped)");
    app.add_flag("--keep-mtime", options.keepModificationTime,
                 "give each QRF file its input's modification time");
    app.add_flag("--verify", options.verify,
                 "read each QRF file back from the disk and check it; one that fails is removed");
    app.add_flag("-n,--dry-run", options.dryRun, "list what would be converted and where; write nothing");
    app.add_flag("--json", options.json, "report every file as JSON on standard output");
    auto* q = app.add_flag("-q,--quiet", quiet, "print only failures");
    auto* v = app.add_flag("-v,--verbose", verbose, "print every file and its time");
    // Giving both -q and -v is a usage error rather than one of them winning.
    q->excludes(v);
    app.add_flag("--keep-going", options.keepGoing,
                 "after a file finds the disk full, try the remaining files anyway\n"
                 "(default: start no further file)");
    app.add_option("--files-from", filesFrom,
                   "read sources from FILE, one a line (- for standard input); names are\n"
                   "taken as bytes and sorted; with --merge-reports, the run's whole list")
        ->type_name("FILE");
    app.add_flag("-0,--null", options.nullSeparated,
                 "names in --files-from and --missing end with a NUL byte (find -print0)");
    app.add_option("--base", base,
                   "with --output: each output goes below DIR as its input lies below BASE\n"
                   "(inputs from many folders keep their places)")
        ->type_name("BASE");
    app.add_option("--shard", shard,
                   "convert only shard I of N (1 <= I <= N): the inputs whose output name\n"
                   "hashes to I; every shard of one list together converts it all")
        ->type_name("I/N");
    app.add_option("--report", report,
                   "append one JSON line per finished file to FILE as it finishes\n"
                   "(the --json fields), so a killed run keeps what it did")
        ->type_name("FILE");
    app.add_flag("--merge-reports", options.mergeReports,
                 "read the reports named as SOURCE (from --report) and print the whole\n"
                 "run's summary; a file reported twice counts once, by its last line");
    app.add_option("--missing", missing,
                   "with --merge-reports and --files-from: write the listed inputs that no\n"
                   "report shows converted or skipped to FILE (- for standard output), as\n"
                   "--files-from reads them")
        ->type_name("FILE");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version as they are; an error quotes the arguments, which may hold any bytes.
        std::ostringstream error;
        const int code = app.exit(e, std::cout, error);
        std::cerr << LinesForTerminal(error.str());
        // Code 0 means --help or --version was shown; any other parse error, whatever code CLI11
        // gives, becomes exit status 2.
        return code == 0 ? kExitOk : kExitUsage;
    }

    // Each check below reports through this lambda and ends the run with exit status 2; the
    // message goes through ForTerminal as it may hold argument bytes.
    const auto usage = [](const std::string& message) {
        std::cerr << "qrfconvert: " << ForTerminal(message) << "\nRun with --help for more information.\n";
        return kExitUsage;
    };
    // Arguments are taken as UTF-8 for batch::PathFromUtf8, and an option given as an empty string
    // counts as absent.
    for (const auto& s : sources)
        options.sources.push_back(batch::PathFromUtf8(s));
    if (!output.empty())
        options.output = batch::PathFromUtf8(output);
    if (!filesFrom.empty())
        options.filesFrom = batch::PathFromUtf8(filesFrom);
    if (!base.empty())
        options.base = batch::PathFromUtf8(base);
    if (!report.empty())
        options.report = batch::PathFromUtf8(report);
    if (!missing.empty())
        options.missing = batch::PathFromUtf8(missing);
    if (!shard.empty()) {
        std::string error;
        // When ParseShard returns nothing, error says why, and the message shows it after the text
        // the user gave.
        options.shard = batch::ParseShard(shard, error);
        if (!options.shard)
            return usage("--shard " + shard + ": " + error);
    }
    // --files-from alone also passes; with --merge-reports, MergeReports then reads no report and
    // every listed input counts as not finished.
    if (options.sources.empty() && !options.filesFrom)
        return usage(options.mergeReports
                         ? "REPORT is required: name the shards' report files"
                         : "SOURCE is required: name folders or files, or give --files-from");
    // --base only places outputs below --output, so it is refused without it.
    if (options.base && !options.output)
        return usage("--base needs --output: the outputs mirror the inputs' folders below the output folder");
    // --missing checks the merged reports against the --files-from list, so it needs both.
    if (options.missing && !(options.mergeReports && options.filesFrom))
        return usage(
            "--missing needs --merge-reports and --files-from (the list the reports are checked against)");
    // The excludes check leaves at most one of quiet and verbose set.
    options.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    // Nothing returned means the caller goes on with the filled options.
    return std::nullopt;
}

} // namespace qrfconvert
