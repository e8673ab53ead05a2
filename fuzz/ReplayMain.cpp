// Stand-in for libFuzzer's main: runs the target once on each file named on the command line. A target
// with a custom mutator (KLV_HAS_CUSTOM_MUTATOR) also takes "--mutations N FILE...": each file and N
// mutants of it made by that mutator, so the mutator runs in every build, not only under libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#ifdef KLV_HAS_CUSTOM_MUTATOR
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed);

// libFuzzer's raw byte mutation, which custom mutators fall back on: here a few bytes set at random.
extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t /*maxSize*/)
{
    static std::minstd_rand rng(1);
    for (int i = 0; i < 4 && size > 0; ++i)
        data[rng() % size] = static_cast<uint8_t>(rng());
    return size;
}
#endif

int main(int argc, char **argv)
{
    int first = 1;
#ifdef KLV_HAS_CUSTOM_MUTATOR
    unsigned long mutations = 0;
    if (argc > 2 && std::strcmp(argv[1], "--mutations") == 0) {
        mutations = std::strtoul(argv[2], nullptr, 10);
        first = 3;
    }
#endif
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot open %s\n", argv[i]);
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
#ifdef KLV_HAS_CUSTOM_MUTATOR
        for (unsigned long k = 0; k < mutations; ++k) {
            std::vector<uint8_t> mutant = bytes;
            const size_t size = LLVMFuzzerCustomMutator(mutant.data(), mutant.size(), mutant.size(),
                                                        static_cast<unsigned>(k));
            LLVMFuzzerTestOneInput(mutant.data(), size);
        }
#endif
    }
    return 0;
}
