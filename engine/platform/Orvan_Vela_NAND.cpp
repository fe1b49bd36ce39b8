/*
 * Reads, writes, lists and deletes files on the NAND, and builds the save banner. Reads and writes
 * either block or run as a chain in which each step names the callback that continues it. A chain
 * keeps its place in s_xReadFileData or s_xWriteFileData, and s_eState shows READING or WRITING
 * until its end sets IDLE or FAILED. Both chains share one command block and one I/O buffer, so
 * IsBusy turns a second job away. Writes go through a safe open and commit only with the safe
 * close; a plain close drops them.
 */
#include "engine/platform/Orvan_Vela_NAND.h"

#include "console/os/Console_OS.h"
#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/files/Orvan_FileProblem.h"

#include <algorithm>
#include <cstring>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace NAND = Console::NAND;

namespace
{
// WriteBanner writes this name and BannerFileIsReadable looks for it.
const char* const szBANNER_FILENAME = "banner.bin";

// Adds 31 and clears the low five bits: 33 gives 64, while 32 and 0 stay as they are.
u32 RoundUp32(u32 n) { return (n + 31u) & ~31u; }

// Decides whether the caller's memory goes to the NAND calls directly or through s_acNandIOBuffer.
bool IsAligned32(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31u) == 0; }

} // namespace

void (*Orvan_Vela_NAND::s_pfnNANDCorruptCallback)() = nullptr;
// Atomic, so that a caller polling on one thread sees what a callback stored on another.
std::atomic<Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE> Orvan_Vela_NAND::s_eState{ORVAN_VELA_NAND_STATE_IDLE};
// Starting an asynchronous job resets this to Ok. A blocking call that succeeds leaves an older
// error standing, so read it only after a failure.
std::atomic<i32> Orvan_Vela_NAND::s_iLastError{NAND::Result_Ok};
Orvan_Vela_NAND::ReadFileData Orvan_Vela_NAND::s_xReadFileData;
Orvan_Vela_NAND::WriteFileData Orvan_Vela_NAND::s_xWriteFileData;
// Used by each asynchronous step of both chains, which is why only one chain may run at a time.
Console::NAND::CommandBlock Orvan_Vela_NAND::g_xCommandBlock;
alignas(32) u8 Orvan_Vela_NAND::s_acNandIOBuffer[IO_BUFFER_SIZE];
// Separate from s_acNandIOBuffer, because that one carries the pieces written between the same
// safe open and close.
alignas(32) u8 Orvan_Vela_NAND::s_acNandSafeOpenCopyBuffer[IO_BUFFER_SIZE];
// Room for MAX_HOME_FILES names of full length, each with its zero byte. s_aszFilenames points
// into it, so the next ReadHomeDir overwrites names handed out earlier.
char Orvan_Vela_NAND::s_acDirectoryReadBuffer[MAX_HOME_FILES * (Console::NAND::kMaxNameLength + 1)];
const char* Orvan_Vela_NAND::s_aszFilenames[MAX_HOME_FILES];
u32 Orvan_Vela_NAND::s_uNumFilenames = 0;
// Static because an asynchronous banner write still reads it after WriteBanner has returned.
alignas(32) Console::NAND::Banner Orvan_Vela_NAND::g_xBanner;

void Orvan_Vela_NAND::Initialise() {}

void Orvan_Vela_NAND::Shutdown()
{
    // A save still in flight finishes before the program goes.
    NAND::WaitIdle();
}

// Hands the result back unchanged, so it can wrap a call inside a condition. In a chain the
// corruption callback runs before the state turns FAILED, so IsBusy is still true and a read or
// write started from it is refused.
i32 Orvan_Vela_NAND::Checked(i32 result)
{
    if (result == NAND::Result_Corrupt && s_pfnNANDCorruptCallback != nullptr)
    {
        s_pfnNANDCorruptCallback();
    }
    return result;
}

// Names longer than the NAND allows are refused rather than cut, so that a
// long name never reaches another file.
bool Orvan_Vela_NAND::CopyName(char* dest, const char* name)
{
    // A name of exactly kMaxNameLength characters passes, so dest needs kMaxNameLength + 1 bytes.
    if (name == nullptr || std::strlen(name) > NAND::kMaxNameLength)
    {
        Console::OS::Report("NAND: bad file name %s\n", name ? name : "(null)");
        return false;
    }
    std::strcpy(dest, name);
    return true;
}

// FAILED does not count as busy: a new job may follow a failed one without any reset.
bool Orvan_Vela_NAND::IsBusy()
{
    const ORVAN_VELA_NAND_STATE eState = s_eState.load();
    return eState == ORVAN_VELA_NAND_STATE_READING || eState == ORVAN_VELA_NAND_STATE_WRITING;
}

