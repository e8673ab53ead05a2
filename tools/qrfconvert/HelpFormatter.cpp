// qrfconvert's --help layout (see HelpFormatter.h).
#include "HelpFormatter.h"

namespace qrfconvert {

std::string HelpFormatter::make_positionals(const CLI::App* app) const
{
    // Options with an empty group are hidden by CLI11, so those positionals stay hidden. The true
    // passed to make_group marks the group as positional.
    const std::vector<const CLI::Option*> positionals =
        app->get_options([](const CLI::Option* o) { return !o->get_group().empty() && o->get_positional(); });
    return positionals.empty() ? std::string() : make_group("Arguments", true, positionals);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const
{
    // A positional that takes more than one value gets "...", so its entry reads SOURCE...; one
    // that takes a single value gets nothing after its name.
    if (option->get_positional())
        return option->get_expected_max() > 1 ? "..." : "";
    // Flags, which take no value, and untyped options show no value name.
    if (option->get_type_size() == 0 || option->get_type_name().empty())
        return "";
    return " " + option->get_type_name();
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const
{
    std::string text = option->get_description();
    std::string separator = " (not with ";
    // Example: excludes --a and --b give "text (not with --a, --b)".
    for (const CLI::Option* excluded : option->get_excludes()) {
        text += separator + excluded->get_name();
        separator = ", ";
    }
    return option->get_excludes().empty() ? text : text + ")";
}

} // namespace qrfconvert
