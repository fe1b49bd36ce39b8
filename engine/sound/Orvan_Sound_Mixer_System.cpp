/*
 * Turns a tree of named channels into the volume that each channel's sounds are played at. Reading
 * the SDMX chunk makes the channels first and the presets after them; the constructors enter them
 * in the hash trees, and the mixer's arrays take them over once the whole chunk is read. Setting a
 * preset writes to the channels and marks the mixer changed, and the next Update moves the fades,
 * derives the solo factor and recomputes the results. Initialise has to run before the chunk is
 * read, because reading is refused without a mixer instance.
 */
#include "engine/sound/Orvan_Sound_Mixer_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <new>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_Sound_Mixer_Channel*> g_xMixerChannelTree;
Orvan_TemplateHashTree<Orvan_Sound_Mixer_Preset*> g_xMixerPresetTree;
Orvan_Sound_Mixer* Orvan_Sound_Mixer_System::s_pxInstance = nullptr;
// While true, the destructors leave the trees alone, since Shutdown empties both itself once the
// objects are gone.
bool Orvan_Sound_Mixer_System::s_bShuttingDown = false;

namespace
{
constexpr u32 NAME_SIZE = 128;
// The smallest records: two empty strings, three floats and three flags; a
// name, a value and a count; an empty string, a hash, three floats, three
// flags.
constexpr u32 MIN_CHANNEL_BYTES = 23;
// 4 bytes for an empty name, 4 for the value and 4 for the count.
constexpr u32 MIN_PRESET_BYTES = 12;
// 4 for the empty string, 4 for the hash, 12 for the floats and 3 for the flags make 23. This is
// the size in version 0; a version 1 record has one flag more, so the figure is a lower bound for
// both.
constexpr u32 MIN_ENTRY_BYTES = 23;

void Changed()
{
    // Channels can be set with no mixer present; there is nothing to recompute then.
    if (Orvan_Sound_Mixer_System::s_pxInstance)
        Orvan_Sound_Mixer_System::s_pxInstance->m_bChanged = true;
}

void ReadSettings(Orvan_Chunk_Stream& rxStream, u32 uVersion, Orvan_Sound_Mixer_Channel_Settings& rxSettings)
{
    // The order of these reads is the order in the record. A version 0 record ends after the
    // soloed flag, and m_bIgnoreGameSpeedPitch then keeps its default of false.
    rxStream >> rxSettings.m_fVolume >> rxSettings.m_fValueA >> rxSettings.m_fValueB >> rxSettings.m_bFlag >>
        rxSettings.m_bMuted >> rxSettings.m_bSoloed;
    if (uVersion >= 1)
        rxStream >> rxSettings.m_bIgnoreGameSpeedPitch;
}

template <class T> void Enter(Orvan_TemplateHashTree<T*>& rxTree, u32 uHash, T* pxValue)
{
    // When Insert gives no slot the tree stays as it was, so of two objects with the same name the
    // first remains the one that lookups find.
    if (T** ppxSlot = rxTree.Insert(uHash))
        *ppxSlot = pxValue;
}

// Removes the tree's entry only when it is this object's.
template <class T> void Leave(Orvan_TemplateHashTree<T*>& rxTree, u32 uHash, const T* pxValue)
{
    T** ppxSlot = rxTree.GetDataByHash(uHash, false);
    // A second object of the same name was never entered, and deleting it must not take away the
    // first one's entry.
    if (ppxSlot && *ppxSlot == pxValue)
        rxTree.Remove(uHash);
}
} // namespace

// ---- channels --------------------------------------------------------------------

Orvan_Sound_Mixer_Channel::Orvan_Sound_Mixer_Channel(const char* pszName) : m_uNameHash(Orvan_GetHashID(pszName))
{
    Enter(g_xMixerChannelTree, m_uNameHash, this);
}

Orvan_Sound_Mixer_Channel::~Orvan_Sound_Mixer_Channel()
{
    if (!Orvan_Sound_Mixer_System::s_bShuttingDown)
        Leave(g_xMixerChannelTree, m_uNameHash, this);
}

void Orvan_Sound_Mixer_Channel::SetOutputMixerName(const char* pszName)
{
    // The constructor has already entered this channel in the tree, so its own name can be found
    // here; that is why the result is compared with this.
    m_pxOutput = Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID(pszName));
    // A channel cannot feed itself.
    if (m_pxOutput == this)
        m_pxOutput = nullptr;
    Changed();
}