bool Orvan_Vela_NAND::ChangeToHomeDir()
{
    char home[NAND::kMaxPathLength];
    // The && stops at the first failure, so ChangeDir never gets a path that GetHomeDir did not
    // fill.
    return Checked(NAND::GetHomeDir(home)) == NAND::Result_Ok && Checked(NAND::ChangeDir(home)) == NAND::Result_Ok;
}

// --- Reading -------------------------------------------------------------------

bool Orvan_Vela_NAND::ReadFile(const char* name, void* buffer, unsigned int bufferSize, bool async)
{
    // Blocking reads are refused too, since they may need the I/O buffer a running chain is using.
    if (IsBusy())
    {
        return false;
    }
    if (buffer == nullptr)
    {
        return false;
    }
    if (async)
    {
        // Only the name is copied. The caller's buffer must stay alive until the state leaves
        // READING.
        ReadFileData& data = s_xReadFileData;
        if (!CopyName(data.szName, name))
        {
            // Callers poll the state: a read that never started is a failed one.
            s_iLastError = NAND::Result_Invalid;
            s_eState = ORVAN_VELA_NAND_STATE_FAILED;
            return false;
        }
        // Clears the descriptor of the last job, which ReadFailed would otherwise take for an open
        // file.
        data.xInfo = NAND::FileInfo{};
        data.pucBuffer = static_cast<u8*>(buffer);
        data.uBufferSize = bufferSize;
        data.uLength = 0;
        data.uBytesLeft = 0;
        data.uPieceSize = 0;
        s_iLastError = NAND::Result_Ok;
        // Set before the open is issued: a callback may finish the chain before OpenAsync returns,
        // and a later store would hide its outcome.
        s_eState = ORVAN_VELA_NAND_STATE_READING;
        if (const i32 result = Checked(NAND::OpenAsync(data.szName, &data.xInfo, NAND::kAccessRead,
                                                       ReadCallback_GetLength, &g_xCommandBlock));
            result != NAND::Result_Ok)
        {
            s_iLastError = result;
            s_eState = ORVAN_VELA_NAND_STATE_FAILED;
            return false;
        }
        return true;
    }

    char fileName[NAND::kMaxNameLength + 1];
    if (!CopyName(fileName, name))
    {
        return false;
    }
    NAND::FileInfo info;
    if (const i32 result = Checked(NAND::Open(fileName, &info, NAND::kAccessRead)); result != NAND::Result_Ok)
    {
        s_iLastError = result;
        return false;
    }
    u32 length = 0;
    // A file longer than the buffer is refused with Result_Invalid rather than read in part.
    if (const i32 result = Checked(NAND::GetLength(&info, &length)); result != NAND::Result_Ok || length > bufferSize)
    {
        s_iLastError = result != NAND::Result_Ok ? result : NAND::Result_Invalid;
        Checked(NAND::Close(&info));
        return false;
    }
    bool ok = false;
    if (IsAligned32(buffer))
    {
        // Exactly the file's length: the buffer may be no longer than that.
        ok = Checked(NAND::Read(&info, buffer, length)) == static_cast<i32>(length);
    }
    else
    {
        u8* dest = static_cast<u8*>(buffer);
        u32 left = length;
        while (left > 0)
        {
            // The request is rounded up to 32 bytes, but the count must match the unrounded piece,
            // because the read stops at the file's end. A last piece of 40 bytes asks for 64 and
            // expects 40. IO_BUFFER_SIZE must itself be a multiple of 32, or a full piece would
            // ask for more than the buffer holds.
            const u32 piece = std::min(left, IO_BUFFER_SIZE);
            if (Checked(NAND::Read(&info, s_acNandIOBuffer, RoundUp32(piece))) != static_cast<i32>(piece))
            {
                break;
            }
            std::memcpy(dest, s_acNandIOBuffer, piece);
            dest += piece;
            left -= piece;
        }
        // An empty file never enters the loop and counts as read.
        ok = left == 0;
    }
    Checked(NAND::Close(&info));
    if (!ok)
    {
        s_iLastError = NAND::Result_EccCrit;
    }
    return ok;
}

// Ends a chain whose next step could not be issued or whose open failed. A result that is not
// negative carries no error code, so EccCrit is recorded for it.
void Orvan_Vela_NAND::ReadFailed(i32 result)
{
    s_iLastError = result < 0 ? result : NAND::Result_EccCrit;
    // The chain cannot go on: let go of the file and report the failure.
    if (s_xReadFileData.xInfo.fd >= 0)
    {
        Checked(NAND::Close(&s_xReadFileData.xInfo));
    }
    // Stored last: from here on IsBusy is false and a new job may reuse the record.
    s_eState = ORVAN_VELA_NAND_STATE_FAILED;
}

