#pragma once
// One TCP connection with line reading and writing: the NNTP, SMTP and POP3
// clients each hold one. Lines are byte strings of at most 255 characters.
//
// Contract: all operations do nothing (open and isConnected answer false)
// until the socket layer is ready (startNetwork). A Connection is reusable:
// open may be called again after close. close releases the socket and marks
// the connection closed, so a read after close answers "580 Not connected".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/deflate_layer.h"
#include "net/socket_endpoint.h"
#include "net/tls_layer.h"

// How the replies of a conversation are framed: one line each (NNTP, POP3,
// whose "+OK-" is no continuation), or a last line after "nnn-"
// continuation lines (SMTP). Read by the command exchange.
enum class ReplyLines : uint8_t { One, Continued };

// Why the last read or write failed, where a time-out or a closed
// connection does not say it.
enum class ConnectionFault : uint8_t { None, Cancelled, LineRefused };

class Connection {
public:
    explicit Connection(ReplyLines replyLines = ReplyLines::One)
        : m_replyLines(replyLines)
    {
    }
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // address in network byte order, port in host byte order. Connects within
    // 30 seconds (or until a Cancel during the wait) or fails; a hard error
    // writes "error : <n>" to the trace when the trace is on. A still-open
    // socket is released first. Address 0 (none) fails at once without a
    // socket.
    virtual bool open(uint32_t address, uint16_t port);
    virtual void close();
    // Reads one line without its line end. Not connected: line := "580 Not
    // connected", true, complete false, at every call; so a loop that reads
    // until a line end or a "." never ends on a closed connection: text blocks
    // are read with TextBlockReader (net/text_block.h), which ends there.
    // Otherwise waits at most the `timeout` setting: false on time-out, on a
    // Cancel given while it waited (fault() then tells Cancelled; see
    // WaitLimit) or a closed connection; true with complete telling whether
    // the line end was reached (false when max characters came first; the
    // rest of the line follows in the next call). A line ends at the first
    // CR or LF: CR LF, a lone LF, or a CR followed by anything else. A
    // time-out leaves the connection open; readReply and TextBlockReader
    // close it.
    virtual bool readLine(std::string& line, uint8_t max, bool& complete);
    // Sends text and CR LF (in two blocks from 253 characters on). True when the whole line went out. Does nothing when
    // not connected; a hard write error, a closed connection, a peer that takes nothing within the `timeout` setting or
    // a Cancel drops the rest of the line (the last two close the connection). Text holding a CR or LF is never sent:
    // it would be two lines, the second one chosen by whoever filled the text. Nothing of it goes out, the connection
    // is closed (a text half sent must not be ended with its
    // "."), and fault() tells LineRefused, which the next reply read turns
    // into its message.
    virtual bool writeLine(const std::string& text);
    // Command lines written in one block (a batch whose replies are read one
    // after another): all or none, with the checks of writeLine.
    bool writeLines(const std::vector<std::string>& lines);
    virtual void poll();
    virtual bool isConnected();

    SocketEndpoint& endpoint() { return m_endpoint; }
    ReplyLines replyLines() const { return m_replyLines; }
    // The fault of the last failed read or write, kept until the next open
    // or clearFault.
    ConnectionFault fault() const { return m_fault; }
    void clearFault() { m_fault = ConnectionFault::None; }

    // Encrypts the rest of the conversation: on an implicit-TLS port right
    // after open, after a STARTTLS/STLS reply otherwise. hostName is the name
    // the user gave, checked against the certificate (see TlsLayer). Fails
    // when bytes the server sent before the handshake are still unread (they
    // would be taken as part of the encrypted conversation). On failure the
    // caller must close: nothing may be sent in the clear after it.
    TlsOutcome startTls(const std::string& hostName, const std::string& caFile);
    // "TLS 1.3" while the conversation is encrypted, else empty. open and
    // close end the encryption.
    std::string tlsProtocol() const;

    // Compresses the rest of the conversation both ways (deflate, under TLS
    // when that is on), from the byte after the reply that agreed to it: what
    // is already buffered beyond that reply is taken as compressed. A stream
    // that stops, at any byte, ends as a plain one does; one that is not
    // deflate data closes the connection. False (nothing changed) when not
    // connected, already compressing, or zlib could not start. open and close
    // end the compression.
    bool startCompression();
    bool compressing() const { return m_deflate != nullptr; }

private:
    bool readPiece(std::string& line, size_t wanted, bool& complete);
    void fillBuffer();
    // Bytes from the wire (through TLS when on) into buffer; 0 after one
    // wait slice when none came.
    size_t receiveRaw(uint8_t* buffer, size_t space);
    void fillFromDeflate();
    // Done: true. Otherwise waits one slice for what the TLS layer wants, or
    // marks the connection closed; false.
    bool afterTlsStep(TlsIo outcome);
    bool sendBlock(const char* data, size_t length);
    bool sendRaw(const char* data, size_t length);
    bool refuseLine();

    void endTls();

    SocketEndpoint m_endpoint;
    std::unique_ptr<TlsLayer> m_tls;
    std::unique_ptr<DeflateLayer> m_deflate;
    ReplyLines m_replyLines;
    ConnectionFault m_fault = ConnectionFault::None;
};
