/*
 * Keeps pages of localised text, each found by a page hash and holding strings found by a text
 * hash. Process reads a chunk into a temporary string set, builds a page with NewPage and
 * AddString, and hands it to InsertPage, after which GetString can find it. One lock guards the
 * page tree. Pages that are replaced or unloaded go to Orvan_DeferredFree rather than being
 * deleted at once, because their text may still be in use. Shutdown deletes the pages left in the
 * tree and then frees those still waiting.
 */
#include "engine/files/Orvan_HashedLocalisedText.h"

#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_LocalisedText.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_HashedLocalisedText_Page*> Orvan_HashedLocalisedText::s_xPageTree;

namespace
{
// A local static is built on first use, so the lock exists before anyone takes it, whatever order
// the program's globals are built in.
Orvan_Mutex& PageLock()
{
    static Orvan_Mutex s_xLock;
    return s_xLock;
}

// Gives null both for a hash with no entry and for an entry without a page. The caller must hold
// PageLock.
Orvan_HashedLocalisedText_Page* FindPage(unsigned int uPageHash)
{
    Orvan_HashedLocalisedText_Page** ppxPage = Orvan_HashedLocalisedText::s_xPageTree.GetDataByHash(uPageHash, true);
    return ppxPage != nullptr ? *ppxPage : nullptr;
}
} // namespace

// Process points the strings into m_pwszTextBuffer, so the array of pointers is freed but not the
// strings one by one.
Orvan_HashedLocalisedText_Page::~Orvan_HashedLocalisedText_Page()
{
    delete[] m_ppwszStrings;
    delete[] m_pwszTextBuffer;
    delete m_pxTextTree;
}

// The index the tree gives a hash is also its slot in m_ppwszStrings. The array has m_uStringCount
// slots, so a page already holding that many hashes takes no more. The text is not copied and must
// live as long as the page.
void Orvan_HashedLocalisedText_Page::AddString(unsigned int uTextHash, Orvan_WChar* pwszText)
{
    if (m_pxTextTree == nullptr || m_ppwszStrings == nullptr || m_pxTextTree->GetCount() >= m_uStringCount)
    {
        return;
    }
    const i32 iIndex = m_pxTextTree->Insert(uTextHash);
    if (iIndex >= 0)
    {
        m_ppwszStrings[iIndex] = pwszText;
    }
}

const Orvan_WChar* Orvan_HashedLocalisedText_Page::Find(unsigned int uTextHash) const
{
    if (m_pxTextTree == nullptr || m_ppwszStrings == nullptr)
    {
        return nullptr;
    }
    const i32 iIndex = m_pxTextTree->Find(uTextHash);
    return iIndex >= 0 ? m_ppwszStrings[iIndex] : nullptr;
}

void Orvan_HashedLocalisedText::Initialise() {}

Orvan_HashedLocalisedText_Page* Orvan_HashedLocalisedText::NewPage(int iCount, unsigned int uTextBytes)
{
    if (iCount <= 0)
    {
        return nullptr;
    }
    Orvan_HashedLocalisedText_Page* pxPage = new (std::nothrow) Orvan_HashedLocalisedText_Page;
    if (pxPage == nullptr)
    {
        return nullptr;
    }
    // Two bytes make a character, and one more is added: 10 bytes of text give 6 characters. The
    // buffer starts zeroed, so the spare one ends the text.
    const u32 uChars = uTextBytes / 2 + 1;
    pxPage->m_uStringCount = static_cast<u32>(iCount);
    pxPage->m_ppwszStrings = new (std::nothrow) Orvan_WChar*[static_cast<u32>(iCount)]();
    pxPage->m_pwszTextBuffer = new (std::nothrow) Orvan_WChar[uChars]();
    pxPage->m_pxTextTree = new (std::nothrow) Orvan_HashTree;
    // All three allocations are stored before this test, so deleting the page frees whichever of
    // them succeeded.
    if (pxPage->m_ppwszStrings == nullptr || pxPage->m_pwszTextBuffer == nullptr || pxPage->m_pxTextTree == nullptr)
    {
        delete pxPage;
        return nullptr;
    }
    return pxPage;
}

