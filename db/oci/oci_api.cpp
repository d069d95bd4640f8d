#include "db/oci/oci_api.h"

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <vector>

namespace vesk::db::oci {

namespace {

std::vector<std::string> candidates()
{
    std::vector<std::string> out;
    if (const char *lib = std::getenv("VESK_OCI_LIB"); lib && *lib)
        out.emplace_back(lib);
    if (const char *home = std::getenv("ORACLE_HOME"); home && *home)
        out.push_back(std::string(home) + "/lib/libclntsh.so");
    out.emplace_back("libclntsh.so"); // LD_LIBRARY_PATH and ld.so.cache
    return out;
}

template <typename F>
bool resolve(void *lib, const char *name, F &fn, std::string &missing)
{
    fn = reinterpret_cast<F>(dlsym(lib, name));
    if (!fn)
        missing = name;
    return fn != nullptr;
}

bool resolveAll(void *lib, Api &a, std::string &missing)
{
    return resolve(lib, "OCIEnvNlsCreate", a.EnvNlsCreate, missing)
        && resolve(lib, "OCIHandleAlloc", a.HandleAlloc, missing)
        && resolve(lib, "OCIHandleFree", a.HandleFree, missing)
        && resolve(lib, "OCIDescriptorAlloc", a.DescriptorAlloc, missing)
        && resolve(lib, "OCIDescriptorFree", a.DescriptorFree, missing)
        && resolve(lib, "OCIAttrSet", a.AttrSet, missing)
        && resolve(lib, "OCIAttrGet", a.AttrGet, missing)
        && resolve(lib, "OCIParamGet", a.ParamGet, missing)
        && resolve(lib, "OCIErrorGet", a.ErrorGet, missing)
        && resolve(lib, "OCIServerAttach", a.ServerAttach, missing)
        && resolve(lib, "OCIServerDetach", a.ServerDetach, missing)
        && resolve(lib, "OCISessionBegin", a.SessionBegin, missing)
        && resolve(lib, "OCISessionEnd", a.SessionEnd, missing)
        && resolve(lib, "OCIStmtPrepare2", a.StmtPrepare2, missing)
        && resolve(lib, "OCIStmtRelease", a.StmtRelease, missing)
        && resolve(lib, "OCIStmtExecute", a.StmtExecute, missing)
        && resolve(lib, "OCIStmtFetch2", a.StmtFetch2, missing)
        && resolve(lib, "OCIBindByName2", a.BindByName2, missing)
        && resolve(lib, "OCIDefineByPos2", a.DefineByPos2, missing)
        && resolve(lib, "OCITransCommit", a.TransCommit, missing)
        && resolve(lib, "OCITransRollback", a.TransRollback, missing)
        && resolve(lib, "OCIBreak", a.Break, missing)
        && resolve(lib, "OCIReset", a.Reset, missing)
        && resolve(lib, "OCILobGetLength2", a.LobGetLength2, missing)
        && resolve(lib, "OCILobRead2", a.LobRead2, missing)
        && resolve(lib, "OCILobWrite2", a.LobWrite2, missing)
        && resolve(lib, "OCILobCreateTemporary", a.LobCreateTemporary, missing)
        && resolve(lib, "OCILobFreeTemporary", a.LobFreeTemporary, missing);
}

std::mutex loadMutex;
Api api;
bool loaded = false;

} // namespace

std::string libraryCandidatesText()
{
    std::string text;
    for (const auto &c : candidates())
        text += (text.empty() ? "" : ", ") + c;
    return text;
}

const Api *loadApi(std::string &error)
{
    std::lock_guard lock(loadMutex);
    if (loaded)
        return &api;
    std::string firstError;
    for (const auto &path : candidates()) {
        void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            if (firstError.empty())
                if (const char *e = dlerror())
                    firstError = e;
            continue;
        }
        std::string missing;
        if (!resolveAll(lib, api, missing)) {
            // An old or foreign library: the handle stays open (symbols may
            // be shared with other loaded objects), try the next candidate.
            error = "The Oracle client library " + path + " lacks " + missing
                + " (Oracle client 11.2 or newer is needed).";
            continue;
        }
        loaded = true;
        return &api;
    }
    if (error.empty())
        error = "No Oracle client library found (looked for " + libraryCandidatesText()
            + "). Install the Oracle client (Instant Client) and set ORACLE_HOME or "
              "LD_LIBRARY_PATH, or set VESK_OCI_LIB to the path of libclntsh.so."
            + (firstError.empty() ? "" : " (" + firstError + ")");
    return nullptr;
}

} // namespace vesk::db::oci
