/*
 * The program that opens a kind of file, for WinAssociate.  The desktop
 * answers this from the shared MIME data: the extension's MIME type from
 * the glob lists of shared-mime-info, the type's default desktop entry
 * from mimeapps.list (or the cache of installed entries), and the program
 * of that entry's Exec line, found along PATH.  Nothing is created on
 * disk: the name of a file is only matched against the globs.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "runtime/graphics/wassoc.h"
#include "runtime/sys/process.h"

static std::string env_or(const char *name, const std::string &fallback)
{
    const char *v = getenv(name);
    return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

static std::vector<std::string> split_dirs(const std::string &s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(':', start);
        if (end == std::string::npos)
            end = s.size();
        if (end > start)
            out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

static std::string home_dir()
{
    return env_or("HOME", "/");
}

/* The data directories, most important first: XDG_DATA_HOME, then
   XDG_DATA_DIRS. */
static std::vector<std::string> data_dirs()
{
    std::vector<std::string> dirs = {env_or("XDG_DATA_HOME", home_dir() + "/.local/share")};
    for (std::string &d : split_dirs(env_or("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        dirs.push_back(d);
    return dirs;
}

static std::vector<std::string> config_dirs()
{
    std::vector<std::string> dirs = {env_or("XDG_CONFIG_HOME", home_dir() + "/.config")};
    for (std::string &d : split_dirs(env_or("XDG_CONFIG_DIRS", "/etc/xdg")))
        dirs.push_back(d);
    return dirs;
}

/* The MIME type of a file named t.<ext>: the glob of highest weight, the
   longest on a tie, of the first directory whose lists match at all. */
static bool mime_type_of(const std::string &ext, std::string *type)
{
    std::string name = "t." + ext;
    for (const std::string &dir : data_dirs()) {
        int best_weight = -1;
        size_t best_len = 0;
        std::string best;
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            /* weight:type:glob[:flags] */
            size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
            if (b == std::string::npos)
                continue;
            size_t c = line.find(':', b + 1);
            int weight = std::atoi(line.substr(0, a).c_str());
            std::string t = line.substr(a + 1, b - a - 1);
            std::string glob = line.substr(b + 1, c == std::string::npos ? std::string::npos : c - b - 1);
            bool cs = c != std::string::npos && line.find("cs", c) != std::string::npos;
            if (fnmatch(glob.c_str(), name.c_str(), cs ? 0 : FNM_CASEFOLD) != 0)
                continue;
            if (weight > best_weight || (weight == best_weight && glob.size() > best_len)) {
                best_weight = weight;
                best_len = glob.size();
                best = t;
            }
        }
        if (best_weight >= 0) {
            *type = best;
            return true;
        }
    }
    return false;
}

/* The value of key in section of a desktop-style file; false when absent. */
static bool ini_value(const std::string &path, const char *section, const std::string &key, std::string *value)
{
    std::ifstream in(path);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            inside = line == std::string("[") + section + "]";
            continue;
        }
        if (!inside || line.compare(0, key.size(), key) != 0)
            continue;
        size_t p = key.size();
        while (p < line.size() && line[p] == ' ')
            p++;
        if (p < line.size() && line[p] == '=') {
            p++;
            while (p < line.size() && line[p] == ' ')
                p++;
            *value = line.substr(p);
            return true;
        }
    }
    return false;
}

/* A desktop entry's file: its identifier under applications/ of a data
   directory, a '-' of the identifier standing for a subdirectory. */
static bool find_desktop_file(const std::string &id, std::string *path)
{
    if (id.empty() || id.find('/') != std::string::npos)
        return false;
    for (const std::string &dir : data_dirs()) {
        std::string rel = id;
        for (;;) {
            std::string p = dir + "/applications/" + rel;
            if (access(p.c_str(), R_OK) == 0) {
                *path = p;
                return true;
            }
            size_t dash = rel.find('-');
            if (dash == std::string::npos)
                break;
            rel[dash] = '/';
        }
    }
    return false;
}

/* The program of an Exec line: its first word, quotes removed. */
static std::string exec_program(const std::string &exec)
{
    std::string word;
    size_t i = 0;
    while (i < exec.size() && exec[i] == ' ')
        i++;
    if (i < exec.size() && exec[i] == '"') {
        for (i++; i < exec.size() && exec[i] != '"'; i++) {
            if (exec[i] == '\\' && i + 1 < exec.size())
                i++;
            word.push_back(exec[i]);
        }
        return word;
    }
    while (i < exec.size() && exec[i] != ' ')
        word.push_back(exec[i++]);
    return word;
}

/* A desktop entry that can be run: the program's full path. */
static bool program_of_entry(const std::string &id, std::string *program)
{
    std::string file, exec, hidden;
    if (!find_desktop_file(id, &file))
        return false;
    if (ini_value(file, "Desktop Entry", "Hidden", &hidden) && hidden == "true")
        return false;
    if (!ini_value(file, "Desktop Entry", "Exec", &exec))
        return false;
    std::string word = exec_program(exec);
    std::string path;
    if (!find_program(word, &path) || access(path.c_str(), X_OK) != 0)
        return false;
    *program = path;
    return true;
}

/* The first entry of a ';'-separated list that can be run. */
static bool first_runnable(const std::string &list, std::string *program)
{
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        if (program_of_entry(list.substr(start, end - start), program))
            return true;
        start = end + 1;
    }
    return false;
}

bool associated_program(const std::string &ext, std::string *program)
{
    if (ext.empty() || ext.size() > 32 || ext.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return false;
    std::string type;
    if (!mime_type_of(ext, &type))
        return false;
    /* The defaults the user and the system chose, in the desktop's order. */
    std::vector<std::string> lists;
    for (const std::string &d : config_dirs())
        lists.push_back(d + "/mimeapps.list");
    for (const std::string &d : data_dirs())
        lists.push_back(d + "/applications/mimeapps.list");
    std::string entries;
    for (const std::string &l : lists)
        if (ini_value(l, "Default Applications", type, &entries) && first_runnable(entries, program))
            return true;
    for (const std::string &l : lists)
        if (ini_value(l, "Added Associations", type, &entries) && first_runnable(entries, program))
            return true;
    for (const std::string &d : data_dirs())
        if (ini_value(d + "/applications/mimeinfo.cache", "MIME Cache", type, &entries) &&
            first_runnable(entries, program))
            return true;
    return false;
}
