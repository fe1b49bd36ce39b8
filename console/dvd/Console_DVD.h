#pragma once
// Host stand-in for the console's disc library. Only its start so far.

namespace Console::DVD
{
void Init();
} // namespace Console::DVD
