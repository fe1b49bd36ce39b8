#pragma once
// Writers of the hierarchy and animation-table chunks (HSKN, HSKL, HANM,
// HCAN, HMPT, HSBB, HSND, ATBL, ATEX), big-endian, in every version the
// readers know. Tests, fuzz seeds, benchmarks and the demo disc use them.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace HierarchyWriter
{
struct RestFrame
{
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat xOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

struct Skin
{
    u32 uVersion = 9;
    std::string xName;
    u32 uSmoothRecords = 0;
    std::vector<u32> xParents;
    std::vector<RestFrame> xFrames;
    // With sections (flags bit 0): one collision-mesh record per bone, empty for none.
    bool bSections = false;
    std::vector<std::vector<u8>> xSectionMeshes;
    std::optional<Orvan_Bounding_Box> xCollisionBox;   // version 5 on
    std::vector<u8> xCollisionMesh;                     // version 6 on; written when not empty
    std::vector<u32> xMirror;                           // version 7 on: one per bone (itself when empty)
    bool bExtraFrames = false;                          // version 8 on, flags bit 4
    bool bExtraWords = false;                           // version 9 on, flags bit 5
};
void AddSkin(ChunkFileWriter& rxWriter, const Skin& rxSkin);
// Writes the skin's chunk and reads it into the animation system's store,
// as the chunk loader would: the reader's result.
int LoadSkin(const Skin& rxSkin);

void AddSkinLOD(ChunkFileWriter& rxWriter, const std::string& xRoot, const std::string& xName, u32 uSmoothRecords,
                f32 fDistance);

struct Key
{
    Orvan_Quat xOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    f32 fTime = 0.0f;
};

struct Track
{
    std::vector<Key> xKeys;
    // One position when static, else one per key.
    bool bStatic = false;
    std::vector<Orvan_Vector_3> xPositions;
};

struct FlagRange
{
    u32 uFlags = 0;
    f32 fStart = 0.0f;
    f32 fEnd = 0.0f;
};

struct SoundKey
{
    f32 fTime = 0.0f;
    i32 iID = 0;
};

// Flag bits shared by both animation chunks.
constexpr u32 ANIM_MOVEMENT_SCALES = 0x1;
constexpr u32 ANIM_DELTA = 0x2;
constexpr u32 ANIM_BOX = 0x8;
constexpr u32 ANIM_MOVEMENT_BONE = 0x10;

// HANM. Tracks: one per bone, and the movement bone's last when flags bit 4.
struct Anim
{
    u32 uVersion = 14;
    u32 uFlags = 0;
    std::string xName;
    u32 uBones = 1;
    f32 fDuration = 1.0f;
    std::vector<Track> xTracks;
    f32 fMovementSpeed = 0.0f;
    f32 fSecondMovementValue = 0.0f;
    std::vector<f32> xMovementScales;
    std::vector<FlagRange> xFlagRanges;
    Orvan_Bounding_Box xBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    f32 fFraction = 0.0f;
    std::vector<SoundKey> xSoundKeys;
};
void AddAnim(ChunkFileWriter& rxWriter, const Anim& rxAnim);

struct CompressedTrack
{
    u32 uKeys = 0;
    u32 uFirstKey = 0;
    u32 uPositions = 0;
    u32 uFirstPosition = 0;
};

// HCAN. Flags bit 5 writes the 8-byte track records.
struct CompressedAnim
{
    u32 uVersion = 5;
    u32 uFlags = 0;
    std::string xName;
    u32 uBones = 1;
    f32 fDuration = 1.0f;
    f32 fMovementSpeed = 0.0f;
    f32 fSecondMovementValue = 0.0f;
    std::vector<CompressedTrack> xTracks;
    std::vector<u32> xPackedRotations; // in the version's form
    std::vector<u16> xKeyTimes;
    std::vector<Orvan_Vector_3> xPositions;
    std::vector<f32> xMovementScales;
    std::vector<FlagRange> xFlagRanges;
    Orvan_Bounding_Box xBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    f32 fFraction = 0.0f;
    std::vector<SoundKey> xSoundKeys;
};
void AddCompressedAnim(ChunkFileWriter& rxWriter, const CompressedAnim& rxAnim);
// The same animation with its plain tracks packed: keys in track order.
CompressedAnim Compress(const Anim& rxAnim);
// An old-form packed rotation: sign bits, two 9-bit angles, an 11-bit w.
u32 OldPackedRotation(bool bNegX, bool bNegY, bool bNegZ, u32 uAngle1, u32 uAngle2, u32 uW);

struct Marker
{
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
    u32 uBone = 0xFFFFFFFFu;
    std::string xName;
};
void AddMarkers(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::vector<Marker>& xMarkers);

struct SectionBox
{
    Orvan_Bounding_Box xBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    u32 uFlags = 0x80000000u;
};
void AddSectionBoxes(ChunkFileWriter& rxWriter, const std::string& xSkin, const std::vector<SectionBox>& xBoxes);

struct SoundRow
{
    i32 iID = 0;
    f32 fVolume = 1.0f;
    f32 fNearRadius = 1.0f;
    f32 fFarRadius = 10.0f;
    f32 fPitch = 1.0f;
    u32 uEventHash = 0;
    std::string xSound;
};
// The sound table of a skin, or of an animation with bAnimation.
void AddSounds(ChunkFileWriter& rxWriter, u32 uVersion, const std::string& xOwner, bool bAnimation,
               const std::vector<SoundRow>& xRows);

constexpr u32 TABLE_PARENT_MARKER = 0x068721D7;

// ATBL: one state; cells row by row, flags (version 5 on) when not empty.
struct TableState
{
    u32 uVersion = 5;
    u32 uRows = 0;
    u32 uColumns = 0;
    u32 uTableHash = 0;
    u32 uParentMarker = 0;
    u32 uParentHash = 0;
    u32 uStateHash = 0;
    std::vector<u32> xCells;
    std::vector<u8> xFlags;
};
void AddTableState(ChunkFileWriter& rxWriter, const TableState& rxState);
// An ATBL of its header alone.
void AddEmptyTableState(ChunkFileWriter& rxWriter, u32 uRows, u32 uColumns);

// ATEX: S states of cells, flags (version 1 on) when not empty.
struct ExportedTable
{
    u32 uVersion = 1;
    u32 uHash = 0;
    u32 uStates = 0;
    u32 uRows = 0;
    u32 uColumns = 0;
    std::vector<u32> xCells;
    std::vector<u8> xFlags;
};
void AddExportedTable(ChunkFileWriter& rxWriter, const ExportedTable& rxTable);
} // namespace HierarchyWriter
