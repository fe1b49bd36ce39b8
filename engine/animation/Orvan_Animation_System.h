#pragma once
// The animation component's entry in the engine's start, reset and stop
// order, and its store of loaded animations and skins by name hash. Every
// animation, skin and table is dropped at each level reset. The loading
// thread fills the stores while the main thread may read them: the store
// takes its lock on every call.
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Hierarchy_Skin;

class Orvan_Animation_Handler
{
public:
    Orvan_Animation_Handler() = default;
    ~Orvan_Animation_Handler();
    Orvan_Animation_Handler(const Orvan_Animation_Handler&) = delete;
    Orvan_Animation_Handler& operator=(const Orvan_Animation_Handler&) = delete;

    // False with the loaded animation of the name's hash in the output; else
    // a new default animation is filed, given to the output, and true.
    bool NewAnimation(const char* pszName, Orvan_Hierarchy_Anim*& rpxAnim);
    // As above for skins, made by the game's skin hook and given the name
    // and its hash. A skin that cannot be made is not filed: false with null.
    bool NewSkin(const char* pszName, Orvan_Hierarchy_Skin*& rpxSkin);
    Orvan_Hierarchy_Skin* GetSkinByHash(unsigned int uHash) const;
    Orvan_Hierarchy_Skin* GetSkin(const char* pszName) const;
    Orvan_Hierarchy_Anim* GetAnimationByHash(unsigned int uHash) const;
    // Animations first, then skins (deleted through their own class), then
    // the skin nodes.
    void ReleaseAll();

    // Every filed skin or animation, under the store's lock.
    void ForEachSkin(void (*pfnVisit)(Orvan_Hierarchy_Skin*, void*), void* pUser);
    void ForEachAnimation(void (*pfnVisit)(Orvan_Hierarchy_Anim*, void*), void* pUser);

    u32 GetNumberOfAnimations() const;
    u32 GetNumberOfSkins() const;
    Orvan_Mutex& GetMutex() { return m_xMutex; }

private:
    mutable Orvan_Mutex m_xMutex;
    Orvan_TemplateHashTree<Orvan_Hierarchy_Anim> m_xAnimations;
    Orvan_TemplateHashTree<Orvan_Hierarchy_Skin*> m_xSkins;
};

class Orvan_Animation_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    static Orvan_Animation_Handler s_xHandler;
};

class Orvan_Chunk_Stream;

// The hierarchy and animation-table chunks. Each reader takes its chunk
// whole or not at all: the counts, sizes and indices are checked against the
// chunk before anything is filed, and a refused chunk (0) leaves the stores
// as they were; the chunk stream then skips to the chunk's end.

// Chunk "HSKN": a skin.
class Orvan_Chunk_Hierarchy_Skin : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};

// Chunk "HSKL": a lower-detail skin, hung at the end of its root skin's chain.
class Orvan_Chunk_Hierarchy_SkinLOD : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "HANM": an animation with plain keys.
class Orvan_Chunk_Hierarchy_Anim : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "HCAN": an animation with packed keys.
class Orvan_Chunk_Hierarchy_CompressedAnim : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 44;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "HMPT": a skin's markers.
class Orvan_Chunk_Hierarchy_MarkerPoints : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "HSBB": a skin's section boxes, one per bone.
class Orvan_Chunk_Hierarchy_SectionBBs : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "HSND": the sound table of a skin or an animation.
class Orvan_Chunk_Hierarchy_Sounds : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// Chunk "ATBL": one state of an animation table.
class Orvan_Chunk_AnimationTable : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 24;
    static constexpr u32 PARENT_MARKER = 0x068721D7;
    static constexpr u32 PARENT_CELL = 48;
    static constexpr u32 OUTSIDE_CELL = 3507;
    int Process(int iFile);
    int Process(Orvan_Chunk_Stream& rxStream);
};

// Chunk "ATEX": a whole exported animation table.
class Orvan_Chunk_ExportedAnimationTable : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
