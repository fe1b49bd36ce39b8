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

// Chunk "HSBB": hierarchy section boxes. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_SectionBBs : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HSND": hierarchy sounds. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Sounds : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATBL": an animation table. Until its reader is built the chunk is skipped.
class Orvan_Chunk_AnimationTable : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "HSKL": skin levels of detail. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_SkinLOD : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HANM": a hierarchy animation. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Anim : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HCAN": a compressed animation. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_CompressedAnim : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "HSKN": a skin. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_Skin : public Orvan_Chunk_Header
{
public:
    int Process(int iFile);
};

// Chunk "HMPT": hierarchy marker points. Until its reader is built the chunk is skipped.
class Orvan_Chunk_Hierarchy_MarkerPoints : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};

// Chunk "ATEX": an exported animation table. Until its reader is built the chunk is skipped.
class Orvan_Chunk_ExportedAnimationTable : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
