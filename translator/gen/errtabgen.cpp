// errtabgen: builds the parser's table of syntax-error messages by state.
//
//   errtabgen grammar.output errtab.inc
//
// The parser generator's report lists, for every state, the grammar items
// the state stands at ("rule: before . after") and its actions.  Each row of
// translator/synerrs.def names a grammar position; the states whose items
// stand there get the row's message.  The output is C++ included by the
// parser: one entry per state that has a message, with the per-token
// messages of the state.
//
// Run at build time, so that the messages follow the grammar through every
// change of its state numbering.  It fails (and so does the build) when a
// state in which an error can be found has no message, or when a row of the
// table matches no state at all: both mean the table and the grammar have
// drifted apart.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    const char *position;
    const char *token;      // null for the state's own message
    const char *message;
};

const Row rows[] = {
#define SYNERR(position, message) {position, nullptr, message},
#define SYNTOK(position, token, message) {position, #token, message},
#include "translator/synerrs.def"
};

struct Item {
    std::string lhs;
    std::vector<std::string> before, after;
};

struct State {
    int number;
    std::vector<Item> items;
    bool has_default = false;
};

struct Pattern {
    std::string lhs;                 // empty: any
    bool anchored = false;
    std::vector<std::string> before, after;
};

std::vector<std::string> words(const std::string &s)
{
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

bool is_dot(const std::string &w)
{
    return w == "." || w == "\xe2\x80\xa2";   // older reports use ".", newer a bullet
}

// Splits "sym sym . sym" at the dot; empty-rule markers are dropped.
bool split_at_dot(const std::vector<std::string> &w, std::vector<std::string> &before,
                  std::vector<std::string> &after)
{
    bool seen = false;
    for (const std::string &x : w) {
        if (x == "%empty" || x == "\xce\xb5")
            continue;
        if (is_dot(x)) {
            if (seen)
                return false;
            seen = true;
        } else {
            (seen ? after : before).push_back(x);
        }
    }
    return seen;
}

Pattern parse_pattern(const char *text)
{
    Pattern p;
    std::vector<std::string> w = words(text);
    if (!w.empty() && w[0].size() > 1 && w[0].back() == ':') {
        p.lhs = w[0].substr(0, w[0].size() - 1);
        w.erase(w.begin());
    }
    if (!w.empty() && w[0] == "^") {
        p.anchored = true;
        w.erase(w.begin());
    }
    if (!split_at_dot(w, p.before, p.after)) {
        std::cerr << "errtabgen: position without one dot: \"" << text << "\"\n";
        std::exit(1);
    }
    return p;
}

bool matches(const Pattern &p, const Item &it)
{
    if (!p.lhs.empty() && p.lhs != it.lhs)
        return false;
    if (p.before.size() > it.before.size() || p.after.size() > it.after.size())
        return false;
    if (p.anchored && p.before.size() != it.before.size())
        return false;
    size_t off = it.before.size() - p.before.size();
    for (size_t i = 0; i < p.before.size(); i++)
        if (p.before[i] != it.before[off + i])
            return false;
    for (size_t i = 0; i < p.after.size(); i++)
        if (p.after[i] != it.after[i])
            return false;
    return true;
}

// Reads the states of the report.  A state's items are the lines
// "   N lhs: symbols" (or "   N     | symbols", same lhs as the line
// before) that follow its heading; its actions follow after a blank line.
std::vector<State> read_report(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "errtabgen: cannot open " << path << "\n";
        std::exit(1);
    }
    std::vector<State> states;
    std::string line;
    bool in_items = false;
    std::string lastlhs;
    while (std::getline(in, line)) {
        // A heading is "State N" alone; the summary at the top of the
        // report has lines that begin the same way ("State N conflicts").
        if (line.rfind("State ", 0) == 0 && line.find_first_not_of("0123456789", 6) == std::string::npos) {
            states.push_back(State{std::atoi(line.c_str() + 6), {}, false});
            in_items = true;
            lastlhs.clear();
            continue;
        }
        if (states.empty())
            continue;
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        bool numbered = !w[0].empty() && w[0].find_first_not_of("0123456789") == std::string::npos;
        if (in_items && numbered && w.size() >= 2) {
            Item it;
            size_t first;
            if (w[1] == "|") {
                it.lhs = lastlhs;
                first = 2;
            } else if (w[1].back() == ':') {
                it.lhs = w[1].substr(0, w[1].size() - 1);
                first = 2;
            } else {
                continue;
            }
            lastlhs = it.lhs;
            std::vector<std::string> rest(w.begin() + static_cast<long>(first), w.end());
            if (split_at_dot(rest, it.before, it.after))
                states.back().items.push_back(it);
            continue;
        }
        in_items = false;
        if (w[0] == "$default")
            states.back().has_default = true;
    }
    return states;
}

