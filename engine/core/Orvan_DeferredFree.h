#pragma once
// Blocks a frame may still be reading when another thread replaces them: the
// level-loading thread loads a level's texts, tables and glyph data while
// the main thread draws the load page from the ones they replace. A retired
// block is freed at the main thread's next frame boundary (the end of a frame
// it draws), never by the thread that retired it, so whatever a frame took
// stays readable to that frame's end. Readers take what they draw afresh
// each frame.
#include "engine/core/Orvan_Types.h"

class Orvan_DeferredFree
{
public:
    // Frees p with pfnFree at the next frame boundary; any thread may retire.
    // A null block is ignored.
    static void Retire(void* p, void (*pfnFree)(void*));
    template <class T> static void Delete(T* p)
    {
        Retire(p, [](void* q) { delete static_cast<T*>(q); });
    }
    template <class T> static void DeleteArray(T* p)
    {
        Retire(p, [](void* q) { delete[] static_cast<T*>(q); });
    }
    // The main thread's frame boundary: frees what was retired before it.
    static void FrameEnded();
    // Frees everything retired, for a shutdown, when nothing is drawn.
    static void FreeAll();
    // How many retired blocks wait.
    static u32 Waiting();
};
