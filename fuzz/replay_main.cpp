// Runs corpus inputs through the fuzz target without libFuzzer, so that the
// corpus is a plain test under any compiler and sanitizer:
//   zv_fuzz_replay FILE|DIR...      every input (a directory: its files, sorted)
//   zv_fuzz_replay --list           the call table, by selector
//   zv_fuzz_replay --make-seeds DIR writes the seed inputs
// A check that fails aborts with its message.
#include "fuzz_harness.h"
#include "fuzz_seeds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zv_fuzz_replay: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (size_t i = 0; i < zvfuzz::kCallCount; i++)
            std::printf("%4zu %-14s %s\n", i, zvfuzz::kCalls[i].group, zvfuzz::kCalls[i].name);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--make-seeds") == 0)
        return zvfuzz::writeSeeds(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|DIR... | --list | --make-seeds DIR\n", argv[0]);
        return 2;
    }
    size_t inputs = 0;
    for (int i = 1; i < argc; i++) {
        std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto &entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(arg);
        }
        for (const auto &file : files) {
            if (!runFile(file))
                return 1;
            inputs++;
        }
    }
    std::printf("zv_fuzz_replay: %zu inputs passed\n", inputs);
    return 0;
}
