#include "OtherSaveLatency.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "BenchTiming.h"
#include "kesdpm/CKesDPMManager.h"
#include "kesmaterial/CMaterialLibItem.h"
#include "kesmaterial/CMaterialLibPropVal.h"
#include "kesmaterial/CMaterialManage.h"
#include "kesmaterial/CMaterialTypeItem.h"
#include "kesmaterial/MaterialTool.h"

namespace bench {
namespace {

// The steady clock is the system's monotonic one: readings of two processes compare.
long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The child: adds a material of that name and saves; the moment the save returned goes
// down the pipe.
[[noreturn]] void SaveAsAnotherProcess(const std::string& store, const CString& name, int fd) {
    CKesDPMManager* manager = CKesDPMManager::GetKesDPMManager();
    manager->Close();
    long long saved = -1;
    if (manager->Open(store) == KES::eOk) {
        CMaterialManage manage;
        CMaterialTypeItem* pDuct = manage.Init() ? manage.GetDuctWindSet() : nullptr;
        CMaterialLibItem* pItem = nullptr;
        if (pDuct != nullptr) pDuct->New(pItem);
        if (pItem != nullptr) {
            pItem->SetMaterialName(name);
            if (CMaterialLibPropVal* pName = pItem->GetPropW(CString(u"名称")))
                pName->SetPropVal(name);
            if (pDuct->Add(pItem) && manage.Save()) saved = Now();
        }
    }
    const ssize_t written = ::write(fd, &saved, sizeof saved);
    _exit(written == static_cast<ssize_t>(sizeof saved) && saved > 0 ? 0 : 1);
}

bool Shown(const CString& name) {
    CStringArray names;
    MaterialTool::GetMaterialName(u"管材", names, false);
    const CString shown = name + u"(用户)";
    for (const CString& candidate : names) {
        if (candidate == shown) return true;
    }
    return false;
}

}  // namespace

std::vector<double> OtherSaveLatencies(const std::string& store, int trials) {
    std::vector<double> latencies;
    for (int trial = 0; trial < trials; ++trial) {
        const CString name =
            CString::FromUtf8("延迟" + std::to_string(::getpid()) + "-" + std::to_string(trial));
        // A host's lookups come at any moment of the store's interval between looks: the
        // trials start spread over it, not just after the look that took the last one in.
        std::this_thread::sleep_for(std::chrono::milliseconds((trial * 37) % 250));
        int pipe[2];
        if (::pipe(pipe) != 0) return {};
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            ::close(pipe[0]);
            SaveAsAnotherProcess(store, name, pipe[1]);
        }
        ::close(pipe[1]);
        long long seen = -1;
        const long long limit = Now() + 10'000'000'000LL;  // 10 s: a trial that never shows
        while (Now() < limit) {
            if (Shown(name)) {
                seen = Now();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        long long saved = -1;
        const ssize_t got = ::read(pipe[0], &saved, sizeof saved);
        ::close(pipe[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != static_cast<ssize_t>(sizeof saved) || saved <= 0 || seen < 0) {
            std::fprintf(stderr, "(n): trial %d: the other process's save %s\n", trial,
                         saved <= 0 ? "failed" : "was never shown");
            return {};
        }
        latencies.push_back(static_cast<double>(seen - saved) / 1e9);
    }
    return latencies;
}

}  // namespace bench
