// A display that ends as a chosen request comes, answers one with an X
// error, or whose game's window another program acts on at a chosen
// moment: a relay between the game and a virtual screen's server.
#include "tests/scenarios/Window.h"

#include <X11/Xproto.h>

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

// Little- or big-endian 16- and 32-bit numbers of a message, in the byte
// order the client chose at its set-up.
struct Order
{
    bool bLittle = true;
    std::size_t Get16(const std::string& sz, std::size_t i) const
    {
        const std::size_t a = static_cast<unsigned char>(sz[i]), b = static_cast<unsigned char>(sz[i + 1]);
        return bLittle ? a | b << 8 : a << 8 | b;
    }
    std::size_t Get32(const std::string& sz, std::size_t i) const
    {
        return bLittle ? Get16(sz, i) | Get16(sz, i + 2) << 16 : Get16(sz, i) << 16 | Get16(sz, i + 2);
    }
    void Put16(std::string& sz, std::size_t i, std::size_t u) const
    {
        sz[i] = char(bLittle ? u & 0xFF : (u >> 8) & 0xFF);
        sz[i + 1] = char(bLittle ? (u >> 8) & 0xFF : u & 0xFF);
    }
    void Put32(std::string& sz, std::size_t i, std::size_t u) const
    {
        Put16(sz, i, bLittle ? u & 0xFFFF : (u >> 16) & 0xFFFF);
        Put16(sz, i + 2, bLittle ? (u >> 16) & 0xFFFF : u & 0xFFFF);
    }
};

// The length of the whole message at the front of a client's stream (its
// set-up first, then requests: their length in 4-byte words in bytes 2 and
// 3, or, when that is 0, in bytes 4 to 7); 0 while too little has come to
// tell.
std::size_t RequestLength(const std::string& sz, bool bSetUp, const Order& rxOrder)
{
    if (!bSetUp)
        return sz.size() < 12 ? 0
                              : 12 + ((rxOrder.Get16(sz, 6) + 3) & ~std::size_t(3)) +
                                    ((rxOrder.Get16(sz, 8) + 3) & ~std::size_t(3));
    if (sz.size() < 4)
        return 0;
    if (rxOrder.Get16(sz, 2) != 0)
        return rxOrder.Get16(sz, 2) * 4;
    return sz.size() < 8 ? 0 : rxOrder.Get32(sz, 4) * 4;
}

// The same for the server's stream: its answer to the set-up, then replies
// and generic events (32 bytes and their length in words) and 32-byte
// errors and events.
std::size_t AnswerLength(const std::string& sz, bool bSetUp, const Order& rxOrder)
{
    if (!bSetUp)
        return sz.size() < 8 ? 0 : 8 + rxOrder.Get16(sz, 6) * 4;
    if (sz.size() < 32)
        return 0;
    const unsigned char ucType = static_cast<unsigned char>(sz[0]) & 0x7F;
    return ucType == 1 || ucType == 35 ? 32 + rxOrder.Get32(sz, 4) * 4 : 32;
}

// One client's connection and the relay's own to the server: what each way
// holds that the other end has not taken yet, and where each stream is.
struct Pair
{
    int iClient = -1;
    int iServer = -1;
    std::string szFromClient; // not yet a whole request
    std::string szFromServer; // not yet a whole answer
    std::string szToServer;
    std::string szToClient;
    Order xOrder;
    bool bClientSetUp = false;
    bool bServerSetUp = false;
    std::size_t uSequence = 0; // of its last request
    // The sequence number whose reply becomes the error (-1: none), and the
    // error's request number, resource and code.
    long lErrSequence = -1;
    std::size_t uErrMajor = 0;
    std::size_t uErrMinor = 0;
    std::size_t uErrResource = 0;
    int iError = 0;
};
} // namespace

EndingDisplay::EndingDisplay(const VirtualScreen& rxScreen, std::size_t uRequest, bool bStartsOver)
    : EndingDisplay(rxScreen, [&] {
          RelayPlan xPlan;
          xPlan.uEndAt = uRequest;
          xPlan.bStartsOver = bStartsOver;
          return xPlan;
      }())
{
}