// On true the tree owns the page; on false it still belongs to the caller, who must delete it.
bool Orvan_HashedLocalisedText::InsertPage(unsigned int uPageHash, Orvan_HashedLocalisedText_Page* pxPage)
{
    Orvan_MutexLock xGuard(PageLock());
    // A page loaded again replaces the old one in its own entry; the old one
    // may be drawn from until the frame ends.
    if (Orvan_HashedLocalisedText_Page** ppxEntry = s_xPageTree.GetDataByHash(uPageHash, true))
    {
        Orvan_DeferredFree::Delete(*ppxEntry);
        *ppxEntry = pxPage;
        return true;
    }
    Orvan_HashedLocalisedText_Page** ppxEntry = s_xPageTree.Insert(uPageHash);
    if (ppxEntry == nullptr)
    {
        return false;
    }
    *ppxEntry = pxPage;
    return true;
}

Orvan_HashedLocalisedText_Page* Orvan_HashedLocalisedText::AllocateStorage(unsigned int uPageHash, int iCount,
                                                                           unsigned int uTextBytes)
{
    Orvan_HashedLocalisedText_Page* pxPage = NewPage(iCount, uTextBytes);
    if (pxPage != nullptr && !InsertPage(uPageHash, pxPage))
    {
        delete pxPage;
        return nullptr;
    }
    return pxPage;
}

// The lock covers the look-up, not the use of the text. The pointer stays good after a reload only
// until the deferred free, so callers should ask again each frame rather than keep it.
const Orvan_WChar* Orvan_HashedLocalisedText::GetString(unsigned int uPageHash, unsigned int uTextHash)
{
    Orvan_MutexLock xGuard(PageLock());
    const Orvan_HashedLocalisedText_Page* pxPage = FindPage(uPageHash);
    return pxPage != nullptr ? pxPage->Find(uTextHash) : nullptr;
}

bool Orvan_HashedLocalisedText::IsValidString(unsigned int uPageHash, unsigned int uTextHash)
{
    return GetString(uPageHash, uTextHash) != nullptr;
}

void Orvan_HashedLocalisedText::UnloadPage(unsigned int uPageHash)
{
    Orvan_MutexLock xGuard(PageLock());
    Orvan_HashedLocalisedText_Page** ppxEntry = s_xPageTree.GetDataByHash(uPageHash, false);
    if (ppxEntry == nullptr)
    {
        return;
    }
    Orvan_DeferredFree::Delete(*ppxEntry);
    *ppxEntry = nullptr;
    s_xPageTree.Remove(uPageHash);
}

// Unlike UnloadPage, this passes the page to the caller, who then owns it. The entry is emptied
// and removed under the same lock, so no look-up finds the page afterwards.
Orvan_HashedLocalisedText_Page* Orvan_HashedLocalisedText::TakePage(unsigned int uPageHash)
{
    Orvan_MutexLock xGuard(PageLock());
    Orvan_HashedLocalisedText_Page** ppxEntry = s_xPageTree.GetDataByHash(uPageHash, false);
    if (ppxEntry == nullptr)
    {
        return nullptr;
    }
    Orvan_HashedLocalisedText_Page* pxPage = *ppxEntry;
    *ppxEntry = nullptr;
    s_xPageTree.Remove(uPageHash);
    return pxPage;
}

// The callback for Traverse in Shutdown. It deletes at once, without waiting for the frame to end.
void Orvan_HashedLocalisedText::DeletePage(unsigned int, Orvan_HashedLocalisedText_Page** ppxPage)
{
    delete *ppxPage;
    *ppxPage = nullptr;
}

void Orvan_HashedLocalisedText::Shutdown()
{
    {
        Orvan_MutexLock xGuard(PageLock());
        s_xPageTree.Traverse(&DeletePage);
        s_xPageTree.Reset();
    }
    Orvan_DeferredFree::FreeAll();
}

