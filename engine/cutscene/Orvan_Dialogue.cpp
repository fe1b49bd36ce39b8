/*
 * Builds dialogue events, lines and line templates from chunk records and keeps them in three
 * trees keyed by name hash. Each Process method reads a bounded body into a new object, which
 * belongs to a local unique_ptr until the store accepts it. References between objects are looked
 * up while reading, so templates must be loaded before the lines that use them, and lines and
 * events before the events that list them. Objects present at SetResetPoint outlive Reset, while
 * Shutdown deletes everything.
 */
#include "engine/cutscene/Orvan_Dialogue.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrimeSearch.h"
#include "engine/cutscene/Orvan_Dialogue_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Set while the store empties itself whole: objects then leave their trees
// to the reset that follows.
bool g_bShuttingDown = false;

constexpr u32 NAME_BUFFER = 128;

// Reads a name into the 128-byte buffer; its hash, or false when cut.
bool ReadNameHash(Orvan_Chunk_Stream& rxBody, u32& ruHash)
{
    char acName[NAME_BUFFER];
    if (!rxBody.ReadString(acName, sizeof acName))
        return false;
    // A null string is recognised by its marker word in the first four bytes and hashed as an
    // empty name, so callers need one test for both.
    ruHash = Orvan_GetHashID(Orvan_BE_ReadU32(acName) == Orvan_Chunk_Stream::NULL_STRING_WORD ? "" : acName);
    return true;
}

// The text is read to move on to the next field and then dropped; callers learn just whether the
// read worked.
bool SkipString(Orvan_Chunk_Stream& rxBody)
{
    char acSkipped[4];
    return rxBody.ReadString(acSkipped, sizeof acSkipped) != 0;
}

// The trees hold pointers, so a lookup yields the address of a slot. An absent hash gives null
// here instead of a slot to dereference.
template <class T> T* Find(const Orvan_TemplateHashTree<T*>& rxTree, u32 uHash)
{
    T* const* ppx = rxTree.GetDataByHash(uHash, false);
    return ppx ? *ppx : nullptr;
}

// When the tree gives no slot, nothing is stored and the caller still owns the object.
template <class T> bool Insert(Orvan_TemplateHashTree<T*>& rxTree, T* pxObject, u32 uHash)
{
    T** ppxSlot = rxTree.Insert(uHash);
    if (!ppxSlot)
        return false;
    *ppxSlot = pxObject;
    return true;
}
} // namespace

// --- Objects ---------------------------------------------------------------------------

Orvan_Sound_Mixer_Channel* Orvan_Dialogue_Line_Template::GetMixerChannel()
{
    // Looked up on first use and then kept. A miss clears the hash, so the search is not repeated
    // on later calls, and a channel that appears afterwards will not be found by this template.
    if (!m_pxMixerChannel && m_uMixerChannelHash != 0)
    {
        m_pxMixerChannel = Orvan_Sound_Mixer_System::FindChannelInternal(m_uMixerChannelHash);
        if (!m_pxMixerChannel)
            m_uMixerChannelHash = 0;
    }
    return m_pxMixerChannel;
}

// Tells the dialogue system before the line goes, so that it can stop referring to it as the
// current line.
Orvan_Dialogue_Line::~Orvan_Dialogue_Line()
{
    Orvan_Dialogue_System::RemoveCurrentDialogueLine(this);
}

unsigned int Orvan_Dialogue_Line::GetSoundID() const
{
    return static_cast<unsigned int>(Orvan_Sound_System::GetSoundIDFromHash(m_uSoundNameHash));
}

// Counts up to the first zero, so the terminator added on loading is left out: 'H', 'i', 0 gives
// 2. An empty subtitle gives 0.
u32 Orvan_Dialogue_Line::GetSubtitleLength() const
{
    u32 n = 0;
    while (n < m_axSubtitle.size() && m_axSubtitle[n] != 0)
        ++n;
    return n;
}

Orvan_Dialogue_Event::Orvan_Dialogue_Event(u32 uNameHash) : Orvan_Dialogue_Playable(uNameHash) {}

Orvan_Dialogue_Event::~Orvan_Dialogue_Event() = default;

// Returns the first block with the id, or null. The event keeps ownership, so the pointer must not
// outlive it.
const Orvan_StaticMessageBlock* Orvan_Dialogue_Event::FindBlock(u32 uID) const
{
    for (const Block& rxBlock : m_axBlocks)
        if (rxBlock.uID == uID)
            return rxBlock.pxBlock.get();
    return nullptr;
}

