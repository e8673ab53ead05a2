/* klv_plain_host: a plain C program that links the shared library and converts one raw file again and
 * again, as any host program would: the C library's allocator as it comes (no mallopt, no tunables).
 * With --tuned it first raises glibc's mmap and trim thresholds, the way our own programs once did, so
 * that the two hosts can be compared in one run.
 *
 * Prints one line per call: the call's wall and CPU milliseconds (QRFConvert and FreeBuffer) and the page
 * faults the process took during it, then a last line "median WALL CPU FAULTS" over all calls. Exits 1 when
 * a call fails or the file cannot be read. */
#define _POSIX_C_SOURCE 200809L
#include "KLVDLL.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

static double Seconds(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static double PageFaults(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_minflt + (double)usage.ru_majflt;
}

static int CompareDoubles(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double Median(double *values, int n)
{
    qsort(values, (size_t)n, sizeof *values, CompareDoubles);
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

static unsigned char *ReadWholeFile(const char *path, long *size)
{
    FILE *file = fopen(path, "rb");
    unsigned char *bytes = NULL;
    if (!file)
        return NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (*size = ftell(file)) > 0 && fseek(file, 0, SEEK_SET) == 0) {
        bytes = malloc((size_t)*size);
        if (bytes && fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

int main(int argc, char **argv)
{
    int arg = 1, calls, i;
    long size = 0;
    unsigned char *input;
    double *wall, *cpu, *faults;
    if (argc > arg && strcmp(argv[arg], "--tuned") == 0) {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
        ++arg;
    }
    if (argc != arg + 2 || (calls = atoi(argv[arg + 1])) < 1) {
        fprintf(stderr, "usage: klv_plain_host [--tuned] RAWFILE CALLS\n");
        return 2;
    }
    input = ReadWholeFile(argv[arg], &size);
    wall = malloc(sizeof *wall * (size_t)calls);
    cpu = malloc(sizeof *cpu * (size_t)calls);
    faults = malloc(sizeof *faults * (size_t)calls);
    if (!input || !wall || !cpu || !faults || size > 0xFFFFFFFFL) {
        fprintf(stderr, "klv_plain_host: cannot read %s\n", argv[arg]);
        return 1;
    }
    for (i = 0; i < calls; ++i) {
        uint8_t *output = NULL;
        uint32_t outputSize = 0;
        const double f = PageFaults();
        const double w = Seconds(CLOCK_MONOTONIC), c = Seconds(CLOCK_THREAD_CPUTIME_ID);
        const int32_t result = QRFConvert(input, (uint32_t)size, &output, &outputSize);
        FreeBuffer(output);
        wall[i] = (Seconds(CLOCK_MONOTONIC) - w) * 1e3;
        cpu[i] = (Seconds(CLOCK_THREAD_CPUTIME_ID) - c) * 1e3;
        faults[i] = PageFaults() - f;
        if (result != KLV_OK) {
            fprintf(stderr, "klv_plain_host: call %d returned %d\n", i + 1, (int)result);
            return 1;
        }
        printf("%.3f %.3f %.0f\n", wall[i], cpu[i], faults[i]);
    }
    printf("median %.3f %.3f %.0f\n", Median(wall, calls), Median(cpu, calls), Median(faults, calls));
    free(input);
    free(wall);
    free(cpu);
    free(faults);
    return 0;
}
