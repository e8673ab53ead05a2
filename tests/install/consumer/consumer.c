/* A C program that uses an installed KLVDLL the way another project would: reads a raw file, converts it
 * with QRFConvert, writes the QRF file and hands the buffer back with FreeBuffer.
 *   consumer INPUT.tif OUTPUT.QRF */
#include <KLVDLL.h>

#include <stdio.h>
#include <stdlib.h>

static unsigned char* ReadWhole(const char* path, uint32_t* size)
{
    FILE* f = fopen(path, "rb");
    unsigned char* bytes = NULL;
    long length;
    if (!f)
        return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (length = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        bytes = malloc(length > 0 ? (size_t)length : 1);
        if (bytes && fread(bytes, 1, (size_t)length, f) != (size_t)length) {
            free(bytes);
            bytes = NULL;
        }
        *size = (uint32_t)length;
    }
    fclose(f);
    return bytes;
}

int main(int argc, char** argv)
{
    uint32_t inputSize = 0, outputSize = 0;
    uint8_t* output = NULL;
    unsigned char* input;
    FILE* out;
    int32_t code;
    if (argc != 3) {
        fputs("usage: consumer INPUT.tif OUTPUT.QRF\n", stderr);
        return 2;
    }
    input = ReadWhole(argv[1], &inputSize);
    if (!input) {
        fprintf(stderr, "consumer: cannot read %s\n", argv[1]);
        return 1;
    }
    code = QRFConvert(input, inputSize, &output, &outputSize);
    free(input);
    if (code != KLV_OK || !output) {
        fprintf(stderr, "consumer: QRFConvert gave %d\n", (int)code);
        return 1;
    }
    out = fopen(argv[2], "wb");
    if (!out || fwrite(output, 1, outputSize, out) != outputSize || fclose(out) != 0) {
        fprintf(stderr, "consumer: cannot write %s\n", argv[2]);
        return 1;
    }
    return FreeBuffer(output);
}
