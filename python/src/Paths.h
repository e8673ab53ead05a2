// Paths between Python and the batch core: Python hands names over as bytes (os.fsencode), which on POSIX
// systems are the names themselves, so that names that are not UTF-8 go through unchanged.
#ifndef KLV_PYTHON_PATHS_H
#define KLV_PYTHON_PATHS_H

#include <filesystem>
#include <string>

#include <pybind11/pybind11.h>

namespace klvpy {

inline std::filesystem::path PathFromBytes(const pybind11::bytes& name)
{
    return std::filesystem::path(static_cast<std::string>(name));
}

inline pybind11::bytes BytesFromPath(const std::filesystem::path& path)
{
    return pybind11::bytes(path.string());
}

} // namespace klvpy

#endif
