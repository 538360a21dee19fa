// Inside the POSIX side of the platform layer: the file steps that opening bulletins and
// replacing files share. Not for use outside src/platform/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/shared_file.h"

namespace nuvik::platform {

// The identity of the file open on `fd`; unknown when it cannot be asked.
[[nodiscard]] FileIdentity identity_of_descriptor(int fd);
// Whether another open file description holds the file open on `fd` with either kind of lock a
// bulletin is held with (an open-file-description write lock or a flock). Takes nothing that
// another program could see: the first is asked, the second taken and given back at once.
[[nodiscard]] bool held_by_another(int fd);
// The permission bits a file made now gets: 0666 less the umask.
[[nodiscard]] std::uint32_t new_file_permissions();
// Follows a chain of symbolic links that ends at no file to where a new file would be made by
// an open of `path`: `path` becomes that name. False (errno set) for a loop or a link that cannot
// be read; a path that is no link stays as it is.
bool follow_links_to_nothing(std::string& path);

}  // namespace nuvik::platform
