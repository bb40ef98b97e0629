#include "native/headless_platform.h"

#include <sys/stat.h>

namespace native {

bool HeadlessPlatform::FileExists(const std::string& path) const {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace native
