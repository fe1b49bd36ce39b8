// Whole-file reads from the NAND, synchronous and asynchronous, into aligned
// and unaligned buffers around the file's length. The first byte picks the
// buffer's size against the file (one short, exact, one over, larger) and its
// misalignment; the rest is the file.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "console/nand/Console_NAND.h"
#include "engine/platform/Orvan_Vela_NAND.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Placed in the four bytes right behind the buffer handed to ReadFile. If it has changed
// afterwards, the read wrote too far.
constexpr u32 kGuard = 0xC0DEFACE;

// Lives as a function static, so the folder is made on the first input and removed at process
// exit. The NAND is shut down before its files are deleted, and the error code overload keeps
// remove_all from throwing in a destructor.
struct Folder
{
    Folder() : path(DoskFuzz_ScratchFolder("nand"))
    {
        if (!Console::NAND::SetHostDirectory(path.c_str(), false))
        {
            std::abort();
        }
    }
    ~Folder()
    {
        Console::NAND::Shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Aborts on a host file error, so that a failed write is not mistaken for a wrong read. With size
// 0 the file is still created, empty.
void Put(const std::string& file, const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
    {
        std::abort();
    }
    if (size != 0 && std::fwrite(data, 1, size, out) != size)
    {
        std::abort();
    }
    std::fclose(out);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Folder s_xFolder;
    if (size == 0 || size > (1u << 20))
    {
        return 0;
    }
    const uint8_t control = data[0];
    const uint8_t* content = data + 1;
    const u32 length = static_cast<u32>(size - 1);
    Put(s_xFolder.path + "/save.0", content, length);

    static const int s_aiDelta[] = {-1, 0, 1, 64};
    // Control 0x86 reads as delta index 2, one byte over; misalignment (0x86 >> 2) & 31 = 1; and,
    // from the top bit, asynchronous.
    const int delta = s_aiDelta[control & 3];
    // One short of an empty file would be a size of -1, which would wrap to a huge unsigned value.
    if (length == 0 && delta < 0)
    {
        return 0;
    }
    const u32 bufferSize = static_cast<u32>(static_cast<int64_t>(length) + delta);
    const size_t misalign = (control >> 2) & 31;
    const bool async = (control & 0x80) != 0;

    // aligned_alloc wants a size that is a multiple of 32. A buffer of 33 at misalignment 1 needs
    // 38 bytes with the guard and is rounded up to 64.
    uint8_t* store = static_cast<uint8_t*>(std::aligned_alloc(32, (bufferSize + misalign + 4 + 31) & ~size_t(31)));
    uint8_t* buffer = store + misalign;
    std::memcpy(buffer + bufferSize, &kGuard, 4);
    bool ok = Orvan_Vela_NAND::ReadFile("save.0", buffer, bufferSize, async);
    if (async)
    {
        // The request must be finished before the buffer is compared and freed.
        Console::NAND::WaitIdle();
        ok = ok && Orvan_Vela_NAND::GetState() == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE;
    }
    // The read must succeed exactly when the file fits, and a short buffer must be refused.
    // Contents are compared just for a successful read; the guard must survive in either case.
    if (std::memcmp(buffer + bufferSize, &kGuard, 4) != 0 || ok != (length <= bufferSize) ||
        (ok && length != 0 && std::memcmp(buffer, content, length) != 0))
    {
        std::abort();
    }
    std::free(store);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // Lengths on both sides of the 32-byte alignment, the empty file, and two larger ones.
    for (u32 length : {0u, 1u, 31u, 32u, 33u, 16384u, 40010u})
    {
        for (uint8_t control : {0x00, 0x01, 0x02, 0x05, 0x81, 0x86, 0x83})
        {
            std::vector<uint8_t> seed(length + 1);
            seed[0] = control;
            for (u32 i = 0; i < length; ++i)
            {
                seed[i + 1] = static_cast<uint8_t>(i * 7 + length);
            }
            seeds.push_back(seed);
        }
    }
    return seeds;
}
