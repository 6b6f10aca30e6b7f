#pragma once
// The FTP password: in the desktop's secret store (libsecret) where a secret service
// runs, else in this program's memory for the session only. It never goes to the
// settings file and is never logged.

#include <optional>
#include <string>

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    virtual std::optional<std::string> lookup(const std::string& server, const std::string& user) = 0;
    virtual void store(const std::string& server, const std::string& user, const std::string& password) = 0;
};

// The secret service's store when one answers now, else the session's memory.
PasswordStore& passwordStore();
// Forgets the session's passwords and the choice of store (program state reset).
void resetPasswordStore();
// Whether the secret service was found.
bool passwordStoreIsSecretService();
