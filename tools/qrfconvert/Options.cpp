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

constexpr const char* kDescription =
    "qrfconvert " KLV_VERSION " - converts raw files of the ZYL T7100C and ZYL T7700C (.tif) into QRF files.\n"
    "Each SOURCE is a folder (its .tif files) or a single file. Input files are never changed.";

constexpr const char* kFooter =
    "Examples:\n"
    "  qrfconvert ~/raw                    convert ~/raw/*.tif next to the inputs\n"
    "  qrfconvert -r -o ~/qrf ~/raw        whole tree, mirrored under ~/qrf\n"
    "  qrfconvert -n -o out a.tif b.tif    show what would be written where\n"
    "  qrfconvert --json ~/raw > run.json  machine-readable report\n"
    "\n"
    "Exit status: 0 nothing failed, 1 a file failed, 2 usage error, 130 interrupted (Ctrl-C).";

unsigned DefaultJobs()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

} // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
    CLI::App app(kDescription, "qrfconvert");
    app.footer(kFooter);
    app.set_version_flag("--version", "qrfconvert " KLV_VERSION);
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(24);

    std::vector<std::string> sources;
    std::string output;
    bool quiet = false;
    bool verbose = false;
    options.jobs = DefaultJobs();

    app.add_option("SOURCE", sources, "folders (their .tif files) or files to convert")
        ->required()
        ->type_name("PATH");
    app.add_option("-o,--output", output,
                   "folder for the QRF files (created if missing); default: next to each input")
        ->type_name("DIR");
    app.add_flag("-r,--recursive", options.recursive,
                 "also convert the subfolders of a SOURCE folder, mirrored under --output");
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
    q->excludes(v);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version as they are; an error quotes the arguments, which may hold any bytes.
        std::ostringstream error;
        const int code = app.exit(e, std::cout, error);
        std::cerr << LinesForTerminal(error.str());
        return code == 0 ? kExitOk : kExitUsage;
    }

    for (const auto& s : sources)
        options.sources.push_back(batch::PathFromUtf8(s));
    if (!output.empty())
        options.output = batch::PathFromUtf8(output);
    options.verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    return std::nullopt;
}

} // namespace qrfconvert
