/* ordinal_caller: loads KLVDLL.dll as a Windows host program does, by file name, takes QRFConvert and
 * FreeBuffer by ordinal (1 and 2), checks that ordinal 3 does not exist, and converts one file.
 * Plain C with no import library: it sees the DLL only through LoadLibrary and GetProcAddress.
 *
 *   ordinal_caller DLL INPUT OUTPUT
 *
 * Exit status: 0 converted, 1 usage or file error, 2 the DLL or an ordinal is wrong, 3 QRFConvert failed. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int32_t(__cdecl *QrfConvertFn)(const uint8_t *, uint32_t, uint8_t **, uint32_t *);
typedef int32_t(__cdecl *FreeBufferFn)(void *);

static int readWhole(const char *path, uint8_t **data, uint32_t *size)
{
    FILE *f = fopen(path, "rb");
    long length;
    *data = NULL;
    if (!f)
        return 0;
    if (fseek(f, 0, SEEK_END) != 0 || (length = ftell(f)) < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    *data = (uint8_t *)malloc(length > 0 ? (size_t)length : 1);
    if (!*data || fread(*data, 1, (size_t)length, f) != (size_t)length) {
        fclose(f);
        return 0;
    }
    fclose(f);
    *size = (uint32_t)length;
    return 1;
}

/* GetProcAddress takes an ordinal in the low word of the name pointer (MAKEINTRESOURCE). */
static FARPROC byOrdinal(HMODULE dll, WORD ordinal)
{
    return GetProcAddress(dll, (LPCSTR)(ULONG_PTR)ordinal);
}

int main(int argc, char **argv)
{
    HMODULE dll;
    QrfConvertFn convert;
    FreeBufferFn freeBuffer;
    uint8_t *input = NULL, *output = NULL;
    uint32_t inputSize = 0, outputSize = 0;
    int32_t result;
    FILE *out;

    if (argc != 4) {
        fprintf(stderr, "usage: ordinal_caller DLL INPUT OUTPUT\n");
        return 1;
    }
    dll = LoadLibraryA(argv[1]);
    if (!dll) {
        fprintf(stderr, "ordinal_caller: cannot load %s (error %lu)\n", argv[1], (unsigned long)GetLastError());
        return 2;
    }
    /* Function pointers from FARPROC go through a cast that compilers accept without a warning. */
    convert = (QrfConvertFn)(void (*)(void))byOrdinal(dll, 1);
    freeBuffer = (FreeBufferFn)(void (*)(void))byOrdinal(dll, 2);
    if (!convert || !freeBuffer) {
        fprintf(stderr, "ordinal_caller: ordinal 1 or 2 missing in %s\n", argv[1]);
        return 2;
    }
    if (byOrdinal(dll, 3) != NULL) {
        fprintf(stderr, "ordinal_caller: %s has an ordinal 3\n", argv[1]);
        return 2;
    }
    if (GetProcAddress(dll, "QRFConvert") != (FARPROC)(void (*)(void))convert) {
        fprintf(stderr, "ordinal_caller: ordinal 1 is not QRFConvert\n");
        return 2;
    }
    if (!readWhole(argv[2], &input, &inputSize)) {
        fprintf(stderr, "ordinal_caller: cannot read %s\n", argv[2]);
        return 1;
    }
    result = convert(input, inputSize, &output, &outputSize);
    free(input);
    if (result != 0 || !output) {
        fprintf(stderr, "ordinal_caller: QRFConvert returned %ld for %s\n", (long)result, argv[2]);
        return 3;
    }
    out = fopen(argv[3], "wb");
    if (!out || fwrite(output, 1, outputSize, out) != outputSize || fclose(out) != 0) {
        fprintf(stderr, "ordinal_caller: cannot write %s\n", argv[3]);
        freeBuffer(output);
        return 1;
    }
    if (freeBuffer(output) != 0 || freeBuffer(NULL) != 0) {
        fprintf(stderr, "ordinal_caller: FreeBuffer did not return 0\n");
        return 2;
    }
    FreeLibrary(dll);
    return 0;
}