// The callback passed in settles how the read ends: ReadCallback_Finish for success,
// ReadCallback_CloseError for failure. If the close cannot be issued, ReadFailed closes the file
// with a blocking call.
void Orvan_Vela_NAND::ReadCloseWith(Console::NAND::Callback callback)
{
    if (const i32 issued = Checked(NAND::CloseAsync(&s_xReadFileData.xInfo, callback, &g_xCommandBlock)); issued != NAND::Result_Ok)
    {
        ReadFailed(issued);
    }
}

// Picks the callback before reading. With N for IO_BUFFER_SIZE, a file of N + 10 bytes goes first
// to ReadCallback_ReadBuffered with N bytes, then to ReadCallback_CloseBuffered with 10. An empty
// file goes straight to the latter, which expects 0.
void Orvan_Vela_NAND::ReadNextPiece()
{
    ReadFileData& data = s_xReadFileData;
    data.uPieceSize = std::min(data.uBytesLeft, IO_BUFFER_SIZE);
    const NAND::Callback next = data.uBytesLeft > data.uPieceSize ? ReadCallback_ReadBuffered : ReadCallback_CloseBuffered;
    if (const i32 issued = Checked(NAND::ReadAsync(&data.xInfo, s_acNandIOBuffer, RoundUp32(data.uPieceSize), next, &g_xCommandBlock)); issued != NAND::Result_Ok)
    {
        ReadFailed(issued);
    }
}

// Receives the open's result and asks for the length, which lands in the record for
// ReadCallback_Read.
void Orvan_Vela_NAND::ReadCallback_GetLength(i32 result, Console::NAND::CommandBlock*)
{
    if (Checked(result) != NAND::Result_Ok)
    {
        // Nothing is open: the chain ends here.
        ReadFailed(result);
        return;
    }
    if (const i32 issued = Checked(NAND::GetLengthAsync(&s_xReadFileData.xInfo, &s_xReadFileData.uLength, ReadCallback_Read,
                                     &g_xCommandBlock)); issued != NAND::Result_Ok)
    {
        ReadFailed(issued);
    }
}

void Orvan_Vela_NAND::ReadCallback_Read(i32 result, Console::NAND::CommandBlock*)
{
    ReadFileData& data = s_xReadFileData;
    if (Checked(result) != NAND::Result_Ok || data.uLength > data.uBufferSize)
    {
        // An Ok result here means that the file is too long for the buffer, which is recorded as
        // Invalid. The file is open, so it is closed before the state turns FAILED.
        s_iLastError = result < 0 ? result : NAND::Result_Invalid;
        ReadCloseWith(ReadCallback_CloseError);
        return;
    }
    // Set for the aligned path as well, since ReadCallback_Close compares the byte count with it.
    data.uBytesLeft = data.uLength;
    if (IsAligned32(data.pucBuffer))
    {
        if (const i32 issued = Checked(NAND::ReadAsync(&data.xInfo, data.pucBuffer, data.uLength, ReadCallback_Close, &g_xCommandBlock)); issued != NAND::Result_Ok)
        {
            ReadFailed(issued);
        }
        return;
    }
    ReadNextPiece();
}

void Orvan_Vela_NAND::ReadCallback_ReadBuffered(i32 result, Console::NAND::CommandBlock*)
{
    ReadFileData& data = s_xReadFileData;
    // A count of 0 is a failure, because the chain would otherwise ask for the same piece for
    // ever. A count below the piece is accepted: only those bytes are taken off and the next read
    // carries on from there.
    if (Checked(result) <= 0 || static_cast<u32>(result) > data.uPieceSize)
    {
        s_iLastError = result < 0 ? result : NAND::Result_EccCrit;
        ReadCloseWith(ReadCallback_CloseError);
        return;
    }
    std::memcpy(data.pucBuffer, s_acNandIOBuffer, static_cast<u32>(result));
    data.pucBuffer += result;
    data.uBytesLeft -= static_cast<u32>(result);
    ReadNextPiece();
}

// Follows the single read of an aligned buffer, so the count must be the whole length. For any
// other count ReadCallback_CloseError records EccCrit, since no error is stored yet.
void Orvan_Vela_NAND::ReadCallback_Close(i32 result, Console::NAND::CommandBlock*)
{
    ReadFileData& data = s_xReadFileData;
    if (Checked(result) != static_cast<i32>(data.uBytesLeft))
    {
        ReadCloseWith(ReadCallback_CloseError);
        return;
    }
    ReadCloseWith(ReadCallback_Finish);
}

