#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "Command.h"
#include "ExitCode.h"
#include "kesdpm/CKesDPMManager.h"

namespace kesmaterial {
namespace {

bool ReadAll(const std::string& name, std::string& text, std::string& error) {
    std::ostringstream buffer;
    if (name == "-") {
        buffer << std::cin.rdbuf();
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
    } else {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            error = "cannot read '" + name + "': " + std::strerror(errno);
            return false;
        }
        buffer << in.rdbuf();
        if (in.bad()) {
            error = "cannot read '" + name + "': " + std::strerror(errno);
            return false;
        }
    }
    text = std::move(buffer).str();
    return true;
}

}  // namespace

int RunLoad(CommandContext& context) {
    if (context.Arguments().size() != 1) return context.UsageError("load FILE");
    const std::string& name = context.Arguments()[0];
    std::string document;
    std::string error;
    // The input is read before the store is touched, so that a missing file changes nothing.
    if (!ReadAll(name, document, error)) return context.Fail(kExitRejected, error);
    if (const int status = context.OpenStore(); status != kExitOk) return status;

    CKesDPMManager& store = *CKesDPMManager::GetKesDPMManager();
    const std::string source = name == "-" ? "standard input" : "'" + name + "'";
    if (store.LoadDocument(document) != KES::eOk) {
        context.Session().DiscardCreated();
        return context.Fail(kExitRejected, "cannot load " + source + ": " + store.GetLastError());
    }
    if (store.SaveWork() != KES::eOk) return context.Fail(kExitStore, store.GetLastError());
    return kExitOk;
}

}  // namespace kesmaterial