// With a fade time, the volume, mute and solo are only recorded as targets, and UpdateFade moves
// the current values towards them. The two values, the flag and the pitch setting change at once
// in either case.
void Orvan_Sound_Mixer_Channel::Set(const Orvan_Sound_Mixer_Channel_Settings& rxSettings, float fFadeTime)
{
    m_fValueA = rxSettings.m_fValueA;
    m_fValueB = rxSettings.m_fValueB;
    m_bFlag = rxSettings.m_bFlag;
    m_bIgnoreGameSpeedPitch = rxSettings.m_bIgnoreGameSpeedPitch;
    m_fFadeTime = fFadeTime;
    if (fFadeTime != 0.0f)
    {
        m_bSoloTarget = rxSettings.m_bSoloed;
        m_bMuteTarget = rxSettings.m_bMuted;
        // Starting from the current volume lets a new fade take over from one still running
        // without a jump.
        m_fFadeStartVolume = m_fVolume;
        m_fFadeEndVolume = rxSettings.m_fVolume;
        m_fFadeProgress = 0.0f;
    }
    else
    {
        if (m_bSoloed != rxSettings.m_bSoloed)
        {
            m_bSoloed = rxSettings.m_bSoloed;
            m_bSoloTarget = m_bSoloed;
            m_fSoloLevel = m_bSoloed ? 0.0f : 1.0f;
        }
        m_bMuted = rxSettings.m_bMuted;
        m_bMuteTarget = m_bMuted;
        m_fMuteLevel = m_bMuted ? 0.0f : 1.0f;
        m_fVolume = rxSettings.m_fVolume;
        m_fFadeEndVolume = rxSettings.m_fVolume;
        m_fFadeProgress = 1.0f;
    }
    Changed();
}

void Orvan_Sound_Mixer_Channel::UpdateFade()
{
    if (m_fFadeTime == 0.0f)
        return;
    // The share of the fade covered by this frame: a frame of 0.02 seconds in a fade of 2 seconds
    // gives 0.01. The levels and the progress run between 0.0 and 1.0, so a full swing takes the
    // whole fade time.
    const float fStep = Orvan_Timers::s_fFrameTime / m_fFadeTime;
    bool bMoved = false;
    // Moves one level towards 0.0 when the target is set and towards 1.0 when it is not. The flag
    // follows the level rather than the target: it is set on arrival at 0.0 and cleared once the
    // level has risen again.
    auto fnFade = [fStep, &bMoved](bool bTarget, float& rfLevel, bool& rbReached) {
        if (bTarget && rfLevel != 0.0f)
        {
            rfLevel -= fStep;
            if (!(rfLevel > 0.0f))
            {
                rfLevel = 0.0f;
                rbReached = true;
            }
            bMoved = true;
        }
        else if (!bTarget && rfLevel != 1.0f)
        {
            rfLevel += fStep;
            if (!(rfLevel < 1.0f))
                rfLevel = 1.0f;
            // Cleared as soon as the level leaves 0.0, because Update gives a muted channel no
            // volume at all and the fade back in would stay unheard until its end.
            if (rbReached && rfLevel > 0.0f)
                rbReached = false;
            bMoved = true;
        }
    };
    fnFade(m_bSoloTarget, m_fSoloLevel, m_bSoloed);
    fnFade(m_bMuteTarget, m_fMuteLevel, m_bMuted);
    if (m_fFadeProgress != 1.0f)
    {
        m_fFadeProgress += fStep;
        if (!(m_fFadeProgress < 1.0f))
            m_fFadeProgress = 1.0f;
        // From 1.0 to 0.5, a progress of 0.25 gives 1.0 * 0.75 + 0.5 * 0.25 = 0.875.
        m_fVolume = m_fFadeStartVolume * (1.0f - m_fFadeProgress) + m_fFadeEndVolume * m_fFadeProgress;
        bMoved = true;
    }
    // Marking the mixer changed again is what brings UpdateFade back next frame. The first pass in
    // which nothing moved sets the fade time to 0.0 and so ends the fade.
    if (bMoved)
        Changed();
    else
        m_fFadeTime = 0.0f;
}

