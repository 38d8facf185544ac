/*
 * Implements TcpConnection over one non-blocking socket. The constructor resolves the host and
 * starts connecting. Poll completes the connect and flushes the queue, while Receive and Send
 * never wait. Once Close has run, status stays StatusClosed, descriptor is -1, the queue is empty
 * and failure holds the first reason.
 */
#include "platform/PosixTcpConnection.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Nimbrel {

TcpConnection* TcpConnection::Connect(const String& host, int port)
{
    return new PosixTcpConnection(host, port);
}

String TcpConnection::Resolve(const String& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first address returned is used, here and in the constructor. A failed lookup or
    // numeric conversion gives back the host unchanged.
    if (getaddrinfo(host.CStr(), nullptr, &hints, &found) != 0 || !found)
        return host;
    char numeric[NI_MAXHOST] = {};
    const int named = getnameinfo(found->ai_addr, found->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
    freeaddrinfo(found);
    return named == 0 ? String(numeric) : host;
}

PosixTcpConnection::PosixTcpConnection(const String& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = getaddrinfo(host.CStr(), service.c_str(), &hints, &found);
    // Returning here leaves status at its default StatusClosed, so the connection reports itself
    // closed with the resolve error.
    if (resolved != 0 || !found) {
        failure = std::string("Can not resolve '") + host.CStr() + "': " + gai_strerror(resolved);
        return;
    }
    descriptor = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    if (descriptor < 0) {
        failure = std::strerror(errno);
        freeaddrinfo(found);
        return;
    }
    const int on = 1;
    // TCP_NODELAY sends small writes at once instead of holding them back to merge them. A failure
    // to set it is ignored.
    setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    status = StatusConnecting;
    if (connect(descriptor, found->ai_addr, found->ai_addrlen) == 0)
        status = StatusConnected;
    else if (errno != EINPROGRESS)
        Close(std::strerror(errno));
    freeaddrinfo(found);
}

PosixTcpConnection::~PosixTcpConnection()
{
    if (descriptor >= 0)
        close(descriptor);
}

void PosixTcpConnection::Close(const std::string& why)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
    status = StatusClosed;
    outgoing.clear();
    if (failure.empty())
        failure = why;
}

TcpConnection::Status PosixTcpConnection::Poll()
{
    if (status == StatusConnecting) {
        pollfd ready{descriptor, POLLOUT, 0};
        // A zero timeout only checks. Writable means the connect has finished, and SO_ERROR tells
        // whether it succeeded.
        if (poll(&ready, 1, 0) > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0)
                status = StatusConnected;
            else
                Close(std::strerror(error));
        }
    }
    if (status == StatusConnected)
        Flush();
    return status;
}

int PosixTcpConnection::Receive(uint8_t* into, int most)
{
    if (status != StatusConnected || most <= 0)
        return 0;
    const ssize_t got = recv(descriptor, into, static_cast<size_t>(most), MSG_DONTWAIT);
    if (got > 0)
        return static_cast<int>(got);
    // A 0 from recv is the server's orderly close. EAGAIN, EWOULDBLOCK and EINTR only mean that
    // nothing has arrived yet.
    if (got == 0)
        Close("closed by the server");
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Close(std::strerror(errno));
    return 0;
}

bool PosixTcpConnection::Send(const uint8_t* bytes, int count)
{
    if (status == StatusClosed)
        return false;
    // Bytes queued while still connecting go out with the first Poll that sees the connection
    // made.
    outgoing.insert(outgoing.end(), bytes, bytes + count);
    if (status == StatusConnected)
        Flush();
    return status != StatusClosed;
}

void PosixTcpConnection::Flush()
{
    while (!outgoing.empty()) {
        const ssize_t sent = send(descriptor, outgoing.data(), outgoing.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            // Sent bytes leave the front of the queue: of 100 queued, a send taking 60 leaves 40
            // for the next pass. A full socket buffer stops the loop until the next Poll or Send.
            outgoing.erase(outgoing.begin(), outgoing.begin() + sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        Close(sent < 0 ? std::strerror(errno) : "closed by the server");
        return;
    }
}

}  // namespace Nimbrel
