// qrfconvert's --help layout: CLI11's, without its parser annotations. The same text is the manual page
// (help2man reads it), so it says nothing that depends on the machine it runs on.
#ifndef QRFCONVERT_HELPFORMATTER_H
#define QRFCONVERT_HELPFORMATTER_H

#include <CLI/CLI.hpp>

namespace qrfconvert {

// Positional arguments under "Arguments:", named as on the usage line (SOURCE...); an option shows its
// value's name only (defaults, "REQUIRED", "Needs" and "Excludes" are left to the descriptions), and an
// option that excludes others says so in words.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_positionals(const CLI::App* app) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

} // namespace qrfconvert

#endif