void Orvan_Sound_Mixer_Channel::Update(float fDuck, unsigned int uStamp)
{
    // Stamped before the output is visited, so a loop of outputs would end here instead of
    // recursing without end.
    m_uUpdateStamp = uStamp;
    float fResult = m_bMuted ? 0.0f : m_fVolume;
    if (m_pxOutput)
    {
        // The output's result goes into this one, so it has to be computed in the same pass first,
        // wherever it stands in the array.
        if (m_pxOutput->m_uUpdateStamp != uStamp)
            m_pxOutput->Update(fDuck, uStamp);
        fResult *= m_pxOutput->m_fResultVolume;
    }
    // The solo level is 0.0 for a soloed channel and 1.0 for the others, and fDuck is the lowest
    // of them all. With one channel fully soloed fDuck is 0.0: that channel gets 0 + 1 - 0 = 1,
    // the others 0 + 1 - 1 = 0. Halfway, at 0.5, the soloed one stays at 1 and the others are at
    // 0.5. With none soloed the factor is 1 for each.
    m_fResultVolume = fResult * m_fMuteLevel * (fDuck + 1.0f - m_fSoloLevel);
}

// ---- presets ---------------------------------------------------------------------

Orvan_Sound_Mixer_Preset::Orvan_Sound_Mixer_Preset(const char* pszName) : m_uNameHash(Orvan_GetHashID(pszName))
{
    Enter(g_xMixerPresetTree, m_uNameHash, this);
}

Orvan_Sound_Mixer_Preset::~Orvan_Sound_Mixer_Preset()
{
    // The preset owns its entries, and the count covers just those already made, so a half-read
    // preset can be deleted too.
    for (u32 i = 0; i < m_uEntryCount; ++i)
        delete m_ppxEntries[i];
    delete[] m_ppxEntries;
    if (!Orvan_Sound_Mixer_System::s_bShuttingDown)
        Leave(g_xMixerPresetTree, m_uNameHash, this);
}

// ---- the mixer ---------------------------------------------------------------------

Orvan_Sound_Mixer::~Orvan_Sound_Mixer()
{
    // Frees the arrays alone; the channels and presets in them are deleted by Shutdown beforehand.
    delete[] m_ppxChannels;
    delete[] m_ppxPresets;
}

bool Orvan_Sound_Mixer::Update()
{
    if (!m_bChanged)
        return false;
    // Cleared before the fades run, because a channel that is still fading sets it again for the
    // next frame.
    m_bChanged = false;
    float fDuck = 1.0f;
    for (u32 i = 0; i < m_uChannelCount; ++i)
    {
        m_ppxChannels[i]->UpdateFade();
        // The lowest solo level is known only after each channel has moved its fade, which is why
        // the volumes are computed in a second loop.
        if (m_ppxChannels[i]->m_fSoloLevel < fDuck)
            fDuck = m_ppxChannels[i]->m_fSoloLevel;
    }
    // A new stamp makes the results of the previous pass count as out of date.
    ++m_uUpdateStamp;
    for (u32 i = 0; i < m_uChannelCount; ++i)
    {
        Orvan_Sound_Mixer_Channel* pxChannel = m_ppxChannels[i];
        // Skips a channel that was already computed as the output of an earlier one.
        if (pxChannel->m_uUpdateStamp != m_uUpdateStamp)
            pxChannel->Update(fDuck, m_uUpdateStamp);
        pxChannel->m_fResultVolume *= m_fMasterVolume;
    }
    return true;
}

namespace
{
// Prints a channel's own volume and the volume its sounds are played at.
bool ConsoleCmd_MixerVolume(const char* pszName, bool bNoArgument, bool bHelp)
{
    if (bHelp || bNoArgument || !pszName)
    {
        Orvan_CommandConsole::Printf("Sound.MixerVolume CHANNEL: prints the mixer channel's volume");
        return true;
    }
    const Orvan_Sound_Mixer_Channel* pxChannel = Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID(pszName));
    if (!pxChannel)
    {
        Orvan_CommandConsole::Printf("Sound.MixerVolume: no mixer channel %s", pszName);
        return true;
    }
    Orvan_CommandConsole::Printf("Mixer channel %s: %.2f (played at %.2f)", pszName, static_cast<double>(pxChannel->m_fVolume),
                                 static_cast<double>(Orvan_Sound_Mixer_System::GetMixerVolume(pxChannel)));
    return true;
}
} // namespace

