// The array stage's entry points.
#include "arrayspu.h"

ZVNamedFunction arrayspu_functions[] = {
    {nullptr, nullptr},
};
