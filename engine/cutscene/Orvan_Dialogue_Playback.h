#pragma once
// Playing one dialogue event or one line: entry selection, nested events,
// each line's sound and subtitle, the delays between entries and the message
// blocks at the start and end of entries and events.
#include "engine/core/Orvan_Types.h"

#include <vector>

class Orvan_Dialogue_Event;
class Orvan_Dialogue_Line;
class Orvan_Dialogue_PlaybackObject;

struct Orvan_Dialogue_CharacterMapping
{
    u32 uCharacterID;
    u32 uGUID;
};

// Which entity speaks the lines of each character.
struct Orvan_Dialogue_CharacterMappingList
{
    u32 uCount = 0;
    const Orvan_Dialogue_CharacterMapping* pxEntries = nullptr;
};

class Orvan_Dialogue_Controller
{
public:
    static constexpr u32 NO_GUID = 999;
    static constexpr u32 POOL_SIZE = 8;

    // From the pool shared by every playback and nesting level; null when
    // all are in use.
    static Orvan_Dialogue_Controller* Take();
    static void Return(Orvan_Dialogue_Controller* pxController);
    static u32 GetInUse();

    void Play(int iEntry, const Orvan_Dialogue_Event* pxEvent, Orvan_Dialogue_PlaybackObject* pxOwner);
    // False once the entry, and the event with it, is over.
    bool Update();
    void StartPlaying();
    void StopPlaying();
    void CreateSound(const Orvan_Dialogue_Line& rxLine);

    const Orvan_Dialogue_Event* m_pxEvent = nullptr;
    Orvan_Dialogue_PlaybackObject* m_pxOwner = nullptr;
    const Orvan_Dialogue_Line* m_pxLine = nullptr;
    u32 m_uSpeaker = NO_GUID;
    bool m_bActive = false;
    float m_fPreDelay = 0.0f;
    u32 m_uSequenceIndex = 0;
    u32 m_uEndMessage = 0;
    int m_iSound = -1;
    Orvan_Dialogue_Controller* m_pxChild = nullptr;
    float m_fRemaining = 0.0f;

private:
    float GetVolume() const;
    void PositionSound() const;
    void EndLine();
};

class Orvan_Dialogue_PlaybackObject
{
public:
    static constexpr u32 NO_GUID = 999;
    static constexpr u16 NO_BLOCK = 0xFFFF;

    Orvan_Dialogue_PlaybackObject() = default;
    ~Orvan_Dialogue_PlaybackObject() { Stop(); }
    Orvan_Dialogue_PlaybackObject(const Orvan_Dialogue_PlaybackObject&) = delete;
    Orvan_Dialogue_PlaybackObject& operator=(const Orvan_Dialogue_PlaybackObject&) = delete;

    void Play(const Orvan_Dialogue_Event* pxEvent, const Orvan_Dialogue_CharacterMappingList* pxList,
              unsigned int uSpeaker, unsigned short uBlock, unsigned int uNotify, unsigned int = 0);
    void Play(const Orvan_Dialogue_Line* pxLine, unsigned int uSpeaker);
    void Update();
    // At once, without telling the entity that asked.
    void Stop();
    // The speaker of a character: the mapping's entity, 999 when the list
    // has none for it, the playback's speaker without a list.
    u32 GetSpeakerFor(u32 uCharacterID) const;

    bool m_bAutoRelease = false;
    bool m_bPlaying = false;
    Orvan_Dialogue_Controller* m_pxController = nullptr;
    bool m_bHasMappingList = false;
    std::vector<Orvan_Dialogue_CharacterMapping> m_axMappings;
    u32 m_uSpeaker = NO_GUID;
    u16 m_uBlock = NO_BLOCK;
    u32 m_uNotify = NO_GUID;
};
