#include "console/dvd/Console_DVD.h"

namespace Console::DVD
{
void Init() {}
} // namespace Console::DVD
