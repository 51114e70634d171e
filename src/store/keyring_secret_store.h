// The system keyring (Secret Service through QtKeychain) as a SecretStore. Needs a
// QCoreApplication; calls block on a local event loop until the keyring answers.
#pragma once

#include <memory>

#include "store/secrets.h"

namespace quill::store {

// Installs the keyring factory used by MakeSecretStore (see secrets.h).
void UseKeyringWhenAvailable();

}  // namespace quill::store
