// The libFuzzer binary: libFuzzer's main drives LLVMFuzzerTestOneInput
// (fuzz_harness.cpp). Nothing else lives here; the file gives the target
// its own translation unit to link libFuzzer against.
#include "fuzz_harness.h"