void Orvan_Vela_NAND::ReadCallback_CloseBuffered(i32 result, Console::NAND::CommandBlock*)
{
    ReadFileData& data = s_xReadFileData;
    if (Checked(result) != static_cast<i32>(data.uBytesLeft))
    {
        ReadCloseWith(ReadCallback_CloseError);
        return;
    }
    // Copies the bytes that belong to the file, not the rounded request, so the caller's buffer is
    // not overrun.
    std::memcpy(data.pucBuffer, s_acNandIOBuffer, data.uBytesLeft);
    ReadCloseWith(ReadCallback_Finish);
}

// The one place where a read returns to IDLE. The data is already in the caller's buffer, yet a
// failed close still makes the read a failed one.
void Orvan_Vela_NAND::ReadCallback_Finish(i32 result, Console::NAND::CommandBlock*)
{
    s_eState = Checked(result) == NAND::Result_Ok ? ORVAN_VELA_NAND_STATE_IDLE : ORVAN_VELA_NAND_STATE_FAILED;
}

void Orvan_Vela_NAND::ReadCallback_CloseError(i32 result, Console::NAND::CommandBlock*)
{
    Checked(result);
    // The step before the close failed; a read of the wrong length counts as
    // a read error.
    if (s_iLastError.load() == NAND::Result_Ok)
    {
        s_iLastError = NAND::Result_EccCrit;
    }
    s_eState = ORVAN_VELA_NAND_STATE_FAILED;
}

// --- Writing -------------------------------------------------------------------

bool Orvan_Vela_NAND::WriteFile(const char* name, const void* data, unsigned int size, bool overwrite, bool async)
{
    // A null expected means that the old content is not compared.
    return Write(name, data, size, overwrite, nullptr, async);
}

bool Orvan_Vela_NAND::RewriteFile(const char* name, const void* data, const void* expected, unsigned int size,
                                  bool async)
{
    // Write takes a null expected as no condition, so letting it through would overwrite the file
    // whatever it held.
    if (expected == nullptr)
    {
        return false;
    }
    return Write(name, data, size, true, expected, async);
}