std::string quoted(const char *s)
{
    std::string out = "\"";
    for (const char *p = s; *p; p++) {
        if (*p == '"' || *p == '\\')
            out += '\\';
        out += *p;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: errtabgen grammar.output errtab.inc\n";
        return 1;
    }
    std::vector<State> states = read_report(argv[1]);
    if (states.empty()) {
        std::cerr << "errtabgen: no states in " << argv[1] << "\n";
        return 1;
    }

    std::vector<Pattern> patterns;
    for (const Row &r : rows)
        patterns.push_back(parse_pattern(r.position));

    // The first SYNERR row matching any item of a state gives the state its
    // message; the SYNTOK rows with that row's position add token messages.
    struct Entry {
        const char *message;
        std::vector<std::pair<const char *, const char *>> toks;
    };
    std::map<int, Entry> table;
    std::vector<bool> used(patterns.size(), false);
    bool failed = false;

    for (const State &st : states) {
        for (size_t r = 0; r < patterns.size(); r++) {
            bool hit = false;
            for (const Item &it : st.items)
                if (matches(patterns[r], it))
                    hit = true;
            if (!hit)
                continue;
            used[r] = true;
            if (rows[r].token)
                continue;
            if (table.count(st.number))
                continue;
            Entry e{rows[r].message, {}};
            for (size_t t = 0; t < patterns.size(); t++)
                if (rows[t].token && std::string(rows[t].position) == rows[r].position)
                    e.toks.push_back({rows[t].token, rows[t].message});
            table[st.number] = e;
        }
        if (!st.has_default && !table.count(st.number)) {
            std::cerr << "errtabgen: state " << st.number << " can detect a syntax error but has no message:\n";
            for (const Item &it : st.items) {
                std::cerr << "    " << it.lhs << ":";
                for (auto &s : it.before)
                    std::cerr << " " << s;
                std::cerr << " .";
                for (auto &s : it.after)
                    std::cerr << " " << s;
                std::cerr << "\n";
            }
            failed = true;
        }
    }
    for (size_t r = 0; r < patterns.size(); r++)
        if (!used[r]) {
            std::cerr << "errtabgen: \"" << rows[r].position << "\" matches no parser state\n";
            failed = true;
        }
    if (failed)
        return 1;

    std::ostringstream out;
    out << "/* Made by errtabgen from the parser report and translator/synerrs.def. */\n"
           "struct errtok {\n    int token;\n    const char *msg;\n};\n"
           "struct errentry {\n    int state;\n    const char *msg;\n    int ntoks;\n"
           "    const struct errtok *toks;\n};\n\n";
    for (auto &[num, e] : table) {
        if (e.toks.empty())
            continue;
        out << "static const struct errtok errtoks_" << num << "[] = {\n";
        for (auto &[tok, msg] : e.toks)
            out << "    {" << tok << ", " << quoted(msg) << "},\n";
        out << "};\n";
    }
    out << "\nstatic const struct errentry errtab[] = {\n";
    for (auto &[num, e] : table) {
        out << "    {" << num << ", " << quoted(e.message) << ", " << e.toks.size() << ", ";
        if (e.toks.empty())
            out << "nullptr";
        else
            out << "errtoks_" << num;
        out << "},\n";
    }
    out << "    {-1, nullptr, 0, nullptr},\n};\n";

    // Written only when it changed, so that an unchanged table does not
    // rebuild the parser.
    std::string text = out.str();
    {
        std::ifstream old(argv[2], std::ios::binary);
        std::stringstream buf;
        buf << old.rdbuf();
        if (old && buf.str() == text)
            return 0;
    }
    std::ofstream f(argv[2], std::ios::binary);
    f << text;
    if (!f) {
        std::cerr << "errtabgen: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
