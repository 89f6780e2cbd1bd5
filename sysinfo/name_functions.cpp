// UsernameQel and ComputernameQel.
#include "account_names.h"
#include "functions.h"

namespace vok::sysinfo {

// GetUserNameA counts the terminator in the length it reports.
VokString UsernameQel() { return UserNameString(&GetUserNameA); }

// GetComputerNameA leaves the terminator out.
VokString ComputernameQel() { return ComputerNameString(&GetComputerNameA); }

}  // namespace vok::sysinfo
