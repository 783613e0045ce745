#pragma once

#include <QByteArray>
#include <memory>

class QCryptographicHash;

namespace tarvo
{

// SHA-256 through libcrypto where it can be loaded (it uses the processor's SHA
// instructions: 1.6 GB/s here, against 0.2 GB/s for Qt's own SHA-256), Qt's otherwise:
// the same digest either way. libcrypto is loaded on the first hash, not at start-up.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qint64 size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The 32-byte digest; empty when libcrypto failed midway.
    QByteArray result();

    static QByteArray of(const char* data, qint64 size);
    // Whether the hashes go through libcrypto (for tests and diagnostics).
    static bool accelerated();

private:
    struct Crypto;
    void* m_context = nullptr; // libcrypto's EVP_MD_CTX
    std::unique_ptr<QCryptographicHash> m_qt;
    bool m_ok = true;
};

} // namespace tarvo
