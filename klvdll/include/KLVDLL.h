// KLVDLL: converts one camera raw file held in memory into one QRF file held in memory.
#ifndef KLVDLL_H
#define KLVDLL_H

#include <stdint.h>

// Both functions use the C calling convention (cdecl), which 32-bit Windows callers must declare as well.
// On Windows the DLL's exports (QRFConvert @1, FreeBuffer @2) come from KLVDLL.def; dllexport applies only
// where a build of the DLL defines KLVDLL_BUILDING_DLL instead, so that callers, and programs that link the
// library statically, export nothing. Elsewhere the version script KLVDLL.map limits the exports.
#if defined(_WIN32)
#if defined(KLVDLL_BUILDING_DLL)
#define KLVDLL_API __declspec(dllexport)
#else
#define KLVDLL_API
#endif
#define KLVDLL_CALL __cdecl
#else
#define KLVDLL_API __attribute__((visibility("default")))
#define KLVDLL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of QRFConvert.
enum {
    KLV_OK = 0,              // the output holds a complete QRF file
    KLV_NOT_CONVERTED = 2,   // not a supported camera raw file, or an image or the assembly failed
    KLV_NO_MEMORY = 3,       // memory ran out while the conversion was set up
    KLV_READ_INCOMPLETE = 39 // the input is missing: a null pointer with a nonzero size
};

// Converts inputSize bytes at input. On success (0) *output points to a buffer of *outputSize bytes that
// the caller hands back with FreeBuffer; on any failure *output is null.
KLVDLL_API int32_t KLVDLL_CALL QRFConvert(const uint8_t *input, uint32_t inputSize, uint8_t **output,
                                          uint32_t *outputSize);

// Takes back a buffer returned by QRFConvert (null is allowed). Always returns 0.
KLVDLL_API int32_t KLVDLL_CALL FreeBuffer(void *buffer);

#ifdef __cplusplus
}
#endif

#endif
