#pragma once
// The GUI menu system. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_GUIMenu_System
{
public:
    // Until pages can be loaded no page exists: opening one fails, closing and
    // destroying find nothing, and nothing asks the game to pause.
    static void Update() {}
    static void Render() {}
    static bool OpenMenuPage(unsigned int uHash, bool bUnused1, bool bUnused2);
    static void CloseMenuPage(unsigned int) {}
    static void DestroyMenuPage(unsigned int, bool) {}
    static void DestroyAllMenuPages() {}
    static const void* GetMenuPageByID(unsigned int) { return nullptr; }
    static bool IsMenuPageActive(unsigned int) { return false; }
    static bool ShouldPause() { return false; }
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Loads the menu text file of a language (below 1: the current one).
    static bool LoadMenuText(const char* szName, unsigned int uUnused, int iLanguage, bool bUnused);
};

// Chunk "UIAN": GUI animator sequences. Until its reader is built the chunk is skipped.
class Orvan_Chunk_GUIMenu_AnimatorSequences : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "UIMP": a GUI page. Until its reader is built the chunk is skipped.
class Orvan_Chunk_GUIMenu : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "UIAU": GUI sounds. Until its reader is built the chunk is skipped.
class Orvan_Chunk_GUIMenu_Audio : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