void Orvan_Sound_Mixer_System::Initialise()
{
    if (!s_pxInstance)
        s_pxInstance = new Orvan_Sound_Mixer();
    Orvan_CommandConsole::AddCmd(u"Sound.MixerVolume", ConsoleCmd_MixerVolume, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

bool Orvan_Sound_Mixer_System::Update() { return s_pxInstance && s_pxInstance->Update(); }

// A channel that the default preset has no entry for keeps its settings.
void Orvan_Sound_Mixer_System::Reset() { SetPreset(DEFAULT_PRESET_HASH, 0.0f); }

void Orvan_Sound_Mixer_System::DeleteChannel(unsigned int, Orvan_Sound_Mixer_Channel** ppxChannel)
{
    delete *ppxChannel;
    *ppxChannel = nullptr;
}

void Orvan_Sound_Mixer_System::DeletePreset(unsigned int, Orvan_Sound_Mixer_Preset** ppxPreset)
{
    delete *ppxPreset;
    *ppxPreset = nullptr;
}

void Orvan_Sound_Mixer_System::Shutdown()
{
    // Set before the first delete, so that the destructors do not remove entries one by one.
    s_bShuttingDown = true;
    // The mixer's arrays hold every preset and channel; the trees only the
    // first of each name.
    if (s_pxInstance)
    {
        for (u32 i = 0; i < s_pxInstance->m_uPresetCount; ++i)
            DeletePreset(0, &s_pxInstance->m_ppxPresets[i]);
        for (u32 i = 0; i < s_pxInstance->m_uChannelCount; ++i)
            DeleteChannel(0, &s_pxInstance->m_ppxChannels[i]);
    }
    // Until here the trees still hold pointers to the deleted objects, so nothing may look up a
    // channel or preset between the deletes and these calls.
    g_xMixerPresetTree.Reset();
    g_xMixerChannelTree.Reset();
    delete s_pxInstance;
    s_pxInstance = nullptr;
    s_bShuttingDown = false;
}

Orvan_Sound_Mixer_Channel* Orvan_Sound_Mixer_System::FindChannelInternal(unsigned int uHash)
{
    Orvan_Sound_Mixer_Channel** ppxChannel = g_xMixerChannelTree.GetDataByHash(uHash, true);
    return ppxChannel ? *ppxChannel : nullptr;
}

bool Orvan_Sound_Mixer_System::SetPreset(unsigned int uPresetHash, float fFadeTime)
{
    Orvan_Sound_Mixer_Preset** ppxPreset = g_xMixerPresetTree.GetDataByHash(uPresetHash, true);
    if (!ppxPreset || !*ppxPreset)
        return false;
    const Orvan_Sound_Mixer_Preset& rxPreset = **ppxPreset;
    // An entry whose hash matches no channel is skipped, and the call still returns true.
    for (u32 i = 0; i < rxPreset.m_uEntryCount; ++i)
    {
        if (Orvan_Sound_Mixer_Channel* pxChannel = FindChannelInternal(rxPreset.m_ppxEntries[i]->m_uChannelHash))
            pxChannel->Set(*rxPreset.m_ppxEntries[i], fFadeTime);
    }
    return true;
}

float Orvan_Sound_Mixer_System::GetMixerVolume(const Orvan_Sound_Mixer_Channel* pxChannel)
{
    // This is the value of the last recomputation; a change made since then shows after the next
    // Update.
    if (pxChannel)
        return pxChannel->m_fResultVolume;
    return s_pxInstance ? s_pxInstance->m_fMasterVolume : 1.0f;
}

bool Orvan_Sound_Mixer_System::IsIgnoreGameSpeedPitch(const Orvan_Sound_Mixer_Channel* pxChannel)
{
    return pxChannel && pxChannel->m_bIgnoreGameSpeedPitch;
}

void Orvan_Sound_Mixer_System::SetChanged() { Changed(); }

// ---- SDMX ------------------------------------------------------------------------------

int Orvan_Chunk_SoundEvent_Mixer::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_SoundEvent_Mixer::Process(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_SoundDataLock xLock;
    Orvan_Sound_Mixer* pxMixer = Orvan_Sound_Mixer_System::s_pxInstance;
    if (m_uVersion > 1 || !pxMixer || pxMixer->m_uChannelCount != 0)
        return 0;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(HEADER_LENGTH));
    f32 fMaster = 1.0f;
    u32 uChannelCount = 0;
    xBody >> fMaster >> uChannelCount;
    // Each count is checked against the bytes that are left before it sizes an allocation or a
    // loop, so a damaged count cannot ask for more records than the chunk could hold.
    if (xBody.HasFailed() || !xBody.Fits(uChannelCount, MIN_CHANNEL_BYTES))
    {
        Orvan_CommandConsole::Printf("SDMX: %u channels do not fit the chunk", uChannelCount);
        return 0;
    }
    // Everything is made aside and kept only when the whole chunk was read.
    std::vector<Orvan_Sound_Mixer_Channel*> axChannels;
    std::vector<Orvan_Sound_Mixer_Preset*> axPresets;
    // Undoes a partial load. The destructors also take the objects out of the trees, as no
    // shutdown is running, so a later chunk can use the same names. It returns 0 for the caller to
    // pass on.
    auto fnRefuse = [&axChannels, &axPresets](const char* pszWhy) {
        for (Orvan_Sound_Mixer_Preset* pxPreset : axPresets)
            delete pxPreset;
        // A channel's output was made before it, so going backwards deletes the users of an output
        // first.
        for (auto it = axChannels.rbegin(); it != axChannels.rend(); ++it)
            delete *it;
        Orvan_CommandConsole::Printf("SDMX: %s; no mixer is made", pszWhy);
        return 0;
    };
    axChannels.reserve(uChannelCount);
    char acName[NAME_SIZE];
    char acOutput[NAME_SIZE];
    for (u32 i = 0; i < uChannelCount; ++i)
    {
        xBody.ReadString(acName, NAME_SIZE);
        xBody.ReadString(acOutput, NAME_SIZE);
        Orvan_Sound_Mixer_Channel_Settings xSettings;
        ReadSettings(xBody, m_uVersion, xSettings);
        if (xBody.HasFailed())
            return fnRefuse("the chunk breaks off in a channel");
        Orvan_Sound_Mixer_Channel* pxChannel = new Orvan_Sound_Mixer_Channel(acName);
        axChannels.push_back(pxChannel);
        // Has to happen while reading, in file order: an output that comes later in the chunk is
        // not found, and the channel is left without one.
        pxChannel->SetOutputMixerName(acOutput);
        pxChannel->Set(xSettings, 0.0f);
    }
    u32 uPresetCount = 0;
    xBody >> uPresetCount;
    if (xBody.HasFailed() || !xBody.Fits(uPresetCount, MIN_PRESET_BYTES))
        return fnRefuse("its presets do not fit the chunk");
    for (u32 i = 0; i < uPresetCount; ++i)
    {
        xBody.ReadString(acName, NAME_SIZE);
        f32 fValue = 0.0f;
        u32 uEntryCount = 0;
        xBody >> fValue >> uEntryCount;
        if (xBody.HasFailed() || !xBody.Fits(uEntryCount, MIN_ENTRY_BYTES))
            return fnRefuse("a preset does not fit the chunk");
        Orvan_Sound_Mixer_Preset* pxPreset = new Orvan_Sound_Mixer_Preset(acName);
        axPresets.push_back(pxPreset);
        pxPreset->m_fValue = fValue;
        pxPreset->m_ppxEntries = new Orvan_Sound_Mixer_Channel_Settings*[uEntryCount];
        for (u32 j = 0; j < uEntryCount; ++j)
        {
            Orvan_Sound_Mixer_Channel_Settings* pxEntry = new Orvan_Sound_Mixer_Channel_Settings();
            // Counting up with each stored pointer keeps the count equal to the filled slots,
            // which the preset's destructor depends on.
            pxPreset->m_ppxEntries[pxPreset->m_uEntryCount++] = pxEntry;
            xBody.ReadString(acOutput, NAME_SIZE);
            xBody >> pxEntry->m_uChannelHash;
            ReadSettings(xBody, m_uVersion, *pxEntry);
        }
        // Checked once after the entries; those made from failed reads are deleted together with
        // their preset.
        if (xBody.HasFailed())
            return fnRefuse("the chunk breaks off in a preset");
    }
    // Past the last refusal: from here the mixer owns the objects, and Shutdown deletes them
    // through these arrays.
    pxMixer->m_fMasterVolume = fMaster;
    pxMixer->m_uChannelCount = static_cast<u32>(axChannels.size());
    pxMixer->m_ppxChannels = new Orvan_Sound_Mixer_Channel*[axChannels.size() ? axChannels.size() : 1];
    for (size_t i = 0; i < axChannels.size(); ++i)
        pxMixer->m_ppxChannels[i] = axChannels[i];
    pxMixer->m_uPresetCount = static_cast<u32>(axPresets.size());
    pxMixer->m_ppxPresets = new Orvan_Sound_Mixer_Preset*[axPresets.size() ? axPresets.size() : 1];
    for (size_t i = 0; i < axPresets.size(); ++i)
        pxMixer->m_ppxPresets[i] = axPresets[i];
    // Asks for a recomputation even when the chunk has no default preset to cause one.
    pxMixer->m_bChanged = true;
    Orvan_Sound_Mixer_System::SetPreset(Orvan_Sound_Mixer_System::DEFAULT_PRESET_HASH, 0.0f);
    return 1;
}
