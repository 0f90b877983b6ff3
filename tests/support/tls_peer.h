#pragma once
// TLS peers for the tests: certificates made in-process, and a scripted
// server that can switch to TLS in the middle of its transcript.
//
// TestCertificates holds a private CA (its PEM in caFile(), for tls-ca-file)
// and server certificates of every kind a test needs. TlsScriptedServer plays
// a transcript on 127.0.0.1 (port 0) in the ScriptedServer form (S:, C:,
// R: with \r \n escapes, -- close) plus:
//   -- tls          TLS handshake as the server; what follows is encrypted
//   -- tls refused  the client is expected to abort the handshake
//   -- drop         read what the client sends first, then close (a server
//                   that drops mid-handshake)
//   -- stall        read and answer nothing until the client closes
// Everything the server read, in the clear or decrypted, is kept in
// received(), so a test can prove what never reached the wire.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.h"

struct evp_pkey_st;
struct x509_st;

enum class CertKind { Good, Expired, OtherName, SelfSigned, GoodTls12Only, Wildcard, PartialWildcard };

class TestCertificates {
public:
    // One set per test program (key generation is the slow part).
    static TestCertificates& instance();
    ~TestCertificates();

    // The CA that signed Good, Expired and OtherName; not SelfSigned.
    std::string caFile() const { return m_dir.file("ca.pem"); }
    // Good and Expired name news.test.lan and 127.0.0.1; OtherName only
    // other.test.lan; SelfSigned names news.test.lan and 127.0.0.1 but no CA
    // in caFile signed it. Wildcard names *.test.lan, PartialWildcard
    // n*.test.lan (a wildcard inside a label, which must match nothing).
    x509_st* certificate(CertKind kind) const;
    evp_pkey_st* key() const { return m_serverKey; }

private:
    TestCertificates();
    TempDir m_dir;
    evp_pkey_st* m_caKey = nullptr;
    evp_pkey_st* m_serverKey = nullptr;
    x509_st* m_ca = nullptr;
    x509_st* m_good = nullptr;
    x509_st* m_expired = nullptr;
    x509_st* m_otherName = nullptr;
    x509_st* m_selfSigned = nullptr;
    x509_st* m_wildcard = nullptr;
    x509_st* m_partialWildcard = nullptr;
};

class TlsScriptedServer {
public:
    explicit TlsScriptedServer(std::string script, CertKind kind = CertKind::Good);
    ~TlsScriptedServer();
    TlsScriptedServer(const TlsScriptedServer&) = delete;
    TlsScriptedServer& operator=(const TlsScriptedServer&) = delete;

    uint16_t port() const { return m_port; }

    // Waits for the server to finish; empty when the script went as written.
    std::string problems();
    // Every byte the server read (decrypted under TLS); valid after problems().
    std::string received();

private:
    void run();
    void fail(const std::string& problem);

    std::string m_script;
    CertKind m_kind;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_problems;
    std::string m_received;
};
