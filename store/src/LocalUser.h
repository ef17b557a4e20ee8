#pragma once
// Who a history entry of a store file names: the login name and the host.

#include "kes/CString.h"

namespace kesdpm {

// "user@host", from the password database (not $USER, which any caller sets) and the
// machine's host name.
CString LocalUserAtHost();
// The same, looked up anew.
CString FindLocalUserAtHost();

}  // namespace kesdpm
