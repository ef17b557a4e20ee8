#pragma once
/// @file
/// Why a store on a server was unreachable.

namespace kesdpm {

/// What lay behind a store on a server being unreachable (KES::eUnreachable), where the store
/// can tell: a host words each cause in its own way. CKesDPMManager::GetLastCause gives it.
enum class ServerCause {
    eNone,  ///< Not unreachable, a store in a file, or nothing more is known.
    /// The connect itself failed: the server is down, unreachable or refuses the login.
    eConnectFailed,
    /// An open connection broke, or the server ended this session while it kept running
    /// (an administrator's pg_terminate_backend).
    eConnectionLost,
    /// The server ended the session as it shut down, and it runs again: the store is
    /// connected to it anew, and the next call goes there.
    eServerRestarted,
};

}  // namespace kesdpm