// --- The store ---------------------------------------------------------------------------

Orvan_Dialogue_Handler::~Orvan_Dialogue_Handler() = default;

Orvan_Dialogue_Event* Orvan_Dialogue_Handler::FindEvent(unsigned int uHash) const
{
    return Find(m_xEvents, uHash);
}

Orvan_Dialogue_Line* Orvan_Dialogue_Handler::FindLine(unsigned int uHash) const
{
    return Find(m_xLines, uHash);
}

Orvan_Dialogue_Line_Template* Orvan_Dialogue_Handler::FindLineTemplate(unsigned int uHash) const
{
    return Find(m_xTemplates, uHash);
}

// On true the store owns the object and will delete it in Reset or Shutdown. On false ownership
// stays with the caller; the other two overloads work the same way.
bool Orvan_Dialogue_Handler::Add(Orvan_Dialogue_Event* pxEvent)
{
    return Insert(m_xEvents, pxEvent, pxEvent->GetNameHash());
}

bool Orvan_Dialogue_Handler::Add(Orvan_Dialogue_Line* pxLine)
{
    return Insert(m_xLines, pxLine, pxLine->GetNameHash());
}

bool Orvan_Dialogue_Handler::Add(Orvan_Dialogue_Line_Template* pxTemplate)
{
    return Insert(m_xTemplates, pxTemplate, pxTemplate->m_uNameHash);
}

// Takes the entry out of the tree without deleting the object. During Shutdown it does nothing, as
// the tree is being walked and is then emptied in one go.
void Orvan_Dialogue_Handler::RemoveEvent(u32 uHash)
{
    if (!g_bShuttingDown)
        m_xEvents.Remove(uHash);
}

void Orvan_Dialogue_Handler::RemoveLine(u32 uHash)
{
    if (!g_bShuttingDown)
        m_xLines.Remove(uHash);
}

// Marks what is stored now as permanent. Objects added later lack the mark unless this is called
// again, and those are the ones Reset deletes.
void Orvan_Dialogue_Handler::SetResetPoint()
{
    m_xEvents.Traverse([](unsigned int, Orvan_Dialogue_Event** pp) { (*pp)->m_bPermanent = true; });
    m_xLines.Traverse([](unsigned int, Orvan_Dialogue_Line** pp) { (*pp)->m_bPermanent = true; });
    m_xTemplates.Traverse([](unsigned int, Orvan_Dialogue_Line_Template** pp) { (*pp)->m_bPermanent = true; });
}

void Orvan_Dialogue_Handler::ResetInGameState()
{
    m_xEvents.Traverse([](unsigned int, Orvan_Dialogue_Event** pp) { (*pp)->m_iLastIndex = -1; });
}

// Deletions while a tree is walked: the removals wait for the walk's end.
static Orvan_Dialogue_Handler* s_pxWalked = nullptr;

void Orvan_Dialogue_Handler::Reset()
{
    // The callbacks capture nothing, so they reach the store through this static pointer.
    s_pxWalked = this;
    // Events go before lines and lines before templates, so holders of pointers are deleted before
    // what they point to. The hash comes from the walk, not from the object, which no longer
    // exists when its entry is removed.
    m_xEvents.Traverse([](unsigned int uHash, Orvan_Dialogue_Event** pp) {
        if (!(*pp)->m_bPermanent)
        {
            delete *pp;
            s_pxWalked->RemoveEvent(uHash);
        }
    });
    m_xLines.Traverse([](unsigned int uHash, Orvan_Dialogue_Line** pp) {
        if (!(*pp)->m_bPermanent)
        {
            delete *pp;
            s_pxWalked->RemoveLine(uHash);
        }
    });
    m_xTemplates.Traverse([](unsigned int uHash, Orvan_Dialogue_Line_Template** pp) {
        if (!(*pp)->m_bPermanent)
        {
            delete *pp;
            s_pxWalked->m_xTemplates.Remove(uHash);
        }
    });
}

void Orvan_Dialogue_Handler::Shutdown()
{
    // Set before the first deletion, so that removals requested while objects are destroyed leave
    // the trees alone. Until each tree is reset its slots hold pointers to deleted objects. The
    // flag is cleared at the end, which lets the store take removals again.
    g_bShuttingDown = true;
    m_xEvents.Traverse([](unsigned int, Orvan_Dialogue_Event** pp) { delete *pp; });
    m_xEvents.Reset();
    m_xLines.Traverse([](unsigned int, Orvan_Dialogue_Line** pp) { delete *pp; });
    m_xLines.Reset();
    m_xTemplates.Traverse([](unsigned int, Orvan_Dialogue_Line_Template** pp) { delete *pp; });
    m_xTemplates.Reset();
    g_bShuttingDown = false;
}

