#pragma once
// TcpConnection: one TCP connection to a server, used without ever blocking the caller, so that
// a frame never waits for the network: the connection is made in the background (Poll tells
// how far it got), Receive takes what has arrived, and Send queues what the socket cannot take
// yet and goes on with it at the next Poll or Send.
//
// The host is an IPv4 or IPv6 address, or a name; a name is resolved when the connection
// starts, which is the one step that can take a moment (a numeric address never does): a
// caller that connects again and again resolves the name once with Resolve. A connection that
// fails or is closed by the server stays closed and says why; a new one is made by Connect
// again. Connect makes the implementation for this platform.

#include "core/Object.h"
#include "core/String.h"

#include <cstdint>

namespace Nimbrel {

class TcpConnection : public Object {
public:
    enum Status { StatusConnecting, StatusConnected, StatusClosed };

    // Starts connecting; a host that does not resolve gives a connection that is closed
    // already. One reference for the caller.
    static TcpConnection* Connect(const String& host, int port);
    // The host's numeric address (the first the name gives), or the host unchanged when it does
    // not resolve (a Connect to it then says why). Waits for the name service.
    static String Resolve(const String& host);

    // Advances the connection (and the sending of what is queued) and says where it stands.
    virtual Status Poll() = 0;
    // Up to `most` bytes that have arrived, without waiting: 0 when there are none yet (or the
    // connection is not open).
    virtual int Receive(uint8_t* into, int most) = 0;
    // Queues the bytes and sends what the socket takes now; false once the connection is closed.
    virtual bool Send(const uint8_t* bytes, int count) = 0;
    // Why the connection closed ("Connection refused", "closed by the server"), empty while open.
    virtual String GetFailure() const = 0;
};

}  // namespace Nimbrel
