/*
 * Asks the current engine for its secrets on every call and caches nothing here.
 */
#include "platform/files/GameConsts.h"

#include "platform/core/Engine.h"
#include "platform/files/SecretSettings.h"

namespace Vellora::Utils {

const std::string& GameConsts::SecretKey() { return platform::Engine::Current().secrets().textEncoderKey; }

}  // namespace Vellora::Utils
