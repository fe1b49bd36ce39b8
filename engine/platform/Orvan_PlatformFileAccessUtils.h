#pragma once
// The console half of file access. Only the HOME button permission so far.

class Orvan_PlatformFileAccessUtils
{
public:
    // Whether the disc-error screen may offer the HOME button menu.
    static bool s_bAllowHomeButton;
};
