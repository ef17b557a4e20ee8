#pragma once
// What lay behind a store on a server being unreachable (KES::eUnreachable), where the store
// can tell: a host words each cause in its own way. CKesDPMManager::GetLastCause gives it.

namespace kesdpm {

enum class ServerCause {
    eNone,             // not unreachable, a store in a file, or nothing more is known
    eConnectFailed,    // the connect itself failed: the server is down, unreachable or
                       // refuses the login
    eConnectionLost,   // an open connection broke, or the server ended this session while it
                       // kept running (an administrator's pg_terminate_backend)
    eServerRestarted,  // the server ended the session as it shut down, and it runs again:
                       // the store is connected to it anew, and the next call goes there
};

}  // namespace kesdpm
