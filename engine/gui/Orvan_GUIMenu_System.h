#pragma once
// The GUI menu system. Lifecycle entry points only, so far.

class Orvan_GUIMenu_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Loads the menu text file of a language (below 1: the current one).
    static bool LoadMenuText(const char* szName, unsigned int uUnused, int iLanguage, bool bUnused);
};