// Returns 1 when a page was stored and 0 otherwise, also for a chunk that counts no strings. From
// version 1 on, the page hash and text size come before the strings and a trailing block with its
// size comes after. Version 0 has none of these and uses a fixed page hash.
int Orvan_Chunk_HashedLocalisedText::Process(int iFile) const
{
    const u32 uCount = GetWord(4);
    if (uCount == 0 || m_uSize < HEADER_LENGTH)
    {
        return 0;
    }
    // m_uSize includes the header, and the test above keeps this subtraction from wrapping.
    u32 uBytesLeft = m_uSize - HEADER_LENGTH;
    u32 uPageHash = Orvan_HashedLocalisedText::VERSION0_PAGE_HASH;
    u64 uTextSize = 0;
    if (m_uVersion >= 1)
    {
        u32 uDeclared = 0;
        if (!Orvan_LocalisedText::ReadWord(iFile, uBytesLeft, uPageHash) ||
            !Orvan_LocalisedText::ReadWord(iFile, uBytesLeft, uDeclared))
        {
            Orvan_FileAccess::ReportBadFile(iFile, "HTXT chunk cut short");
            return 0;
        }
        uTextSize = uDeclared;
    }
    else
    {
        // Version 0: the text is what the chunk holds besides two words per string.
        const u64 uWords = static_cast<u64>(uCount) * 8;
        // With 3 strings and 100 bytes left, 24 bytes are words and 76 are text. The product is
        // taken in 64 bits because a count of 0x20000000 would wrap to 0 in 32 and pass this test.
        if (uWords > uBytesLeft)
        {
            Orvan_FileAccess::ReportBadFile(iFile, "HTXT chunk holds fewer strings than it counts");
            return 0;
        }
        uTextSize = uBytesLeft - uWords;
    }
    Orvan_LocalisedText_StringSet xSet;
    const u32 uTextRoom = uTextSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(uTextSize);
    if (!Orvan_LocalisedText::ReadStrings(iFile, uCount, true, uBytesLeft, uTextRoom, xSet))
    {
        Orvan_FileAccess::ReportBadFile(iFile, "HTXT string does not fit its chunk");
        return 0;
    }
    if (m_uVersion >= 1)
    {
        u32 uTrailing = 0;
        // The size is checked against the chunk before skipping, so that a bad value cannot carry
        // the file into the next chunk. The second limit is there because SkipData takes a signed
        // int.
        if (!Orvan_LocalisedText::ReadWord(iFile, uBytesLeft, uTrailing) || uTrailing > uBytesLeft ||
            uTrailing > 0x7FFFFFFFu ||
            (uTrailing != 0 && !Orvan_FileAccess::SkipData(iFile, static_cast<int>(uTrailing))))
        {
            Orvan_FileAccess::ReportBadFile(iFile, "HTXT trailing block does not fit its chunk");
            return 0;
        }
    }

    // Everything read: the page is filled before it replaces an older one,
    // so that readers never see it half made.
    const u32 uChars = static_cast<u32>(xSet.m_awText.size());
    Orvan_HashedLocalisedText_Page* pxPage =
        Orvan_HashedLocalisedText::NewPage(static_cast<int>(uCount), uChars * sizeof(Orvan_WChar));
    if (pxPage == nullptr)
    {
        return 0;
    }
    if (uChars != 0)
    {
        std::memcpy(pxPage->m_pwszTextBuffer, xSet.m_awText.data(), uChars * sizeof(Orvan_WChar));
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        // m_auStart holds offsets in characters, which stay valid for the copied text where
        // pointers into xSet would not.
        pxPage->AddString(xSet.m_auHash[i], pxPage->m_pwszTextBuffer + xSet.m_auStart[i]);
    }
    if (!Orvan_HashedLocalisedText::InsertPage(uPageHash, pxPage))
    {
        delete pxPage;
        return 0;
    }
    return 1;
}