// Creates the file if need be, then writes it through a safe open. In an asynchronous write data
// and expected stay the caller's and must live until the state leaves WRITING; only the name is
// copied.
bool Orvan_Vela_NAND::Write(const char* name, const void* data, unsigned int size, bool overwrite,
                            const void* expected, bool async)
{
    if (IsBusy())
    {
        return false;
    }
    // Null data is allowed for an empty file only.
    if (data == nullptr && size != 0)
    {
        return false;
    }
    if (async)
    {
        WriteFileData& write = s_xWriteFileData;
        s_iLastError = NAND::Result_Ok;
        if (!CopyName(write.szName, name))
        {
            s_iLastError = NAND::Result_Invalid;
            s_eState = ORVAN_VELA_NAND_STATE_FAILED;
            return false;
        }
        write.xInfo = NAND::FileInfo{};
        write.pucData = static_cast<const u8*>(data);
        write.uBytesLeft = size;
        write.uPieceSize = 0;
        write.bOverwrite = overwrite;
        // Stays false until WriteCallback_Open knows that the file is new, so a failure before
        // then deletes nothing.
        write.bCreated = false;
        write.pExpected = expected;
        // Kept beside uBytesLeft, which counts down, because ReplaceOnlyIf needs the full size at
        // the end.
        write.uSize = size;
        s_eState = ORVAN_VELA_NAND_STATE_WRITING;
        if (const i32 issued = Checked(NAND::CreateAsync(write.szName, CREATE_PERMISSION, 0, WriteCallback_Open,
                                                         &g_xCommandBlock));
            issued != NAND::Result_Ok)
        {
            // Callers poll the state: a write that never started is a failed one.
            s_iLastError = issued;
            s_eState = ORVAN_VELA_NAND_STATE_FAILED;
            return false;
        }
        return true;
    }

    char fileName[NAND::kMaxNameLength + 1];
    if (!CopyName(fileName, name))
    {
        s_iLastError = NAND::Result_Invalid;
        return false;
    }
    const i32 created = Checked(NAND::Create(fileName, CREATE_PERMISSION, 0));
    // An existing file is acceptable only when overwriting. The result is kept in created, so that
    // a later failure deletes a new file but never one that was there before.
    if (created != NAND::Result_Ok && !(created == NAND::Result_Exists && overwrite))
    {
        s_iLastError = created;
        return false;
    }
    NAND::FileInfo info;
    i32 result = Checked(NAND::SafeOpen(fileName, &info, NAND::kAccessWrite, s_acNandSafeOpenCopyBuffer, IO_BUFFER_SIZE));
    if (result == NAND::Result_Ok && expected != nullptr)
    {
        // The blocking path compares before it writes, so a refusal costs no writing. The plain
        // close then leaves the old file as it was.
        result = Checked(NAND::ReplaceOnlyIf(&info, expected, size));
        if (result != NAND::Result_Ok)
        {
            Checked(NAND::Close(&info));
        }
    }
    if (result == NAND::Result_Ok)
    {
        if (IsAligned32(data))
        {
            const i32 written = Checked(NAND::Write(&info, data, size));
            // A short count has no error code of its own and is recorded as MaxBlocks: 100 bytes
            // written out of 200 is a failure.
            result = written == static_cast<i32>(size) ? NAND::Result_Ok : written < 0 ? written : NAND::Result_MaxBlocks;
        }
        else
        {
            const u8* source = static_cast<const u8*>(data);
            u32 left = size;
            while (left > 0 && result == NAND::Result_Ok)
            {
                // Unlike the reads, a write passes the exact piece size; rounding it up would add
                // stray bytes to the file.
                const u32 piece = std::min(left, IO_BUFFER_SIZE);
                std::memcpy(s_acNandIOBuffer, source, piece);
                const i32 written = Checked(NAND::Write(&info, s_acNandIOBuffer, piece));
                result = written == static_cast<i32>(piece) ? NAND::Result_Ok
                         : written < 0                      ? written
                                                            : NAND::Result_MaxBlocks;
                source += piece;
                left -= piece;
            }
        }
        // A shorter file written over a longer one keeps none of the old bytes.
        if (result == NAND::Result_Ok)
        {
            result = Checked(NAND::Truncate(&info));
        }
        if (result == NAND::Result_Ok)
        {
            // The commit: until this succeeds the old content stands.
            result = Checked(NAND::SafeClose(&info));
        }
        else
        {
            // Dropping the changes keeps the old file whole.
            Checked(NAND::Close(&info));
        }
    }
    if (result != NAND::Result_Ok)
    {
        s_iLastError = result;
        // A file this write made is not left behind empty, to be taken for a save.
        if (created == NAND::Result_Ok)
        {
            Checked(NAND::Delete(fileName));
        }
        return false;
    }
    return true;
}

// Each failing step before the commit comes here, and each way out leads to WriteCallback_Fail.
// The close is asynchronous if it can be issued and blocking if not, and is skipped when no file
// was opened. A short write arrives as a count that is not negative and is recorded as MaxBlocks.
void Orvan_Vela_NAND::WriteFailed(i32 result)
{
    WriteFileData& write = s_xWriteFileData;
    s_iLastError = result < 0 ? result : NAND::Result_MaxBlocks;
    if (write.xInfo.fd >= 0 &&
        Checked(NAND::CloseAsync(&write.xInfo, WriteCallback_Fail, &g_xCommandBlock)) == NAND::Result_Ok)
    {
        return;
    }
    if (write.xInfo.fd >= 0)
    {
        Checked(NAND::Close(&write.xInfo));
    }
    WriteCallback_Fail(NAND::Result_Ok, &g_xCommandBlock);
}

// Aligned data goes out in one write and straight on to WriteCallback_Close. Other data is staged
// piece by piece, with WriteCallback_Write coming back here until the last piece. uPieceSize is
// stored because the callbacks check the count against it. An empty write sends 0 bytes and still
// reaches the truncate and commit.
void Orvan_Vela_NAND::WriteNextPiece()
{
    WriteFileData& write = s_xWriteFileData;
    i32 issued = 0;
    if (IsAligned32(write.pucData))
    {
        write.uPieceSize = write.uBytesLeft;
        issued = NAND::WriteAsync(&write.xInfo, write.pucData, write.uPieceSize, WriteCallback_Close, &g_xCommandBlock);
    }
    else
    {
        write.uPieceSize = std::min(write.uBytesLeft, IO_BUFFER_SIZE);
        std::memcpy(s_acNandIOBuffer, write.pucData, write.uPieceSize);
        const NAND::Callback next = write.uBytesLeft > write.uPieceSize ? WriteCallback_Write : WriteCallback_Close;
        issued = NAND::WriteAsync(&write.xInfo, s_acNandIOBuffer, write.uPieceSize, next, &g_xCommandBlock);
    }
    if (Checked(issued) != NAND::Result_Ok)
    {
        WriteFailed(issued);
    }
}

