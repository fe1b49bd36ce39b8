#include "console/sc/Console_SC.h"

#include <atomic>

namespace Console::SC
{
namespace
{
std::atomic<unsigned char> s_ucAspectRatio{ASPECT_RATIO_4_3};
} // namespace

unsigned char GetAspectRatio()
{
    return s_ucAspectRatio.load();
}

void SetAspectRatio(unsigned char ucAspectRatio)
{
    s_ucAspectRatio.store(ucAspectRatio);
}
} // namespace Console::SC
