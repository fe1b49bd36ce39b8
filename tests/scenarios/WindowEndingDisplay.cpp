// A display whose server ends as a chosen request comes: a relay between
// the game and a virtual screen's server.
#include "tests/scenarios/Window.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// A Unix socket's address: a path, or with bAbstract the same name in the
// abstract namespace, where the X libraries look first.
sockaddr_un Address(const std::string& szPath, bool bAbstract, socklen_t& ruLength)
{
    sockaddr_un xAddress = {};
    xAddress.sun_family = AF_UNIX;
    const std::size_t uOffset = bAbstract ? 1 : 0;
    std::memcpy(xAddress.sun_path + uOffset, szPath.c_str(), std::min(szPath.size(), sizeof(xAddress.sun_path) - 2));
    ruLength = socklen_t(offsetof(sockaddr_un, sun_path) + uOffset + szPath.size() + (bAbstract ? 0 : 1));
    return xAddress;
}

int Listen(const std::string& szPath, bool bAbstract)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t uLength = 0;
    const sockaddr_un xAddress = Address(szPath, bAbstract, uLength);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&xAddress), uLength) != 0 || listen(fd, 16) != 0)
    {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

// Sends all of it, waiting while the socket is full.
void SendAll(int fd, const char* p, std::size_t uSize)
{
    while (uSize > 0)
    {
        const ssize_t n = send(fd, p, uSize, MSG_NOSIGNAL);
        if (n > 0)
        {
            p += n;
            uSize -= std::size_t(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
        {
            pollfd x = {fd, POLLOUT, 0};
            poll(&x, 1, 100);
            continue;
        }
        return;
    }
}

// Where a client's stream of requests is: the set-up first (its length in
// its first 12 bytes), then requests (their length in 4-byte words in
// bytes 2 and 3, or, when that is 0, in bytes 4 to 7).
struct Requests
{
    bool bSetUp = false;
    bool bLittle = true; // the byte order the set-up chose
    std::string szHead; // the request's first bytes, until its length is known
    std::size_t uLeft = 0; // its bytes still to come once it is

    // Counts the requests that begin in the bytes, in ruCount; the offset
    // of the one that would make it uEndAt, or uSize when none does.
    std::size_t Walk(const char* p, std::size_t uSize, std::size_t& ruCount, std::size_t uEndAt)
    {
        std::size_t i = 0;
        while (i < uSize)
        {
            if (uLeft > 0)
            {
                const std::size_t u = std::min(uLeft, uSize - i);
                i += u;
                uLeft -= u;
                continue;
            }
            if (szHead.empty())
            {
                if (ruCount + 1 == uEndAt)
                    return i;
                ++ruCount;
            }
            szHead.push_back(p[i++]);
            const auto Byte = [this](std::size_t k) { return std::size_t(static_cast<unsigned char>(szHead[k])); };
            if (!bSetUp && szHead.size() == 1)
                bLittle = szHead[0] == 'l';
            const auto Word = [&](std::size_t k) { return bLittle ? Byte(k) | Byte(k + 1) << 8 : Byte(k) << 8 | Byte(k + 1); };
            std::size_t uLength = 0;
            if (!bSetUp && szHead.size() == 12)
            {
                uLength = 12 + ((Word(6) + 3) & ~std::size_t(3)) + ((Word(8) + 3) & ~std::size_t(3));
                bSetUp = true;
            }
            else if (bSetUp && szHead.size() == 4 && Word(2) != 0)
                uLength = Word(2) * 4;
            else if (bSetUp && szHead.size() == 8 && Word(2) == 0)
                uLength = (bLittle ? Word(4) | Word(6) << 16 : Word(4) << 16 | Word(6)) * 4;
            if (uLength > 0)
            {
                uLeft = uLength > szHead.size() ? uLength - szHead.size() : 0;
                szHead.clear();
            }
        }
        return uSize;
    }
};

// One client's connection and the relay's own to the server, with what
// each way holds that the other end has not taken yet.
struct Pair
{
    int iClient = -1;
    int iServer = -1;
    std::string szToServer;
    std::string szToClient;
    Requests xRequests;
};
} // namespace

EndingDisplay::EndingDisplay(const VirtualScreen& rxScreen, std::size_t uRequest, bool bStartsOver)
    : m_uEndAt(uRequest), m_bStartsOver(bStartsOver)
{
    if (!rxScreen.Ready())
        return;
    m_szServerSocket = "/tmp/.X11-unix/X" + rxScreen.Display().substr(1);
    // A display number no server has: its lock file made here, as a server
    // makes its own, and both its socket names free.
    for (int iNumber = 300; iNumber < 1000 && m_szDisplay.empty(); ++iNumber)
    {
        const std::string szLock = "/tmp/.X" + std::to_string(iNumber) + "-lock";
        const int fd = open(szLock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0)
            continue;
        char acPid[16];
        const int iLength = std::snprintf(acPid, sizeof(acPid), "%10d\n", int(getpid()));
        const bool bWritten = write(fd, acPid, std::size_t(iLength)) == iLength;
        close(fd);
        const std::string szSocket = "/tmp/.X11-unix/X" + std::to_string(iNumber);
        const int iAbstract = bWritten ? Listen(szSocket, true) : -1;
        const int iPath = iAbstract >= 0 ? Listen(szSocket, false) : -1;
        if (iPath < 0)
        {
            if (iAbstract >= 0)
                close(iAbstract);
            unlink(szLock.c_str());
            continue;
        }
        m_aiListeners = {iAbstract, iPath};
        m_szLock = szLock;
        m_szSocket = szSocket;
        m_szDisplay = ":" + std::to_string(iNumber);
    }
    if (m_szDisplay.empty() || pipe2(m_aiStop, O_CLOEXEC) != 0)
    {
        m_szDisplay.clear();
        return;
    }
    m_xThread = std::thread([this] { Relay(); });
}

EndingDisplay::~EndingDisplay()
{
    if (m_xThread.joinable())
    {
        const char c = 0;
        if (write(m_aiStop[1], &c, 1) != 1)
            std::perror("the relay's stop");
        m_xThread.join();
    }
    for (const int fd : m_aiStop)
        if (fd >= 0)
            close(fd);
    for (const int fd : m_aiListeners)
        if (fd >= 0)
            close(fd);
    if (!m_szSocket.empty())
        unlink(m_szSocket.c_str());
    if (!m_szLock.empty())
        unlink(m_szLock.c_str());
}

void EndingDisplay::Relay()
{
    std::vector<Pair> axPairs;
    bool bStartingOver = false;
    auto End = [&] {
        for (Pair& rx : axPairs)
        {
            shutdown(rx.iClient, SHUT_RDWR);
            close(rx.iClient);
            close(rx.iServer);
        }
        axPairs.clear();
        for (int& fd : m_aiListeners)
        {
            close(fd);
            fd = -1;
        }
        unlink(m_szSocket.c_str());
        m_bEnded.store(true);
    };
    for (;;)
    {
        std::vector<pollfd> axWatch = {{m_aiStop[0], POLLIN, 0}};
        for (const int fd : m_aiListeners)
            if (fd >= 0)
                axWatch.push_back({fd, POLLIN, 0});
        const std::size_t uFirstPair = axWatch.size();
        for (const Pair& rx : axPairs)
        {
            axWatch.push_back({rx.iClient, short((rx.szToServer.empty() ? POLLIN : 0) | (rx.szToClient.empty() ? 0 : POLLOUT)), 0});
            axWatch.push_back({rx.iServer, short((rx.szToClient.empty() ? POLLIN : 0) | (rx.szToServer.empty() ? 0 : POLLOUT)), 0});
        }
        if (poll(axWatch.data(), nfds_t(axWatch.size()), -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        if (axWatch[0].revents != 0)
            return;
        // Pairs accepted now are watched from the next round.
        const std::size_t uPolledPairs = axPairs.size();
        for (std::size_t i = 1; i < uFirstPair; ++i)
        {
            if ((axWatch[i].revents & POLLIN) == 0)
                continue;
            Pair x;
            x.iClient = accept4(axWatch[i].fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            x.iServer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            socklen_t uLength = 0;
            const sockaddr_un xServer = Address(m_szServerSocket, false, uLength);
            if (x.iClient < 0 || x.iServer < 0 || connect(x.iServer, reinterpret_cast<const sockaddr*>(&xServer), uLength) != 0)
            {
                if (x.iClient >= 0)
                    close(x.iClient);
                if (x.iServer >= 0)
                    close(x.iServer);
                continue;
            }
            if (bStartingOver)
            {
                close(x.iClient);
                close(x.iServer);
                bStartingOver = false;
                continue;
            }
            fcntl(x.iServer, F_SETFL, fcntl(x.iServer, F_GETFL) | O_NONBLOCK);
            axPairs.push_back(std::move(x));
        }
        bool bEnd = false;
        for (std::size_t k = 0; k < uPolledPairs && !bEnd; ++k)
        {
            Pair& rx = axPairs[k];
            const short iClient = axWatch[uFirstPair + 2 * k].revents;
            const short iServer = axWatch[uFirstPair + 2 * k + 1].revents;
            char acBuffer[65536];
            bool bClosed = false;
            if ((iClient & (POLLIN | POLLHUP)) != 0 && rx.szToServer.empty())
            {
                const ssize_t n = recv(rx.iClient, acBuffer, sizeof(acBuffer), 0);
                if (n > 0)
                {
                    // At the request chosen: what comes before it is passed
                    // on, then the server is gone.
                    std::size_t uCount = m_uRequests.load();
                    const std::size_t uBefore = rx.xRequests.Walk(acBuffer, std::size_t(n), uCount, m_uEndAt);
                    m_uRequests.store(uCount);
                    if (uBefore < std::size_t(n))
                    {
                        SendAll(rx.iServer, acBuffer, uBefore);
                        bEnd = true;
                        break;
                    }
                    rx.szToServer.assign(acBuffer, std::size_t(n));
                }
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    bClosed = true;
            }
            if ((iServer & (POLLIN | POLLHUP)) != 0 && rx.szToClient.empty())
            {
                const ssize_t n = recv(rx.iServer, acBuffer, sizeof(acBuffer), 0);
                if (n > 0)
                    rx.szToClient.assign(acBuffer, std::size_t(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    bClosed = true;
            }
            auto Flush = [](int fd, std::string& rsz) {
                if (rsz.empty())
                    return true;
                const ssize_t n = send(fd, rsz.data(), rsz.size(), MSG_NOSIGNAL);
                if (n > 0)
                    rsz.erase(0, std::size_t(n));
                return n >= 0 || errno == EAGAIN || errno == EINTR;
            };
            if (!Flush(rx.iServer, rx.szToServer) || !Flush(rx.iClient, rx.szToClient))
                bClosed = true;
            if (bClosed)
            {
                // One client gone (the program closed it): its pair only.
                close(rx.iClient);
                close(rx.iServer);
                axPairs.erase(axPairs.begin() + std::ptrdiff_t(k));
                if (m_bStartsOver && axPairs.empty())
                {
                    bStartingOver = true;
                    m_uStartsOver.fetch_add(1);
                }
                break;
            }
        }
        if (bEnd)
        {
            End();
        }
    }
}
