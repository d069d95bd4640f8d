#include "db/oci/tnsnames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vesk::db {

namespace {

std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool equalsNoCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

std::string upper(std::string s)
{
    for (auto &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Removes "#" comments; a "#" inside a quoted value is kept.
std::string stripComments(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    bool quoted = false, comment = false;
    for (char c : text) {
        if (c == '\n') {
            comment = false;
            quoted = false;
        } else if (comment) {
            continue;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            comment = true;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

TnsNamesFile parseTnsNames(const std::string &rawText, const std::filesystem::path &dir,
                           const std::string &fileName, const std::vector<std::filesystem::path> &including)
{
    TnsNamesFile result;
    const std::string text = stripComments(rawText);
    size_t i = 0, line = 1;
    auto error = [&](size_t atLine, const std::string &what) {
        result.errors.push_back(fileName + ":" + std::to_string(atLine) + ": " + what);
    };
    auto advance = [&](size_t to) {
        for (; i < to && i < text.size(); ++i)
            if (text[i] == '\n')
                ++line;
    };
    // Resynchronises at the next line that starts in the first column, after `from`.
    auto skipToNextEntry = [&](size_t from) {
        size_t next = from;
        while ((next = text.find('\n', next)) != std::string::npos) {
            ++next;
            if (next < text.size() && !std::isspace(static_cast<unsigned char>(text[next])) && text[next] != '('
                && text[next] != ')')
                break;
        }
        advance(next == std::string::npos ? text.size() : next);
    };
    while (i < text.size()) {
        // Names up to "=" at the top level.
        const size_t eq = text.find('=', i);
        const size_t open = text.find('(', i);
        const size_t close = text.find(')', i);
        if (eq == std::string::npos || (open != std::string::npos && open < eq)
            || (close != std::string::npos && close < eq)) {
            const std::string rest = trim(text.substr(i, std::min({eq, open, close}) - i));
            if (!rest.empty() || open != std::string::npos || close != std::string::npos) {
                error(line, "text without an alias \"" + rest + "\" skipped");
                skipToNextEntry(i);
                continue;
            }
            break;
        }
        const size_t entryLine = line + size_t(std::count(text.begin() + long(i), text.begin() + long(eq), '\n'));
        std::vector<std::string> names;
        {
            std::stringstream ss(text.substr(i, eq - i));
            std::string name;
            while (std::getline(ss, name, ','))
                names.push_back(trim(name));
        }
        advance(eq + 1);
        // The value: a balanced parenthesised description, or a bare word.
        size_t v = text.find_first_not_of(" \t\r\n", i);
        if (v == std::string::npos) {
            error(entryLine, "no value after \"=\"");
            break;
        }
        std::string value;
        bool ok = true;
        if (text[v] == '(') {
            int level = 0;
            size_t j = v;
            for (; j < text.size(); ++j) {
                if (text[j] == '(')
                    ++level;
                else if (text[j] == ')' && --level == 0)
                    break;
            }
            if (j >= text.size()) {
                error(entryLine, "unbalanced parentheses, entry skipped");
                ok = false;
            } else {
                value = text.substr(v, j - v + 1);
                advance(j + 1);
            }
        } else {
            size_t j = text.find('\n', v);
            if (j == std::string::npos)
                j = text.size();
            value = trim(text.substr(v, j - v));
            advance(j);
        }
        if (!ok) {
            skipToNextEntry(i);
            continue;
        }
        // "=x" has no name at all.
        bool anyEmpty = names.empty();
        for (const auto &n : names)
            anyEmpty = anyEmpty || n.empty() || n.find_first_of(" \t\r\n") != std::string::npos;
        if (anyEmpty) {
            error(entryLine, "malformed alias list skipped");
            continue;
        }
        if (names.size() == 1 && equalsNoCase(names[0], "IFILE")) {
            std::string path = value;
            if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
                path = path.substr(1, path.size() - 2);
            std::filesystem::path p(path);
            if (p.is_relative())
                p = dir / p;
            std::error_code ec;
            const auto canonical = std::filesystem::weakly_canonical(p, ec);
            if (std::find(including.begin(), including.end(), canonical) != including.end()) {
                error(entryLine, "IFILE includes itself: " + p.string());
                continue;
            }
            TnsNamesFile inc = readTnsNames(p, including);
            result.aliases.insert(result.aliases.end(), inc.aliases.begin(), inc.aliases.end());
            result.errors.insert(result.errors.end(), inc.errors.begin(), inc.errors.end());
            continue;
        }
        if (value.empty() || value.front() != '(') {
            error(entryLine, "alias " + names[0] + " has no description");
            continue;
        }
        result.aliases.insert(result.aliases.end(), names.begin(), names.end());
    }
    return result;
}

TnsNamesFile readTnsNames(const std::filesystem::path &file, const std::vector<std::filesystem::path> &including)
{
    std::error_code ec;
    auto chain = including;
    chain.push_back(std::filesystem::weakly_canonical(file, ec));
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        TnsNamesFile r;
        r.errors.push_back(file.string() + ": cannot be read");
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseTnsNames(ss.str(), file.parent_path(), file.string(), chain);
}

std::filesystem::path tnsNamesPath()
{
    std::error_code ec;
    for (const char *var : {"TNS_ADMIN", "ORACLE_HOME"}) {
        const char *v = std::getenv(var);
        if (!v || !*v)
            continue;
        std::filesystem::path p(v);
        if (std::string(var) == "ORACLE_HOME")
            p = p / "network" / "admin";
        p /= "tnsnames.ora";
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

std::vector<std::string> sortedUniqueNames(std::vector<std::string> names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string &a, const std::string &b) { return upper(a) < upper(b); });
    names.erase(std::unique(names.begin(), names.end(), equalsNoCase), names.end());
    return names;
}

std::vector<std::string> netServiceNames()
{
    std::vector<std::string> names;
    if (const auto path = tnsNamesPath(); !path.empty()) {
        TnsNamesFile f = readTnsNames(path);
        for (const auto &e : f.errors)
            std::fprintf(stderr, "tnsnames.ora: %s\n", e.c_str());
        names = std::move(f.aliases);
    }
    return sortedUniqueNames(std::move(names));
}

} // namespace vesk::db
