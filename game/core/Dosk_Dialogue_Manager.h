#pragma once
// The game's dialogue: the characters' reaction lines. An event is named from
// the speaking character, the level's dialogue code and the action, with a
// level-independent fallback; one shared slot lets a single reaction play at
// a time, lets a more important one cut in, and plays a reaction only when a
// player is near its speaker.
#include "engine/core/Orvan_Types.h"

class Orvan_Dialogue_Event;

enum DOSK_DIALOGUE_ACTIONNAMES : int
{
    DOSK_DIALOGUE_ACTION_AIRSTATE = 0,
    DOSK_DIALOGUE_ACTION_ATTACKED_KNOCKDOWN = 3,
    DOSK_DIALOGUE_ACTION_ATTACKED_KNOCKDOWN_PIMM = 4,
    DOSK_DIALOGUE_ACTION_ATTACKED_KNOCKDOWN_DORB = 5,
    DOSK_DIALOGUE_ACTION_ATTACKED_PROJECTILE = 6,
    DOSK_DIALOGUE_ACTION_ENEMY_DEFEATED = 9,
    DOSK_DIALOGUE_ACTION_FROM_ACTIVEPC_CHAR_SWITCH = 12,
    DOSK_DIALOGUE_ACTION_FROM_BUDDYPC_POSITIVE = 13,
    DOSK_DIALOGUE_ACTION_LOWCALORIES = 28,
    DOSK_DIALOGUE_ACTION_LOWHEALTH_DORB = 30,
    DOSK_DIALOGUE_ACTION_LOWHEALTH_TRUNE = 31,
    DOSK_DIALOGUE_ACTION_MOBMEMBER_FOLLOW = 43,
    DOSK_DIALOGUE_ACTION_REACT_COMBAT = 52,
    DOSK_DIALOGUE_ACTION_REACT_EATFOOD = 53,
    DOSK_DIALOGUE_ACTION_BEVVY_READY_4_ATTACK = 81,
    DOSK_DIALOGUE_ACTION_TAUNT = 83,
    DOSK_DIALOGUE_ACTION_COUNT = 85,
};

class Dosk_Dialogue_Manager
{
public:
    static constexpr u32 LEVEL_ROWS = 22;
    static constexpr u32 CHARACTER_ROWS = 108;
    static constexpr u32 NO_GUID = 999;
    // The owner of a detached reaction: no entity has it.
    static constexpr u32 DETACHED_GUID = 1;

    // Forgets the level's code and frees the slot without stopping it.
    static void ResetForNewLevel();
    // Stops the slot's playback.
    static void Shutdown();
    // The current level's file name without its folders; never null.
    static const char* GetCurrentLevelFilename();
    // "" for values outside the table.
    static const char* GetActionString(int eAction);
    // The first character row with the key, or -1.
    static int GetMappingIndexForChar(unsigned int uKey);
    // Null for an index outside the table.
    static const char* GetDialogueQVCharacterName(int iIndex);
    static bool IsAnnouncer(const char* pszName);
    // The hash of the stored event for the character in this level, else of
    // its level-independent event; 0 when neither is stored.
    static unsigned int FindDialogueEventHashForCharacterAction(const char* pszCharacter, const char* pszAction);
    // The same for the first of the level's announcers that has one.
    static unsigned int FindDialogueEventHashForAnnouncerAction(const char* pszAction);
    static bool IsDialogueEventStillPlaying(unsigned int uGUID);
    // True when the reaction started (or the dialogue system refused it
    // after the slot was given to it).
    static bool PlayDialogueEvent(unsigned int uEventHash, unsigned int uGUID, bool bInterruptOwn, bool bDetached);
    // Plays the event when the entity is within reach of a player (or is no
    // client physical object at all).
    static bool PlayDialogueEventIfInRange(const Orvan_Dialogue_Event* pxEvent, unsigned int uGUID, int* piHandle);

    struct LevelNameMapping
    {
        // Null for an episode's row: the episode's level-file code in use.
        const char* pszPrefix;
        const char* pszCode;
        const char* const* ppszAnnouncers;
        u32 uAnnouncerCount;
    };
    struct CharacterNameMapping
    {
        // The character's internal name, whose hash is the row's key (null:
        // key 0).
        const char* pszInternalName;
        const char* pszDialogueName;
    };
    static const LevelNameMapping* GetLevelRow();

    // The player the last taunt was aimed at; 999 for none.
    static inline unsigned int s_uTauntedPlayerGuid = NO_GUID;
    static inline int s_iEventHandle = -1;
    static inline float s_fEventPriority = 0.0f;
    static inline unsigned int s_uEventGuid = NO_GUID;

private:
    static void FreeSlot();
};

extern const Dosk_Dialogue_Manager::LevelNameMapping g_axDOSK_DIALOGUE_LEVELNAMEMAPPINGS[Dosk_Dialogue_Manager::LEVEL_ROWS];
extern const Dosk_Dialogue_Manager::CharacterNameMapping
    g_axDOSK_DIALOGUE_CHARACTERNAMEMAPPINGS[Dosk_Dialogue_Manager::CHARACTER_ROWS];
extern const char* const g_Dosk_Dialogue_ActionNames[DOSK_DIALOGUE_ACTION_COUNT];
