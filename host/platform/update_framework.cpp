/*
 * Gives the two abstract interfaces their virtual destructors out of line.
 */
#include "platform/update_framework.h"

namespace ostrel::platform {

UpdaterDelegate::~UpdaterDelegate() = default;
UpdateFramework::~UpdateFramework() = default;

}  // namespace ostrel::platform