int ListenOnUnixSocket(const std::string& szPath, bool bAbstract)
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

bool ListenAsADisplay(int iFirst, ListeningDisplay& rx)
{
    // Its lock file made here, as a server makes its own, and both its
    // socket names free.
    for (int iNumber = iFirst; iNumber < 1000; ++iNumber)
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
        const int iAbstract = bWritten ? ListenOnUnixSocket(szSocket, true) : -1;
        const int iPath = iAbstract >= 0 ? ListenOnUnixSocket(szSocket, false) : -1;
        if (iPath < 0)
        {
            if (iAbstract >= 0)
                close(iAbstract);
            unlink(szLock.c_str());
            continue;
        }
        rx.aiListeners = {iAbstract, iPath};
        rx.szLock = szLock;
        rx.szSocket = szSocket;
        rx.szDisplay = ":" + std::to_string(iNumber);
        return true;
    }
    return false;
}

ListeningDisplay::~ListeningDisplay()
{
    for (const int fd : aiListeners)
        if (fd >= 0)
            close(fd);
    if (!szSocket.empty())
        unlink(szSocket.c_str());
    if (!szLock.empty())
        unlink(szLock.c_str());
}

EndingDisplay::EndingDisplay(const VirtualScreen& rxScreen, const RelayPlan& rxPlan) : m_xPlan(rxPlan)
{
    if (!rxScreen.Ready())
        return;
    m_szScreen = rxScreen.Display();
    m_szServerSocket = "/tmp/.X11-unix/X" + rxScreen.Display().substr(1);
    if (!ListenAsADisplay(300, m_xListening) || pipe2(m_aiStop, O_CLOEXEC) != 0)
        return;
    m_szDisplay = m_xListening.szDisplay;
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
}

std::map<int, std::size_t> EndingDisplay::RequestsByKind() const
{
    std::lock_guard<std::mutex> xGuard(m_xKindsLock);
    return m_xKinds;
}