// Receives the create's result. Exists is accepted when overwriting, and bCreated then stays false
// so that a failure keeps the old file.
void Orvan_Vela_NAND::WriteCallback_Open(i32 result, Console::NAND::CommandBlock*)
{
    WriteFileData& write = s_xWriteFileData;
    if (Checked(result) != NAND::Result_Ok && !(result == NAND::Result_Exists && write.bOverwrite))
    {
        WriteFailed(result);
        return;
    }
    write.bCreated = result == NAND::Result_Ok;
    if (const i32 issued = Checked(NAND::SafeOpenAsync(write.szName, &write.xInfo, NAND::kAccessReadWrite,
                                                       s_acNandSafeOpenCopyBuffer, IO_BUFFER_SIZE, WriteCallback_Write,
                                                       &g_xCommandBlock));
        issued != NAND::Result_Ok)
    {
        WriteFailed(issued);
    }
}

void Orvan_Vela_NAND::WriteCallback_Write(i32 result, Console::NAND::CommandBlock*)
{
    // Entered first with the safe open's result, then with each piece's.
    WriteFileData& write = s_xWriteFileData;
    // On the first entry uPieceSize is 0, so only the sign of the safe open's result is tested and
    // the two steps below move by 0. Later entries demand the full piece and move past it.
    if (Checked(result) < 0 || (write.uPieceSize != 0 && static_cast<u32>(result) != write.uPieceSize))
    {
        WriteFailed(result);
        return;
    }
    write.pucData += write.uPieceSize;
    write.uBytesLeft -= write.uPieceSize;
    WriteNextPiece();
}

// Checks the last piece, then truncates, compares and commits in that order. The safe close has to
// come last, since after it the old content can no longer be kept.
void Orvan_Vela_NAND::WriteCallback_Close(i32 result, Console::NAND::CommandBlock*)
{
    WriteFileData& write = s_xWriteFileData;
    if (Checked(result) != static_cast<i32>(write.uPieceSize))
    {
        WriteFailed(result);
        return;
    }
    // A shorter file written over a longer one keeps none of the old bytes.
    if (const i32 cut = Checked(NAND::Truncate(&write.xInfo)); cut != NAND::Result_Ok)
    {
        WriteFailed(cut);
        return;
    }
    if (write.pExpected != nullptr)
    {
        if (const i32 kept = Checked(NAND::ReplaceOnlyIf(&write.xInfo, write.pExpected, write.uSize));
            kept != NAND::Result_Ok)
        {
            WriteFailed(kept);
            return;
        }
    }
    if (const i32 issued = Checked(NAND::SafeCloseAsync(&write.xInfo, WriteCallback_Finish, &g_xCommandBlock));
        issued != NAND::Result_Ok)
    {
        WriteFailed(issued);
    }
}

void Orvan_Vela_NAND::WriteCallback_Finish(i32 result, Console::NAND::CommandBlock* block)
{
    if (Checked(result) != NAND::Result_Ok)
    {
        // The commit failed: the old file stands, or none.
        s_iLastError = result;
        // Goes to WriteCallback_Fail directly rather than through WriteFailed, which could close
        // the file a second time.
        WriteCallback_Fail(NAND::Result_Ok, block);
        return;
    }
    s_eState = ORVAN_VELA_NAND_STATE_IDLE;
}

void Orvan_Vela_NAND::WriteCallback_Fail(i32 result, Console::NAND::CommandBlock*)
{
    Checked(result);
    // A file this write made is not left behind empty, to be taken for a save.
    WriteFileData& write = s_xWriteFileData;
    if (write.bCreated)
    {
        Checked(NAND::Delete(write.szName));
        write.bCreated = false;
    }
    // Stored after the delete: once the state is FAILED a caller may start writing the same name
    // again.
    s_eState = ORVAN_VELA_NAND_STATE_FAILED;
}

// --- Banner, space, listing ------------------------------------------------------

bool Orvan_Vela_NAND::ReadTextureFile(const char* file, std::vector<u8>& bytes)
{
    bytes.clear();
    if (file == nullptr)
    {
        return false;
    }
    // A leading '/' names the disc's root, where file access starts anyway.
    while (*file == '/' || *file == '\\')
    {
        ++file;
    }
    // File access names a file it cannot open.
    const int handle = Orvan_FileAccess::Open(file, false);
    if (handle < 0)
    {
        return false;
    }
    const u32 size = Orvan_FileAccess::Platform_GetFileSize(handle);
    // The size is checked before the vector grows, so an empty or oversized file costs no memory.
    bool ok = size > 0 && size <= MAX_BANNER_TEXTURE_FILE_SIZE;
    if (ok)
    {
        bytes.resize(size);
        ok = Orvan_FileAccess::ReadData(handle, bytes.data(), static_cast<int>(size), false);
    }
    // Closes the handle whether or not the read worked, before anything is reported.
    Orvan_FileAccess::Close(handle, nullptr);
    if (!ok)
    {
        Orvan_FileProblem::Report(file, "NAND: the banner texture %s cannot be read%s", file,
                                  size == 0 ? ": it is empty" : "");
        // A failed read hands back no partial bytes.
        bytes.clear();
    }
    return ok;
}

