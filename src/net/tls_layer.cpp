/*
 * Runs OpenSSL's TLS client over the socket library through a custom BIO whose callbacks call
 * SOREAD and SOWRITE. handshake builds the context, the session and the BIO, then repeats
 * SSL_connect until it succeeds, fails, is cancelled or times out. Success alone sets
 * m_established, which read, write and shutdown check first. read and write hand their result to
 * settle, which turns it into a TlsIo and clears m_established when the session is over.
 */
#include "net/tls_layer.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "net/user_feedback.h"
#include "platform/clock/tick_clock.h"
#include "platform/wlibsock/wlibsock.h"

namespace {

// A handshake is part of opening the connection: it has the connect's limit.
constexpr int32_t HandshakeLimitSeconds = 30;

// What the BIO knows of its socket.
struct SocketLink {
    int16_t handle = -1;
    // Set by linkRead and read by handshake, to tell a dropped connection from a TLS failure.
    bool peerClosed = false;
};

// The socket call takes a 16-bit length, so a longer write is cut to 32767 and OpenSSL offers the
// rest again. The retry flag makes SSL_get_error answer WANT_WRITE; without it a full send buffer
// would end the session.
int linkWrite(BIO* bio, const char* data, int length)
{
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const int16_t result = SOWRITE(link->handle, data, static_cast<int16_t>(length > 32767 ? 32767 : length));
    if (result >= 0)
        return result;
    if (GETERRNO() == ErrorWouldBlock)
        BIO_set_retry_write(bio);
    return -1;
}

int linkRead(BIO* bio, char* data, int length)
{
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    const int16_t result = SOREAD(link->handle, data, static_cast<int16_t>(length > 32767 ? 32767 : length));
    if (result > 0)
        return result;
    if (result == 0) {
        link->peerClosed = true;
        return 0;
    }
    if (GETERRNO() == ErrorWouldBlock) {
        BIO_set_retry_read(bio);
        return -1;
    }
    // An error other than would-block counts as the peer being gone, just like the end of the
    // stream above.
    link->peerClosed = true;
    return -1;
}

long linkControl(BIO*, int command, long, void*)
{
    // OpenSSL flushes after every record it writes; SOWRITE keeps nothing back.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

// The BIO owns its link, and linkDestroy deletes it. Init is set at once because OpenSSL refuses
// to read or write through a BIO without it; the handle stays -1 until handshake fills it in.
int linkCreate(BIO* bio)
{
    BIO_set_data(bio, new SocketLink);
    BIO_set_init(bio, 1);
    return 1;
}

int linkDestroy(BIO* bio)
{
    delete static_cast<SocketLink*>(BIO_get_data(bio));
    BIO_set_data(bio, nullptr);
    return 1;
}

BIO_METHOD* linkMethod()
{
    // Built on first use and kept for the life of the process, so all layers share one method
    // table.
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "corvane socket");
        BIO_meth_set_write(m, linkWrite);
        BIO_meth_set_read(m, linkRead);
        BIO_meth_set_ctrl(m, linkControl);
        BIO_meth_set_create(m, linkCreate);
        BIO_meth_set_destroy(m, linkDestroy);
        return m;
    }();
    return method;
}

// True for an IPv4 dotted quad only; other text is checked as a host name.
bool isAddressText(const std::string& host)
{
    in_addr ignored {};
    return inet_pton(AF_INET, host.c_str(), &ignored) == 1;
}

std::string verifyMessage(const std::string& host, long result)
{
    switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return host + ": certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return host + ": certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return host + ": certificate is for another host name";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return host + ": certificate is not trusted";
    default:
        return host + ": certificate is not trusted (" + X509_verify_cert_error_string(result) + ")";
    }
}

// Peeks at the newest error and leaves the queue as it is. OpenSSL may have no text for a code,
// hence the second null check.
std::string failureReason()
{
    const unsigned long error = ERR_peek_last_error();
    const char* reason = error != 0 ? ERR_reason_error_string(error) : nullptr;
    return reason ? reason : "no reason given";
}

} // namespace

// Freeing the session also frees the BIO given to it, and with that the link; the socket stays
// open. Both calls accept null, so a layer that never began a handshake, or stopped halfway, can
// be destroyed.
TlsLayer::~TlsLayer()
{
    SSL_free(m_ssl);
    SSL_CTX_free(m_context);
}

