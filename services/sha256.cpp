/*
 * Computes SHA-256 digests with OpenSSL's EVP functions, or with QCryptographicHash when those
 * cannot be loaded or set up. The constructor makes that choice once per object, leaving exactly
 * one of m_context and m_qt set, and add() and result() follow it. A libcrypto failure after that
 * does not switch to Qt: it clears m_ok, and result() then returns an empty array.
 */
#include "services/sha256.h"

#include <QCryptographicHash>
#include <QLibrary>
#include <openssl/evp.h>
#include <type_traits>

namespace tarvo
{

// The few libcrypto functions used, resolved once. Loaded by hand so that a window that
// never hashes does not pay for mapping the library at start-up.
struct Sha256::Crypto {
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;

    static const Crypto* get()
    {
        // The static is initialised once, under the language's own lock, so threads may race to
        // the first hash. A failed load is remembered too and not tried again.
        static const Crypto* const crypto = []() -> const Crypto* {
            static QLibrary library(QStringLiteral("crypto"), 3);
            static Crypto loaded;
            if (!library.load())
                return nullptr;
            const auto resolve = [](auto& function, const char* name) {
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    library.resolve(name));
                return function != nullptr;
            };
            // The chain stops at the first missing symbol, and get() then returns null, so callers
            // see either a full table or none.
            const bool all = resolve(loaded.newContext, "EVP_MD_CTX_new") &&
                             resolve(loaded.freeContext, "EVP_MD_CTX_free") &&
                             resolve(loaded.sha256, "EVP_sha256") &&
                             resolve(loaded.init, "EVP_DigestInit_ex") &&
                             resolve(loaded.update, "EVP_DigestUpdate") &&
                             resolve(loaded.final, "EVP_DigestFinal_ex");
            return all ? &loaded : nullptr;
        }();
        return crypto;
    }
};

Sha256::Sha256()
{
    if (const Crypto* crypto = Crypto::get()) {
        EVP_MD_CTX* context = crypto->newContext();
        if (context && crypto->init(context, crypto->sha256(), nullptr) == 1) {
            m_context = context;
            return;
        }
        if (context)
            crypto->freeContext(context);
    }
    m_qt = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
}

Sha256::~Sha256()
{
    // A non-null m_context implies that get() succeeded in the constructor, so its result needs no
    // check.
    if (m_context)
        Crypto::get()->freeContext(static_cast<EVP_MD_CTX*>(m_context));
}

void Sha256::add(const char* data, qint64 size)
{
    // After one failed libcrypto update the later ones are skipped, since the digest would lack
    // bytes.
    if (m_qt)
        m_qt->addData(QByteArrayView(data, size));
    else
        m_ok = m_ok &&
               Crypto::get()->update(static_cast<EVP_MD_CTX*>(m_context), data, size_t(size)) == 1;
}

QByteArray Sha256::result()
{
    if (m_qt)
        return m_qt->result();
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    m_ok = m_ok &&
           Crypto::get()->final(static_cast<EVP_MD_CTX*>(m_context),
                                reinterpret_cast<unsigned char*>(digest.data()), &length) == 1 &&
           length == 32;
    return m_ok ? digest : QByteArray();
}

QByteArray Sha256::of(const char* data, qint64 size)
{
    Sha256 hash;
    hash.add(data, size);
    return hash.result();
}

bool Sha256::accelerated()
{
    return Crypto::get() != nullptr;
}

} // namespace tarvo
