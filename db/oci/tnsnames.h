// Net service names of the Oracle client: the aliases of tnsnames.ora.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::db {

struct TnsNamesFile {
    std::vector<std::string> aliases; // in file order, included files in place
    std::vector<std::string> errors;  // "file:line: text" for what was skipped
};

// Parses the text of a tnsnames.ora. `dir` resolves relative IFILE paths;
// `including` holds the files that include this one, so a cycle is caught.
TnsNamesFile parseTnsNames(const std::string &text, const std::filesystem::path &dir,
                           const std::string &fileName = "tnsnames.ora",
                           const std::vector<std::filesystem::path> &including = {});
TnsNamesFile readTnsNames(const std::filesystem::path &file,
                          const std::vector<std::filesystem::path> &including = {});

// The tnsnames.ora the client reads: TNS_ADMIN, else ORACLE_HOME/network/admin;
// empty when neither names an existing file.
std::filesystem::path tnsNamesPath();

// Sorted without regard to case, duplicates (also in another case) dropped.
std::vector<std::string> sortedUniqueNames(std::vector<std::string> names);

// The client's net service names, sorted without regard to case, duplicates
// dropped (logon_names.h adds the local databases for the login dialogs).
std::vector<std::string> netServiceNames();

} // namespace vesk::db