// --- DLEV --------------------------------------------------------------------------------

int Orvan_Chunk_Dialogue_Event::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Dialogue_Event::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > MAX_VERSION)
        return 0;
    Orvan_Dialogue_Handler& h = Orvan_Dialogue_System::s_xStorageHandler;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(BASE_LENGTH));
    u32 uHash = 0;
    // A name that is already stored is refused with 0, so the first record loaded under it stays.
    if (!ReadNameHash(xBody, uHash) || h.FindEvent(uHash))
        return 0;
    std::unique_ptr<Orvan_Dialogue_Event> pxEvent(new (std::nothrow) Orvan_Dialogue_Event(uHash));
    if (!pxEvent)
        return 0;
    i32 iMode = 0;
    float fIgnored = 0.0f;
    u8 ucChance = 100;
    u8 ucPriority = 100;
    bool bIgnored = false;
    // Ignored fields still have to be read, since they sit between the ones that are kept.
    xBody >> iMode >> fIgnored >> ucChance >> ucPriority >> bIgnored;
    pxEvent->m_uMode = static_cast<u32>(iMode);
    pxEvent->m_ucChance = ucChance;
    // The stored byte is reinterpreted as signed, so 200 becomes -56.
    pxEvent->m_cPriority = static_cast<i8>(ucPriority);
    if (m_uVersion >= 1)
    {
        u32 uBlocks = 0;
        xBody >> uBlocks;
        // A block takes its id, its name and a 16-byte block header at least.
        if (!xBody.Fits(uBlocks, 24))
        {
            Orvan_CommandConsole::Printf("DLEV: %u message blocks do not fit the record", uBlocks);
            return 0;
        }
        // A failure inside this loop returns at once, and the unique pointers free the event with
        // the blocks gathered so far.
        for (u32 i = 0; i < uBlocks; ++i)
        {
            Orvan_Dialogue_Event::Block xBlock;
            xBlock.pxBlock.reset(new (std::nothrow) Orvan_StaticMessageBlock);
            if (!xBlock.pxBlock)
                return 0;
            xBody >> xBlock.uID;
            if (!SkipString(xBody) || !xBlock.pxBlock->ReadFromChunkStream(xBody))
                return 0;
            pxEvent->m_axBlocks.push_back(std::move(xBlock));
        }
        xBody >> pxEvent->m_uStartMessage;
    }
    if (m_uVersion >= 4)
        xBody >> pxEvent->m_uEndMessage;
    u32 uEntries = 0;
    // The least entry is three four-byte fields and a weight byte, before what later versions add.
    // The count is tested against this before it sizes the list.
    xBody >> uEntries;
    // An entry takes 13 bytes at least.
    if (xBody.HasFailed() || !xBody.Fits(uEntries, 13))
    {
        Orvan_CommandConsole::Printf("DLEV: %u entries do not fit the record", uEntries);
        return 0;
    }
    pxEvent->m_axEntries.reserve(uEntries);
    for (u32 i = 0; i < uEntries; ++i)
    {
        u32 uTarget = 0;
        i32 iKind = 0;
        Orvan_Dialogue_Event::Entry xEntry = {nullptr, 0.0f, 0, 0, 0};
        xBody >> uTarget >> iKind >> xEntry.fDelay >> xEntry.ucWeight;
        if (m_uVersion >= 1)
            xBody >> xEntry.uStartMessage;
        if (m_uVersion >= 2)
            xBody >> xEntry.uEndMessage;
        if (m_uVersion >= 3 && !SkipString(xBody))
            return 0;
        // Kind 0 names a line, other values name an event. An event cannot find itself, as it is
        // not in the store yet.
        if (iKind == 0)
            xEntry.pxPlayable = h.FindLine(uTarget);
        else
            xEntry.pxPlayable = h.FindEvent(uTarget);
        // Targets that are not loaded are dropped without a message, so the list can be shorter
        // than the record's count, and indices refer to the kept entries.
        if (xEntry.pxPlayable)
            pxEvent->m_axEntries.push_back(xEntry);
    }
    SkipString(xBody);
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("DLEV: a dialogue event is cut short");
        return 0;
    }
    // Built after the unknown targets are gone, so its size matches the list: five entries with
    // one unknown give 4. It stays null for an empty list, for other modes or when memory runs
    // out.
    if (pxEvent->m_uMode == Orvan_Dialogue_Event::MODE_SHUFFLE && !pxEvent->m_axEntries.empty())
        pxEvent->m_pxShuffle.reset(new (std::nothrow) Orvan_PrimeSearch(static_cast<int>(pxEvent->m_axEntries.size())));
    if (!h.Add(pxEvent.get()))
        return 0;
    // Release must follow a successful Add; with the order reversed, a refused event would have no
    // owner.
    pxEvent.release();
    return 1;
}

