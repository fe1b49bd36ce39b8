#pragma once
// Host stand-in for the console's system settings. Only the aspect ratio so far.

namespace Console::SC
{
enum : unsigned char
{
    ASPECT_RATIO_4_3 = 0,
    ASPECT_RATIO_16_9 = 1,
};
unsigned char GetAspectRatio();
void SetAspectRatio(unsigned char ucAspectRatio);
} // namespace Console::SC
