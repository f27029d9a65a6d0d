// The stage's configuration: it has no options.
#include "arrayspu.h"

ZVPluginOption arraySPUOptions[] = {
    {nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr},
};

void arrayspuSetupConfig(void) {}