// Call this once per layer, since it stores new pointers in m_context and m_ssl. An early return
// leaves ok false and whatever was built to the destructor.
TlsOutcome TlsLayer::handshake(int16_t handle, const std::string& hostName, const std::string& caFile)
{
    TlsOutcome outcome;
    ERR_clear_error();
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context) {
        outcome.message = "TLS with " + hostName + " is not available (" + failureReason() + ")";
        return outcome;
    }
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // With SSL_VERIFY_PEER a client ends the handshake when the certificate check fails, so
    // SSL_connect cannot return 1 for a rejected chain or name.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    const bool trustLoaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(m_context) == 1
                                            : SSL_CTX_load_verify_file(m_context, caFile.c_str()) == 1;
    if (!trustLoaded) {
        outcome.message = caFile.empty() ? "Unable to load the system's trusted certificates"
                                         : "Unable to read the certificates of tls-ca-file " + caFile;
        return outcome;
    }

    m_ssl = SSL_new(m_context);
    BIO* bio = m_ssl ? BIO_new(linkMethod()) : nullptr;
    if (!bio) {
        outcome.message = "TLS with " + hostName + " is not available (" + failureReason() + ")";
        return outcome;
    }
    auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
    link->handle = handle;
    // The session takes over the BIO, used here for both directions. link stays valid as long as
    // m_ssl does.
    SSL_set_bio(m_ssl, bio, bio);
    // Partial writes let SSL_write return after a record instead of insisting on the whole buffer.
    // The moving buffer mode lets a retry after WantWrite pass the same bytes from another
    // address.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (isAddressText(hostName)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), hostName.c_str());
    } else {
        // A wildcard must be a whole label: "*.example.org" can match, "n*.example.org" cannot.
        // The server name extension below is sent for names only, as it does not carry addresses.
        SSL_set_hostflags(m_ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(m_ssl, hostName.c_str());
        SSL_set_tlsext_host_name(m_ssl, hostName.c_str());
    }
    SSL_set_connect_state(m_ssl);

    // One deadline covers all rounds, so a peer that sends a little at a time cannot extend the
    // limit.
    const Ticks deadline = deadlineAfterSeconds(HandshakeLimitSeconds);
    for (;;) {
        ERR_clear_error();
        const int result = SSL_connect(m_ssl);
        if (result == 1)
            break;
        const int error = SSL_get_error(m_ssl, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            // The verify result is asked first because the error queue would only say that
            // verification failed, not why.
            const long verified = SSL_get_verify_result(m_ssl);
            if (verified != X509_V_OK)
                outcome.message = verifyMessage(hostName, verified);
            else if (link->peerClosed && ERR_peek_last_error() == 0)
                outcome.message = hostName + " closed the connection during the TLS handshake";
            else
                outcome.message = "TLS handshake with " + hostName + " failed (" + failureReason() + ")";
            return outcome;
        }
        // The wait follows the direction OpenSSL named. The short slice returns control to the
        // message pump and the cancel check even when the peer is silent.
        waitForSocket(handle, error == SSL_ERROR_WANT_WRITE, 10);
        pumpMessages();
        if (abortQuery()) {
            outcome.message = "TLS handshake with " + hostName + " cancelled";
            return outcome;
        }
        if (expired(deadline)) {
            outcome.message = "TLS handshake with " + hostName + " timed out";
            return outcome;
        }
    }
    m_established = true;
    outcome.ok = true;
    return outcome;
}

// Call it straight after the SSL call, because SSL_get_error also looks at the thread's error
// queue; that is why read and write clear the queue first. A read can answer WantWrite and a write
// WantRead, so the caller must wait for the direction named. The default case covers the peer's
// close_notify as well as errors.
TlsIo TlsLayer::settle(int result, int& count)
{
    count = 0;
    if (result > 0) {
        count = result;
        return TlsIo::Done;
    }
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return TlsIo::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return TlsIo::WantWrite;
    default:
        m_established = false;
        return TlsIo::Closed;
    }
}

TlsIo TlsLayer::read(void* buffer, int count, int& got)
{
    got = 0;
    if (!m_established)
        return TlsIo::Closed;
    ERR_clear_error();
    return settle(SSL_read(m_ssl, buffer, count), got);
}

TlsIo TlsLayer::write(const void* buffer, int count, int& put)
{
    put = 0;
    if (!m_established)
        return TlsIo::Closed;
    ERR_clear_error();
    return settle(SSL_write(m_ssl, buffer, count), put);
}

void TlsLayer::shutdown()
{
    if (!m_established)
        return;
    ERR_clear_error();
    SSL_shutdown(m_ssl);
    // Later reads and writes answer Closed, and a second shutdown sends nothing.
    m_established = false;
}

std::string TlsLayer::protocolText() const
{
    if (!m_ssl || !m_established)
        return {};
    switch (SSL_version(m_ssl)) {
    case TLS1_3_VERSION:
        return "TLS 1.3";
    case TLS1_2_VERSION:
        return "TLS 1.2";
    default:
        return SSL_get_version(m_ssl);
    }
}

std::string tlsHostName(const std::string& hostText)
{
    // Without a colon find gives npos and the whole text is kept. "news.example.org.:563" loses
    // the port first, then the one final dot.
    std::string name = hostText.substr(0, hostText.find(':'));
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}
