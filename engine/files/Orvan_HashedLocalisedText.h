#pragma once
// Text looked up by page and text hash (HTXT chunks). A page is found by its
// page hash, a string in it by its text hash; a miss is null, never a stand-in.
// The level-loading thread loads pages while the main thread reads them, so
// the page store is locked, and a page replaced or unloaded is freed at the
// main thread's next frame boundary (Orvan_DeferredFree): a string handed out
// stays readable until the frame that took it ends. Whoever keeps a text
// longer copies it or asks again.
#include "engine/core/Orvan_HashTree.h"
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_HashedLocalisedText_Page
{
public:
    Orvan_HashedLocalisedText_Page() = default;
    ~Orvan_HashedLocalisedText_Page();
    Orvan_HashedLocalisedText_Page(const Orvan_HashedLocalisedText_Page&) = delete;
    Orvan_HashedLocalisedText_Page& operator=(const Orvan_HashedLocalisedText_Page&) = delete;

    // The first string with a hash wins; a full page drops further strings.
    void AddString(unsigned int uTextHash, Orvan_WChar* pwszText);
    const Orvan_WChar* Find(unsigned int uTextHash) const;

    u32 m_uStringCount = 0;
    Orvan_WChar** m_ppwszStrings = nullptr;  // m_uStringCount entries (owned)
    Orvan_WChar* m_pwszTextBuffer = nullptr; // the strings point into it (owned)
    Orvan_HashTree* m_pxTextTree = nullptr;  // text hash to string index (owned)
};

class Orvan_HashedLocalisedText
{
public:
    static constexpr u32 VERSION0_PAGE_HASH = 0x25C2AF8A;

    static void Initialise();
    static void Shutdown();

    // A new empty page for iCount strings and uTextBytes bytes of text,
    // replacing any page with that hash; null for a count of 0, when the page
    // tree refuses the page, or when memory cannot be had.
    static Orvan_HashedLocalisedText_Page* AllocateStorage(unsigned int uPageHash, int iCount, unsigned int uTextBytes);
    // The two halves of AllocateStorage: a page not yet in the store, and
    // storing it (false when the page tree refuses it; the page is then the
    // caller's).
    static Orvan_HashedLocalisedText_Page* NewPage(int iCount, unsigned int uTextBytes);
    static bool InsertPage(unsigned int uPageHash, Orvan_HashedLocalisedText_Page* pxPage);

    static const Orvan_WChar* GetString(unsigned int uPageHash, unsigned int uTextHash);
    static bool IsValidString(unsigned int uPageHash, unsigned int uTextHash);
    static void UnloadPage(unsigned int uPageHash);
    // Takes a page out of the store, whole: the caller owns it (and may put
    // it back with InsertPage). Null when no page has the hash.
    static Orvan_HashedLocalisedText_Page* TakePage(unsigned int uPageHash);
    static void DeletePage(unsigned int uPageHash, Orvan_HashedLocalisedText_Page** ppxPage);

    static Orvan_TemplateHashTree<Orvan_HashedLocalisedText_Page*> s_xPageTree;
};

// Chunk "HTXT": one page of hashed text.
class Orvan_Chunk_HashedLocalisedText : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
};
