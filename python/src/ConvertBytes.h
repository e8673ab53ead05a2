// klv.convert: one raw file held in memory into one QRF file held in memory.
#ifndef KLV_PYTHON_CONVERTBYTES_H
#define KLV_PYTHON_CONVERTBYTES_H

#include <pybind11/pybind11.h>

namespace klvpy {

// (bytes, None) when converted; (None, result tuple) when not. data: any object with the buffer protocol,
// read in place without a copy and without the GIL; an object that is no buffer, or not a contiguous one,
// raises TypeError.
pybind11::tuple ConvertBytes(const pybind11::object& data);

} // namespace klvpy

#endif
