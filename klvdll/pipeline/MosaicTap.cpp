// One tap per thread: conversions on other threads are not seen.
#include "pipeline/MosaicTap.h"

namespace {
thread_local MosaicTap *currentTap = nullptr;
}

MosaicTap *CurrentMosaicTap()
{
    return currentTap;
}

void SetMosaicTap(MosaicTap *tap)
{
    currentTap = tap;
}