// dest must hold the given number of bytes, and the copy runs only if the texture has exactly that
// many. At two bytes a pixel in RGB5A3, a 192 by 64 banner takes 192 * 64 * 2 = 24576 and a 48 by
// 48 icon 4608.
bool Orvan_Vela_NAND::LoadBannerTexture(const char* file, u16 width, u16 height, u8* dest, u32 bytes)
{
    std::vector<u8> image;
    if (!ReadTextureFile(file, image))
    {
        return false;
    }
    Console::TPL::Palette palette;
    Console::TPL::Image texture;
    if (!Console::TPL::Bind(palette, image.data(), static_cast<u32>(image.size())) ||
        !Console::TPL::Get(palette, 0, texture) || texture.width != width || texture.height != height ||
        texture.format != Console::TPL::Format_RGB5A3 || texture.dataSize != bytes)
    {
        Orvan_FileProblem::Report(file, "NAND: %s is not a banner texture of the right size and format", file);
        return false;
    }
    std::memcpy(dest, texture.data, bytes);
    return true;
}

bool Orvan_Vela_NAND::WriteBanner(const Orvan_WChar* title, const Orvan_WChar* subtitle, const char* bannerTextureFile,
                                 const char* iconTextureFile, bool async)
{
    // A banner write in flight still reads the record.
    if (IsBusy())
    {
        return false;
    }
    // The banner's name has no path, so the current directory decides where it is written.
    ChangeToHomeDir();
    std::memset(&g_xBanner, 0, sizeof(g_xBanner));
    NAND::InitBanner(&g_xBanner, BANNER_FLAGS, title, subtitle);
    if (!LoadBannerTexture(bannerTextureFile, 192, 64, g_xBanner.image, NAND::Banner::kImageSize) ||
        !LoadBannerTexture(iconTextureFile, 48, 48, g_xBanner.icons[0], NAND::Banner::kIconSize))
    {
        // Nothing has been written yet, so a missing or wrong texture leaves an existing banner
        // file alone.
        return false;
    }
    // Icon 0 is a still image: its two speed bits are cleared.
    g_xBanner.header[NAND::Banner::kIconSpeedOffset + 1] &= static_cast<u8>(~0x03u);
    // The record is 32-byte aligned, so Write sends it in one piece. An earlier banner is
    // overwritten.
    return WriteFile(szBANNER_FILENAME, &g_xBanner, BANNER_FILE_SIZE, true, async);
}

// The file counts as present only if it opens and gives its length; it is closed either way.
bool Orvan_Vela_NAND::BannerFileIsReadable()
{
    NAND::FileInfo info;
    if (Checked(NAND::Open(szBANNER_FILENAME, &info, NAND::kAccessRead)) != NAND::Result_Ok)
    {
        return false;
    }
    u32 length = 0;
    const bool ok = Checked(NAND::GetLength(&info, &length)) == NAND::Result_Ok;
    Checked(NAND::Close(&info));
    return ok;
}

u32 Orvan_Vela_NAND::CheckAvailableSpaceBlocks(unsigned int blocks, unsigned int inodes)
{
    ChangeToHomeDir();
    if (!BannerFileIsReadable())
    {
        // The banner still has to be written.
        blocks += 2;
        // A request for 5 blocks and 1 inode is thus checked as 7 blocks and 2 inodes while the
        // banner is missing.
        inodes += 1;
    }
    u32 answer = 0;
    if (Checked(NAND::Check(blocks, inodes, &answer)) != NAND::Result_Ok)
    {
        // Without an answer there is no room to count on.
        return NAND::kCheckHomeBlocks | NAND::kCheckHomeInodes | NAND::kCheckSystemBlocks | NAND::kCheckSystemInodes;
    }
    return answer;
}

bool Orvan_Vela_NAND::DoesBannerExist()
{
    ChangeToHomeDir();
    return BannerFileIsReadable();
}

