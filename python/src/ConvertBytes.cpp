// The conversion itself runs in the library (QRFConvert), with the caller's buffer held and the GIL
// released; the QRF bytes are copied into a bytes object only once the conversion has succeeded, so a
// caller never sees part of a file.
#include "ConvertBytes.h"

#include "KLVDLL.h"
#include "ResultTuple.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace py = pybind11;

namespace klvpy {
namespace {

struct LibraryBuffer {
    void operator()(uint8_t* buffer) const { FreeBuffer(buffer); }
};

// A read-only view of a bytes-like object, released when it goes.
class HeldBuffer {
public:
    explicit HeldBuffer(const py::object& data)
    {
        if (!PyObject_CheckBuffer(data.ptr()) || PyUnicode_Check(data.ptr()))
            throw py::type_error(std::string("klv.convert() takes a bytes-like object (bytes, bytearray, "
                                             "memoryview), not ") +
                                 Py_TYPE(data.ptr())->tp_name);
        // PyBUF_SIMPLE: one contiguous run of bytes, whatever the item format.
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            throw py::type_error("klv.convert() takes a contiguous bytes-like object");
        }
    }
    ~HeldBuffer() { PyBuffer_Release(&view_); }
    HeldBuffer(const HeldBuffer&) = delete;
    HeldBuffer& operator=(const HeldBuffer&) = delete;

    std::span<const uint8_t> Bytes() const
    {
        return {static_cast<const uint8_t*>(view_.buf), static_cast<size_t>(view_.len)};
    }

private:
    Py_buffer view_{};
};

} // namespace

py::tuple ConvertBytes(const py::object& data)
{
    const HeldBuffer held(data);
    const std::span<const uint8_t> input = held.Bytes();
    if (input.size() > std::numeric_limits<uint32_t>::max())
        return py::make_tuple(py::none(), ResultTuple(batch::FromLibraryCode(KLV_NOT_CONVERTED, input)));

    static const uint8_t kNothing = 0; // QRFConvert wants a pointer even for no bytes
    uint8_t* out = nullptr;
    uint32_t outSize = 0;
    int32_t code = 0;
    {
        // The buffer stays exported meanwhile: its owner cannot resize or free it (a bytearray refuses).
        py::gil_scoped_release released;
        code = QRFConvert(input.empty() ? &kNothing : input.data(), static_cast<uint32_t>(input.size()), &out,
                          &outSize);
    }
    const std::unique_ptr<uint8_t, LibraryBuffer> qrf(out);
    if (code != KLV_OK || !qrf)
        return py::make_tuple(py::none(), ResultTuple(batch::FromLibraryCode(code, input)));
    return py::make_tuple(py::bytes(reinterpret_cast<const char*>(qrf.get()), outSize), py::none());
}

} // namespace klvpy
