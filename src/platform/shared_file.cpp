// What the shared file opening holds the same on every system.
#include "platform/shared_file.h"

namespace nuvik::platform {

bool same_regular_file(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.regular && b.regular && a.device == b.device && a.inode == b.inode;
}

}  // namespace nuvik::platform
