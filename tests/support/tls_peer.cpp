/*
 * Provides a server that can move from plain text to TLS in mid-transcript, with certificates made
 * in memory to present good and bad identities. The certificate set is built once per program and
 * shared by the servers, which only read it. Each server accepts one connection on its own thread,
 * walks the script step by step, and records every byte it takes through its channel. Problems and
 * recorded bytes are guarded by one mutex, and both accessors join the thread before they return
 * anything.
 */
#include "support/tls_peer.h"
#include "support/script_steps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

constexpr int PeerWaitMs = 10000; // a stuck client fails the test, never hangs it
// In seconds, the unit X509_gmtime_adj takes.
constexpr long Day = 24 * 60 * 60;

// Builds and signs one certificate whose validity runs from fromDays to toDays relative to now, so
// -1 and 365 mean from yesterday to a year ahead. Without an issuer the certificate names itself
// as issuer and is signed with its own key. The caller owns the result.
x509_st* makeCertificate(evp_pkey_st* key, const char* commonName, const char* altNames, long fromDays, long toDays,
    x509_st* issuer, evp_pkey_st* issuerKey, bool ca)
{
    static long serial = 1;
    X509* x = X509_new();
    // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), fromDays * Day);
    X509_gmtime_adj(X509_getm_notAfter(x), toDays * Day);
    // Must come before the subject key identifier below, which is a hash of this key.
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer ? issuer : x, x, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(x, extension, -1);
        X509_EXTENSION_free(extension);
    };
    add(NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add(NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment");
    add(NID_subject_key_identifier, "hash");
    if (altNames)
        add(NID_subject_alt_name, altNames);
    // Signed last, because the signature covers all the fields and extensions set above.
    X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256());
    return x;
}

// The peer's transport: plain until the handshake, then TLS.
struct Channel {
    int fd = -1;
    SSL* ssl = nullptr;

    // One byte; false at the end of the stream or after PeerWaitMs.
    bool readByte(char& c)
    {
        if (ssl) {
            // OpenSSL may hold decrypted bytes that poll cannot see. After one byte of a 20-byte
            // record is read, 19 are pending while the socket can be idle, and waiting on it would
            // time out.
            if (SSL_pending(ssl) == 0 && !waitReadable(fd, PeerWaitMs))
                return false;
            return SSL_read(ssl, &c, 1) == 1;
        }
        if (!waitReadable(fd, PeerWaitMs))
            return false;
        return ::read(fd, &c, 1) == 1;
    }
    bool write(const std::string& bytes)
    {
        if (ssl)
            return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
        return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
};

} // namespace