void EndingDisplay::Relay()
{
    std::vector<Pair> axPairs;
    bool bStartingOver = false;
    std::size_t uErrSeen = 0;
    unsigned long uGameWindow = 0;
    std::size_t uSinceWindow = 0;
    bool bGameGrabs = false;
    auto End = [&] {
        for (Pair& rx : axPairs)
        {
            shutdown(rx.iClient, SHUT_RDWR);
            close(rx.iClient);
            close(rx.iServer);
        }
        axPairs.clear();
        for (int& fd : m_xListening.aiListeners)
        {
            close(fd);
            fd = -1;
        }
        unlink(m_xListening.szSocket.c_str());
        m_bEnded.store(true);
    };
    // One whole request of a client's: what the plan does with it. False
    // when the server ends here.
    auto Request = [&](Pair& rx, std::string szRequest) {
        const std::size_t uCount = m_uRequests.load() + 1;
        if (m_xPlan.uEndAt != 0 && uCount == m_xPlan.uEndAt)
            return false;
        m_uRequests.store(uCount);
        if (!rx.bClientSetUp)
        {
            rx.xOrder.bLittle = szRequest[0] == 'l';
            rx.bClientSetUp = true;
            rx.szToServer += szRequest;
            return true;
        }
        ++rx.uSequence;
        const int iMajor = static_cast<unsigned char>(szRequest[0]);
        {
            std::lock_guard<std::mutex> xGuard(m_xKindsLock);
            ++m_xKinds[iMajor];
        }
        // The game's window, made: acted on after the requests chosen.
        if (m_xPlan.eAct != WindowAct::NONE && uGameWindow == 0 && iMajor == 1 && szRequest.size() >= 32 &&
            int(rx.xOrder.Get16(szRequest, 16)) == m_xPlan.iActWidth &&
            int(rx.xOrder.Get16(szRequest, 18)) == m_xPlan.iActHeight)
            uGameWindow = rx.xOrder.Get32(szRequest, 4);
        else if (uGameWindow != 0 && !m_bActed.load() &&
                 (m_xPlan.iActBefore < 0 || iMajor == m_xPlan.iActBefore) && ++uSinceWindow >= m_xPlan.uActAfter &&
                 !bGameGrabs)
        {
            // Done, and known done by the server, before it sees this one
            // (and after the window was made).
            SendAll(rx.iServer, rx.szToServer.data(), rx.szToServer.size());
            rx.szToServer.clear();
            ActOnWindow(m_szScreen, uGameWindow, m_xPlan.eAct);
            m_bActed.store(true);
        }
        if (iMajor == m_xPlan.iErrMajor && ++uErrSeen == m_xPlan.uErrNth)
        {
            // A round trip in its place (GetInputFocus), whose reply, in
            // its place among the answers, becomes the error.
            rx.lErrSequence = long(rx.uSequence & 0xFFFF);
            rx.uErrMajor = std::size_t(iMajor);
            rx.uErrMinor = static_cast<unsigned char>(szRequest[1]);
            rx.uErrResource = szRequest.size() >= 8 ? rx.xOrder.Get32(szRequest, 4) : 0;
            rx.iError = m_xPlan.iError;
            std::string szFocus(4, '\0');
            szFocus[0] = char(43);
            rx.xOrder.Put16(szFocus, 2, 1);
            szRequest = szFocus;
        }
        rx.szToServer += szRequest;
        // While the game holds the server, another program's act waits for
        // it to let go (the relay would wait for the other program).
        if (iMajor == X_GrabServer || iMajor == X_UngrabServer)
            bGameGrabs = iMajor == X_GrabServer;
        return true;
    };
    // One whole answer of the server's, on its way to the client.
    auto Answer = [&](Pair& rx, std::string szAnswer) {
        if (!rx.bServerSetUp)
            rx.bServerSetUp = true;
        else if (rx.lErrSequence >= 0 && szAnswer[0] == 1 && long(rx.xOrder.Get16(szAnswer, 2)) == rx.lErrSequence)
        {
            std::string szError(32, '\0');
            szError[1] = char(rx.iError);
            rx.xOrder.Put16(szError, 2, std::size_t(rx.lErrSequence));
            rx.xOrder.Put32(szError, 4, rx.uErrResource);
            rx.xOrder.Put16(szError, 8, rx.uErrMinor);
            szError[10] = char(rx.uErrMajor);
            szAnswer = szError;
            rx.lErrSequence = -1;
            m_bErred.store(true);
        }
        rx.szToClient += szAnswer;
    };
    for (;;)
    {
        std::vector<pollfd> axWatch = {{m_aiStop[0], POLLIN, 0}};
        for (const int fd : m_xListening.aiListeners)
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
                    rx.szFromClient.append(acBuffer, std::size_t(n));
                    std::size_t uLength = 0;
                    while (!bEnd && (uLength = RequestLength(rx.szFromClient, rx.bClientSetUp, rx.xOrder)) > 0 &&
                           rx.szFromClient.size() >= uLength)
                    {
                        if (!rx.bClientSetUp)
                            rx.xOrder.bLittle = rx.szFromClient[0] == 'l';
                        std::string szRequest = rx.szFromClient.substr(0, uLength);
                        rx.szFromClient.erase(0, uLength);
                        // At the request chosen: what comes before it is
                        // passed on, then the server is gone.
                        bEnd = !Request(rx, szRequest);
                    }
                    if (bEnd)
                    {
                        SendAll(rx.iServer, rx.szToServer.data(), rx.szToServer.size());
                        break;
                    }
                }
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    bClosed = true;
            }
            if ((iServer & (POLLIN | POLLHUP)) != 0 && rx.szToClient.empty())
            {
                const ssize_t n = recv(rx.iServer, acBuffer, sizeof(acBuffer), 0);
                if (n > 0)
                {
                    rx.szFromServer.append(acBuffer, std::size_t(n));
                    std::size_t uLength = 0;
                    while ((uLength = AnswerLength(rx.szFromServer, rx.bServerSetUp, rx.xOrder)) > 0 &&
                           rx.szFromServer.size() >= uLength)
                    {
                        std::string szAnswer = rx.szFromServer.substr(0, uLength);
                        rx.szFromServer.erase(0, uLength);
                        Answer(rx, szAnswer);
                    }
                }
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
                if (m_xPlan.bStartsOver && axPairs.empty())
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
