/*
 * Declares the POSIX TcpConnection, which owns its socket descriptor and so can be neither copied
 * nor assigned.
 */
#pragma once
// TcpConnection on POSIX: a non-blocking socket whose connect completes in the background.

#include "platform/TcpConnection.h"

#include <string>
#include <vector>

namespace Nimbrel {

class PosixTcpConnection : public TcpConnection {
public:
    PosixTcpConnection(const String& host, int port);
    ~PosixTcpConnection() override;
    PosixTcpConnection(const PosixTcpConnection&) = delete;
    PosixTcpConnection& operator=(const PosixTcpConnection&) = delete;

    Status Poll() override;
    int Receive(uint8_t* into, int most) override;
    bool Send(const uint8_t* bytes, int count) override;
    String GetFailure() const override { return failure.c_str(); }

private:
    void Close(const std::string& why);
    void Flush();

    // Holds -1 while no socket is open; Close and the destructor close it only when it is 0 or
    // above.
    int descriptor = -1;
    Status status = StatusClosed;
    std::vector<uint8_t> outgoing;
    // Keeps the first reason given to Close; later reasons are ignored.
    std::string failure;
};

}  // namespace Nimbrel
