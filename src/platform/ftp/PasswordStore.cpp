/*
 * Chooses, once and lazily, where FTP passwords are kept, and hands that one store to every caller
 * through theStore. passwordStore probes for a running secret service and builds either a
 * SecretServiceStore or a plain MemoryStore. The secret-service store also keeps each password in
 * its own MemoryStore, so a lookup that the desktop store cannot answer still finds the session's
 * copy. resetPasswordStore drops the store and the choice, so the next call probes again and the
 * session's passwords are gone.
 */
#include "platform/ftp/PasswordStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

#include "platform/base/Log.h"

namespace {

const SecretSchema* schema() {
    // Both attributes are strings, and the list ends with an entry whose name is null. Every
    // lookup and store here passes server and user, so an entry is keyed by exactly that pair.
    static const SecretSchema s = {"org.vantrel.Ftp",
                                   SECRET_SCHEMA_NONE,
                                   {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

class MemoryStore : public PasswordStore {
public:
    std::optional<std::string> lookup(const std::string& server, const std::string& user) override {
        // Keyed by the (server, user) pair: the same user on two servers, or two users on one
        // server, are separate entries.
        auto it = m_passwords.find({server, user});
        if (it == m_passwords.end()) return std::nullopt;
        return it->second;
    }
    void store(const std::string& server, const std::string& user, const std::string& password) override {
        // Overwrites any password stored before for the same pair.
        m_passwords[{server, user}] = password;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> m_passwords;
};

class SecretServiceStore : public PasswordStore {
public:
    std::optional<std::string> lookup(const std::string& server, const std::string& user) override {
        GError* error = nullptr;
        // Blocks until the secret service answers; a null result with no error means nothing is
        // stored for the pair.
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "server", server.c_str(),
                                                   "user", user.c_str(), nullptr);
        if (error != nullptr) {
            LogPrintf("password store: lookup failed: %s\n", error->message);
            g_error_free(error);
        }
        // Falls back to the session copy both when the desktop store has nothing and when it
        // failed, so a password whose saving failed is still found this session.
        if (found == nullptr) return m_session.lookup(server, user);
        std::string out(found);
        secret_password_free(found);
        return out;
    }
    void store(const std::string& server, const std::string& user, const std::string& password) override {
        // Kept in memory first, so the password lasts for the session even if the desktop store
        // refuses it below.
        m_session.store(server, user, password);
        GError* error = nullptr;
        const std::string label = "Vantrel FTP " + user + "@" + server;
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                   nullptr, &error, "server", server.c_str(), "user", user.c_str(), nullptr);
        if (error != nullptr) {
            // Kept for the session all the same.
            LogPrintf("password store: not stored: %s\n", error->message);
            g_error_free(error);
        }
    }

private:
    MemoryStore m_session;
};

std::unique_ptr<PasswordStore> theStore;
bool theStoreIsSecretService = false;

bool secretServiceRuns() {
    // Without a session bus there is nothing to ask, and asking would only wait.
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) return false;
    GError* error = nullptr;
    // The service object is needed only to prove that one answers, and it is released at once.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    if (service == nullptr) return false;
    g_object_unref(service);
    return true;
}

} // namespace

PasswordStore& passwordStore() {
    // Probed only on the first call after start or after resetPasswordStore; every later call
    // returns the same store without asking the bus again.
    if (!theStore) {
        theStoreIsSecretService = secretServiceRuns();
        LogPrintf("password store: %s\n", theStoreIsSecretService
                                              ? "the desktop's secret service"
                                              : "none found, passwords kept for this session only");
        if (theStoreIsSecretService)
            theStore = std::make_unique<SecretServiceStore>();
        else
            theStore = std::make_unique<MemoryStore>();
    }
    return *theStore;
}

void resetPasswordStore() {
    theStore.reset();
    theStoreIsSecretService = false;
}

bool passwordStoreIsSecretService() {
    // Called for its side effect: it makes the choice if none was made yet, so the flag is never
    // read before a probe ran.
    passwordStore();
    return theStoreIsSecretService;
}
