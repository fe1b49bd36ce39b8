#pragma once
// Fragments: what a breakable shape breaks into. Each level's FRAG chunks
// give, per breaking shape (by its fragment hash), a fragment type: the
// shape that replaces the whole, and the pieces that fly off with how many
// of each and where they start. An animated type instead plays the broken
// shape's animation once where the object stood and fades it out.
#include "engine/core/Orvan_HashTree.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/render/Orvan_Shape_Instance.h"

#include <vector>

class Orvan_Bounding_Box;
class Orvan_Chunk_Stream;

struct Orvan_Fragment
{
    // Start at the offset.
    static constexpr u32 FLAG_AT_OFFSET = 0x1;
    // The shape that replaces the whole; not spawned.
    static constexpr u32 FLAG_DESTROYED_SHAPE = 0x2;
    static constexpr u32 RECORD_BYTES = 24;
    // Most pieces of one part a chunk may ask for.
    static constexpr i32 MAX_COUNT = 1000;

    u32 m_uShapeHash = 0;
    Orvan_Vector_3 m_xOffset;
    u32 m_uFlags = 0;
    i32 m_iCount = 1;
};

class Orvan_FragmentType
{
public:
    // Spawns the pieces (or the animated fragment) of a shape broken at P
    // with orientation M. With Q the pieces fly from Q in random directions
    // at speed s; without, outward from the shape's origin.
    void GenerateFragments(const Orvan_Vector_3& P, const Orvan_Matrix_3x3& M, const Orvan_Bounding_Box* pxBox,
                           const Orvan_Vector_3* pxQ, float s) const;

    u32 m_uHash = 0;
    std::vector<Orvan_Fragment> m_axParts;
    bool m_bAnimated = false;
};

class Orvan_Fragment_System
{
public:
    static constexpr int MAX_TYPES = 100;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // True and a new type for a new hash; false with the existing type, or
    // with null when the table is full.
    static bool NewFragmentType(unsigned int uHash, Orvan_FragmentType*& rpxType);
    static Orvan_FragmentType* GetFragmentType(unsigned int uHash);
    // The first part marked as the destroyed shape; 0 when there is none.
    static unsigned int GetDestroyedShapeHash(unsigned int uFragmentHash);
    // The pieces of the instance's shape, when it has a fragment type.
    static void GenerateFragments(const Orvan_Shape_Instance* pxInstance, const Orvan_Vector_3* pxQ, float s);
    static int GetNumberOfFragmentTypes() { return s_iNumberOfFragmentTypes; }

private:
    static Orvan_HashTree* s_pxFragmentTree;
    static Orvan_FragmentType* s_apxFragmentTypes[MAX_TYPES];
    static int s_iNumberOfFragmentTypes;
};

// Chunk "FRAG": one fragment type.
class Orvan_Chunk_Fragment : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};

// One flying piece. The game makes none: its hook is empty unless set.
class Orvan_Entity_Fragment
{
public:
    typedef Orvan_Entity_Client* (*Factory)(unsigned int uShapeHash, const Orvan_Vector_3& xPosition,
                                             const Orvan_Matrix_3x3& xOrientation, const Orvan_Vector_3& xVelocity);
    static Orvan_Entity_Client* Project_Create(unsigned int uShapeHash, const Orvan_Vector_3& xPosition,
                                               const Orvan_Matrix_3x3& xOrientation, const Orvan_Vector_3& xVelocity);
    static Factory s_pfnProjectCreate;
};

// The broken shape's animation played once at the object's place; it fades
// out over a second of game time once the animation has ended.
class Orvan_Entity_AnimatedFragment : public Orvan_Entity_Renderable
{
public:
    Orvan_Entity_AnimatedFragment(unsigned int uSkinHash, unsigned int uAnimHash, const Orvan_Vector_3& xPosition,
                                  const Orvan_Matrix_3x3& xOrientation);
    ~Orvan_Entity_AnimatedFragment() override;

    // Null when out of memory.
    static Orvan_Entity_AnimatedFragment* Project_Create(unsigned int uSkinHash, unsigned int uAnimHash,
                                                         const Orvan_Vector_3& xPosition,
                                                         const Orvan_Matrix_3x3& xOrientation);
    void Update() override;
    void Render() override;

    Orvan_Shape_Instance& GetShapeInstance() { return m_xShapeInstance; }
    float GetFade() const { return m_fFade; }

private:
    Orvan_Shape_Instance m_xShapeInstance;
    f32 m_fFade = 1.0f;
};
