// Group records whose state is not tracked yet. Each keeps its place in the
// context record and in the dirty-bit record, so that filling a group in
// changes neither order.
#pragma once

#include "state/zv_bits.h"

struct ZVFramebufferObjectState {};