// Returns -1 on failure, so an empty file's 0 remains a valid size. Lengths above 0x7FFFFFFF are
// refused, because as an int they would turn negative.
int Orvan_Vela_NAND::GetFileSize(const char* name)
{
    char fileName[NAND::kMaxNameLength + 1];
    if (!CopyName(fileName, name))
    {
        s_iLastError = NAND::Result_Invalid;
        return -1;
    }
    NAND::FileInfo info;
    if (const i32 result = Checked(NAND::Open(fileName, &info, NAND::kAccessRead)); result != NAND::Result_Ok)
    {
        s_iLastError = result;
        return -1;
    }
    u32 length = 0;
    const i32 result = Checked(NAND::GetLength(&info, &length));
    Checked(NAND::Close(&info));
    if (result != NAND::Result_Ok || length > 0x7FFFFFFFu)
    {
        s_iLastError = result != NAND::Result_Ok ? result : NAND::Result_Invalid;
        return -1;
    }
    return static_cast<int>(length);
}

// Lists in two passes: with a null buffer ReadDir gives only the count, then it fills the names.
// More than MAX_HOME_FILES entries yield 0 names, not a shortened list.
u32 Orvan_Vela_NAND::ReadHomeDir()
{
    s_uNumFilenames = 0;
    char home[NAND::kMaxPathLength];
    u32 count = 0;
    if (Checked(NAND::GetHomeDir(home)) != NAND::Result_Ok ||
        Checked(NAND::ReadDir(home, nullptr, &count)) != NAND::Result_Ok || count > MAX_HOME_FILES)
    {
        return 0;
    }
    if (Checked(NAND::ReadDir(home, s_acDirectoryReadBuffer, &count)) != NAND::Result_Ok || count > MAX_HOME_FILES)
    {
        return 0;
    }
    // Each name ends with a zero byte; a listing that runs past the buffer is refused.
    const char* cursor = s_acDirectoryReadBuffer;
    const char* const end = s_acDirectoryReadBuffer + sizeof(s_acDirectoryReadBuffer);
    for (u32 i = 0; i < count; ++i)
    {
        const size_t length = strnlen(cursor, static_cast<size_t>(end - cursor));
        // strnlen stops at the buffer's end, so reaching it means that the name has no zero byte.
        if (cursor + length == end)
        {
            return 0;
        }
        s_aszFilenames[i] = cursor;
        cursor += length + 1;
    }
    // Stored only once the whole listing has been checked, so GetFilenameInHomeDir finds no names
    // after a refused one.
    s_uNumFilenames = count;
    return count;
}

// The pointer is good until the next ReadHomeDir; an index past the list gives null.
const char* Orvan_Vela_NAND::GetFilenameInHomeDir(unsigned int index)
{
    return index < s_uNumFilenames ? s_aszFilenames[index] : nullptr;
}

bool Orvan_Vela_NAND::ListHomeDir(std::vector<std::string>& names)
{
    names.clear();
    char home[NAND::kMaxPathLength];
    if (const i32 result = Checked(NAND::GetHomeDir(home)); result != NAND::Result_Ok)
    {
        s_iLastError = result;
        return false;
    }
    // Room for one name more than counted: a listing that fills it grew
    // meanwhile and is read again, so none is ever cut short.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        u32 count = 0;
        if (const i32 result = Checked(NAND::ReadDir(home, nullptr, &count)); result != NAND::Result_Ok)
        {
            s_iLastError = result;
            return false;
        }
        // With 3 files counted there is room for 4 names. If 4 come back the directory has grown,
        // and the loop counts again before any name is stored.
        std::vector<char> buffer((static_cast<size_t>(count) + 1) * (NAND::kMaxNameLength + 1));
        u32 listed = count + 1;
        if (const i32 result = Checked(NAND::ReadDir(home, buffer.data(), &listed)); result != NAND::Result_Ok)
        {
            s_iLastError = result;
            return false;
        }
        if (listed > count)
        {
            continue;
        }
        const char* cursor = buffer.data();
        for (u32 i = 0; i < listed; ++i)
        {
            const size_t length = strnlen(cursor, static_cast<size_t>(buffer.data() + buffer.size() - cursor));
            // The name is copied into its own string, as the buffer goes with this attempt.
            names.emplace_back(cursor, length);
            cursor += length + 1;
        }
        return true;
    }
    // Eight listings in a row outgrew their count, so the caller is told Busy rather than given a
    // partial list.
    s_iLastError = NAND::Result_Busy;
    return false;
}

bool Orvan_Vela_NAND::DeleteFile(const char* name)
{
    // The file may be the one a running chain has open.
    if (IsBusy())
    {
        return false;
    }
    char fileName[NAND::kMaxNameLength + 1];
    return CopyName(fileName, name) && Checked(NAND::Delete(fileName)) == NAND::Result_Ok;
}