// --- DLLT --------------------------------------------------------------------------------

int Orvan_Chunk_Dialogue_Line_Template::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Dialogue_Line_Template::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > MAX_VERSION)
        return 0;
    Orvan_Dialogue_Handler& h = Orvan_Dialogue_System::s_xStorageHandler;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(BASE_LENGTH));
    u32 uHash = 0;
    if (!ReadNameHash(xBody, uHash) || h.FindLineTemplate(uHash))
        return 0;
    std::unique_ptr<Orvan_Dialogue_Line_Template> pxTemplate(new (std::nothrow) Orvan_Dialogue_Line_Template(uHash));
    if (!pxTemplate)
        return 0;
    u32 uChannel = 0;
    if (!ReadNameHash(xBody, uChannel))
        return 0;
    // An empty channel name becomes 0, which GetMixerChannel takes as no channel and does not
    // search for.
    pxTemplate->m_uMixerChannelHash = uChannel == Orvan_GetHashID("") ? 0 : uChannel;
    float fIgnored = 0.0f;
    bool bIgnored = false;
    unsigned short uIgnored = 0;
    xBody >> pxTemplate->m_fVolume >> pxTemplate->m_fInnerRadius >> pxTemplate->m_fOuterRadius >> fIgnored >>
        pxTemplate->m_b2D >> bIgnored;
    // Fields that came with later versions sit in the middle of the record, so the version tests
    // must stay in this reading order.
    if (m_uVersion >= 1)
        xBody >> pxTemplate->m_bNoSubtitle;
    xBody >> uIgnored >> uIgnored;
    if (m_uVersion >= 2)
        xBody >> bIgnored;
    if (xBody.HasFailed() || !h.Add(pxTemplate.get()))
        return 0;
    pxTemplate.release();
    return 1;
}

// --- DLLN --------------------------------------------------------------------------------

int Orvan_Chunk_Dialogue_Line::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_Dialogue_Line::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > MAX_VERSION)
        return 0;
    Orvan_Dialogue_Handler& h = Orvan_Dialogue_System::s_xStorageHandler;
    Orvan_Chunk_Bounded_Stream xBody(rxStream, GetBodyLength(BASE_LENGTH));
    u32 uHash = 0;
    if (!ReadNameHash(xBody, uHash) || h.FindLine(uHash))
        return 0;
    std::unique_ptr<Orvan_Dialogue_Line> pxLine(new (std::nothrow) Orvan_Dialogue_Line(uHash));
    if (!pxLine)
        return 0;
    u32 uTemplate = 0;
    xBody >> pxLine->m_uCharacterID >> uTemplate >> pxLine->m_uSoundNameHash;
    if (m_uVersion >= 1)
        xBody >> pxLine->m_uAnimationID;
    if (m_uVersion >= 2)
        xBody >> pxLine->m_fDuration;
    // Null when the template is not loaded; the line is stored all the same, and this method does
    // not look again.
    pxLine->m_pxTemplate = h.FindLineTemplate(uTemplate);
    i32 n = 0;
    xBody >> n;
    // The sign is tested before the cast, since -1 would turn into 4294967295 units.
    if (xBody.HasFailed() || n < 0 || !xBody.Fits(static_cast<u32>(n), 2))
    {
        Orvan_CommandConsole::Printf("DLLN: a subtitle of %d units does not fit the record", n);
        return 0;
    }
    if (n > 0)
    {
        // Always terminated, whatever the record's last unit is.
        pxLine->m_axSubtitle.assign(static_cast<size_t>(n) + 1, 0);
        for (i32 i = 0; i < n; ++i)
        {
            // Units are 16 bits wide in the record, so each is read at that width and then
            // converted to whatever width Orvan_WChar has.
            unsigned short u = 0;
            xBody >> u;
            pxLine->m_axSubtitle[i] = static_cast<Orvan_WChar>(u);
        }
    }
    // Reads in the loop are not tested one by one; a failure among them is caught here, before the
    // line enters the store.
    if (xBody.HasFailed() || !h.Add(pxLine.get()))
        return 0;
    pxLine.release();
    return 1;
}