TestCertificates& TestCertificates::instance()
{
    // Built on first use; the language makes this happen once even when several threads call.
    static TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates()
{
    m_caKey = EVP_EC_gen("P-256");
    m_serverKey = EVP_EC_gen("P-256");
    m_ca = makeCertificate(m_caKey, "Corvane Test CA", nullptr, -1, 3650, nullptr, nullptr, true);
    const char* names = "DNS:news.test.lan,IP:127.0.0.1";
    m_good = makeCertificate(m_serverKey, "news.test.lan", names, -1, 365, m_ca, m_caKey, false);
    // Valid from two years ago until one year ago, and otherwise the same as the good one, so only
    // the date can be the reason for a refusal.
    m_expired = makeCertificate(m_serverKey, "news.test.lan", names, -730, -365, m_ca, m_caKey, false);
    m_otherName = makeCertificate(m_serverKey, "other.test.lan", "DNS:other.test.lan", -1, 365, m_ca, m_caKey, false);
    // With no issuer it is signed by the server key, so the CA file does not vouch for it.
    m_selfSigned = makeCertificate(m_serverKey, "news.test.lan", names, -1, 365, nullptr, nullptr, false);
    m_wildcard = makeCertificate(m_serverKey, "*.test.lan", "DNS:*.test.lan", -1, 365, m_ca, m_caKey, false);
    m_partialWildcard = makeCertificate(m_serverKey, "n*.test.lan", "DNS:n*.test.lan", -1, 365, m_ca, m_caKey, false);
    // Written before instance() first returns, so a test can pass caFile() to a client at once.
    FILE* file = std::fopen(caFile().c_str(), "w");
    PEM_write_X509(file, m_ca);
    std::fclose(file);
}

TestCertificates::~TestCertificates()
{
    for (X509* x : { m_ca, m_good, m_expired, m_otherName, m_selfSigned, m_wildcard, m_partialWildcard })
        X509_free(x);
    EVP_PKEY_free(m_caKey);
    EVP_PKEY_free(m_serverKey);
}

x509_st* TestCertificates::certificate(CertKind kind) const
{
    switch (kind) {
    case CertKind::Good:
    // Both kinds present the same certificate; run() makes the difference by limiting the protocol
    // version.
    case CertKind::GoodTls12Only:
        return m_good;
    case CertKind::Expired:
        return m_expired;
    case CertKind::OtherName:
        return m_otherName;
    case CertKind::SelfSigned:
        return m_selfSigned;
    case CertKind::Wildcard:
        return m_wildcard;
    case CertKind::PartialWildcard:
        return m_partialWildcard;
    }
    return m_good;
}

TlsScriptedServer::TlsScriptedServer(std::string script, CertKind kind)
    : m_script(std::move(script))
    , m_kind(kind)
{
    // Makes the keys before the port exists, so that slow step does not eat into a client's
    // time-out.
    TestCertificates::instance();
    // A client that closes while the peer writes must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    m_listener = listenOn(SOCK_STREAM, m_port);
    m_thread = std::thread([this] { run(); });
}

TlsScriptedServer::~TlsScriptedServer()
{
    // run() still uses the listener, so the thread must end before it is closed.
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

std::string TlsScriptedServer::problems()
{
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problems;
}

std::string TlsScriptedServer::received()
{
    (void)problems();
    // problems() has joined the thread, so the text is complete, and has released the mutex, so it
    // can be taken again here.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

void TlsScriptedServer::fail(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_problems.empty())
        m_problems += "; ";
    m_problems += problem;
}

void TlsScriptedServer::run()
{
    if (!waitReadable(m_listener, PeerWaitMs)) {
        fail("no client connected");
        return;
    }
    Channel channel;
    channel.fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    const TestCertificates& certificates = TestCertificates::instance();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(context, certificates.certificate(m_kind));
    // One key fits every kind, since all the server certificates were made for it. It is loaded
    // after the certificate, against which OpenSSL checks it.
    SSL_CTX_use_PrivateKey(context, certificates.key());
    if (m_kind == CertKind::GoodTls12Only)
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);

    auto record = [this](char c) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_received += c;
    };
    // Reads single bytes so that nothing past the line feed is taken. If "-- tls" follows, the
    // next bytes belong to the handshake and must still be in the socket for OpenSSL. Bytes are
    // recorded before the line ending is stripped, so received() keeps CR and LF.
    auto readLine = [&](std::string& line) {
        line.clear();
        char c = 0;
        while (channel.readByte(c)) {
            record(c);
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            line += c;
        }
        return false;
    };
    // Ends when the client closes or stays silent for PeerWaitMs.
    auto drain = [&] {
        char c = 0;
        while (channel.readByte(c))
            record(c);
    };

    bool closed = false;
    for (std::string step : scriptLines(m_script)) {
        // "C:" and "S:" alone stand for an empty line.
        if (step == "C:" || step == "S:")
            step += ' ';
        if (step.rfind("S: ", 0) == 0 || step.rfind("R: ", 0) == 0) {
            const std::string bytes = step[0] == 'S' ? step.substr(3) + "\r\n" : unescape(step.substr(3));
            if (!channel.write(bytes))
                fail("could not send: " + step);
        } else if (step.rfind("C: ", 0) == 0) {
            std::string line;
            if (!readLine(line)) {
                fail("expected \"" + step.substr(3) + "\", the client closed or went silent");
                closed = true;
                break;
            }
            // A mismatch is recorded and the script goes on; only a missing line ends it.
            if (line != step.substr(3))
                fail("expected \"" + step.substr(3) + "\", got \"" + line + "\"");
        } else if (step == "-- tls" || step == "-- tls refused") {
            channel.ssl = SSL_new(context);
            SSL_set_fd(channel.ssl, channel.fd);
            const bool accepted = SSL_accept(channel.ssl) == 1;
            if (step == "-- tls" && !accepted)
                fail("handshake failed");
            if (step == "-- tls refused") {
                if (accepted)
                    fail("the client accepted the handshake");
                // Whatever comes now would have been sent after a refused check.
                SSL_free(channel.ssl);
                // With no TLS object the channel reads the bare socket again, so drain() records
                // what the client sends after the handshake as it appears on the wire.
                channel.ssl = nullptr;
                drain();
                // Leaves out the check for surplus lines after the loop; the test can look at
                // received() instead.
                closed = true;
                break;
            }
        } else if (step == "-- drop") {
            // The first bytes of the ClientHello, then gone.
            char c = 0;
            if (channel.readByte(c))
                record(c);
            char rest[4096];
            // Takes what has already arrived without waiting for more. Closing a socket with
            // unread data makes the kernel send a reset instead of an orderly end.
            while (::recv(channel.fd, rest, sizeof rest, MSG_DONTWAIT) > 0) { }
            closed = true;
            break;
        } else if (step == "-- stall") {
            drain();
            closed = true;
            break;
        } else if (step == "-- close") {
            closed = true;
            break;
        } else {
            fail("unknown script step: " + step);
        }
    }
    if (!closed) {
        // The script is used up: anything more from the client is a problem.
        std::string line;
        while (readLine(line))
            fail("unexpected \"" + line + "\"");
    }
    if (channel.ssl) {
        // Sends the TLS closing alert, so the client can tell a finished stream from one cut off.
        SSL_shutdown(channel.ssl);
        SSL_free(channel.ssl);
    }
    ::close(channel.fd);
    SSL_CTX_free(context);
}
