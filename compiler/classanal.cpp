/*
 * Class analysis for -A: the class bundle, the notes the parser makes, and
 * the demand-driven parse from main.
 */
#include "compiler/classanal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/database.h"
#include "compiler/options.h"
#include "compiler/symbols.h"

namespace qc {

namespace {

// The parser makes these through ca_note_call and ca_note_name, and walk uses them up. A note with
// flag 8 is matched by its plain name only; one without it is also tried as a method name.
struct ca_note {
    std::string name;
    unsigned flags;            /* 8 a global-name reference, 4 resolved */
    tree_node *node;           /* the call; null for a name */
};

// The procedure as the bundle names it. Its notes stay empty until the parser has built the trees
// of its file.
struct ca_proc {
    std::string name;
    std::vector<ca_note> notes;
};

struct ca_class {
    std::string name;
    std::vector<std::string> supers;
};

// Owned by the files list, along with the entries in procs. open_name is the path handed to the
// parser, and tree_name is the name that noting_proc matches against the file given with a note.
struct ca_file {
    unsigned flags = 0;        /* 1 a peri file of the command line, 2 parsed */
    std::string open_name;
    std::string tree_name;
    std::string package;
    std::vector<std::string> imports, links;
    std::vector<ca_proc *> procs;
    std::vector<ca_class> classes;
};

struct ca_classdesc {
    std::string name;
    std::vector<std::string> lines, params, attribs;
};

struct ca_bundle {
    std::string name;
    std::vector<ca_classdesc> classes;
};

// Both pointers are borrowed from the files list, so the buckets must be emptied whenever the
// files are deleted.
struct index_entry {
    ca_file *file;
    ca_proc *proc;
};

bool active = false;
std::string first_perifile;
std::vector<ca_file *> files;      /* most recent first */
std::vector<ca_bundle> bundles;
std::vector<index_entry> buckets[256];
// The file being parsed. noting_proc falls back on it when no tree_name matches.
ca_file *current = nullptr;
int parsed_count = 0;
// Set by each parse_file and cleared at the start of a pass in ca_resolve, which repeats while it
// is set.
bool parsed_new = false;
void (*parser)(const std::string &) = nullptr;

// Folds up to four leading characters with xor, so "main" gives 0x6d ^ 0x61 ^ 0x69 ^ 0x6e = 0x0b.
// Names with the same first four characters share a bucket, which is why lookup compares the whole
// name.
unsigned bucket_of(const std::string &name)
{
    unsigned h = 0;
    for (size_t i = 0; i < name.size() && i < 4; i++)
        h ^= static_cast<unsigned char>(name[i]);
    return h & 0xff;
}

// When two files define the same name, the one read last from the bundle wins, because entries are
// put at the front of their bucket. *file is left as it was when nothing is found.
ca_proc *lookup(const std::string &name, ca_file **file)
{
    for (const index_entry &e : buckets[bucket_of(name)])
        if (e.proc->name == name) {
            if (file != nullptr)
                *file = e.file;
            return e.proc;
        }
    return nullptr;
}

ca_file *file_by_open_name(const std::string &name)
{
    for (ca_file *f : files)
        if (f->open_name == name)
            return f;
    return nullptr;
}

// The previous current is put back afterwards, so a parse started inside another one leaves the
// outer file's notes going to the right place.
void parse_file(ca_file *f)
{
    ca_file *saved = current;
    current = f;
    if (parser != nullptr)
        parser(f->open_name);
    current = saved;
    f->flags |= 2;
    parsed_count++;
    parsed_new = true;
}

// Flag 2 keeps a file from being parsed a second time; a null file is ignored.
void pull_in(ca_file *f)
{
    if (f != nullptr && !(f->flags & 2))
        parse_file(f);
}

/* A line without its newline; false at the end of the file. */
bool read_line(FILE *in, std::string *line)
{
    char buf[4096];
    if (std::fgets(buf, sizeof buf, in) == nullptr)
        return false;
    *line = buf;
    if (!line->empty() && line->back() == '\n')
        line->pop_back();
    return true;
}

// Cuts at the first colon only, so "c:Box:x" gives "Box:x" and the caller can split further. A
// line without a colon gives an empty string.
std::string after_colon(const std::string &line)
{
    size_t c = line.find(':');
    return c == std::string::npos ? std::string() : line.substr(c + 1);
}

std::string first_word(const std::string &s)
{
    size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        b++;
    size_t e = b;
    while (e < s.size() && s[e] != ' ' && s[e] != '\t')
        e++;
    return s.substr(b, e - b);
}

/* The class description's attribute line: names after ":" up to ":" or
   "(", then the parameters in parentheses. */
void read_attributes(const std::string &line, ca_classdesc *d)
{
    // For "x: a: b(c,d)" the loop stores "a", then "b", and stops with i at the parenthesis; the
    // part below then stores the parameters "c" and "d".
    size_t i = 0;
    while ((i = line.find(':', i)) != std::string::npos) {
        i++;
        if (i < line.size() && line[i] == ' ')
            i++;
        size_t e = line.find_first_of(":(", i);
        std::string name = line.substr(i, e == std::string::npos ? std::string::npos : e - i);
        if (!name.empty())
            d->attribs.push_back(name);
        // When no delimiter is left, i becomes npos, and the test after the loop then skips the
        // parameters.
        if (e == std::string::npos || line[e] == '(') {
            i = e;
            break;
        }
        i = e;
    }
    if (i != std::string::npos && i < line.size() && line[i] == '(') {
        size_t close = line.find(')', i);
        std::string ps = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        size_t s = 0;
        while (s <= ps.size()) {
            size_t comma = ps.find(',', s);
            std::string p = ps.substr(s, comma == std::string::npos ? std::string::npos : comma - s);
            if (!p.empty())
                d->params.push_back(p);
            if (comma == std::string::npos)
                break;
            s = comma + 1;
        }
    }
}

void walk(ca_file *file, std::vector<ca_note> &notes);

/* Pulls in the file of the indexed procedure name and answers it. */
ca_proc *pull_proc(const std::string &name, std::vector<ca_proc *> *found)
{
    ca_file *f = nullptr;
    ca_proc *p = lookup(name, &f);
    if (p == nullptr)
        return nullptr;
    pull_in(f);
    found->push_back(p);
    return p;
}

// Resolves each note once and then descends into the procedures found. For the note "draw" in a
// file with class Box and superclass Shape, it tries "draw", then "Box_draw", and only if that
// fails "Shape_draw".
void walk(ca_file *file, std::vector<ca_note> &notes)
{
    std::vector<ca_proc *> found;
    // Pulling in a file can add notes to this very vector, so the size is read afresh each time
    // and elements are reached by index, not by reference.
    for (size_t i = 0; i < notes.size(); i++) {
        if (notes[i].flags & 4)
            continue;
        // Marked before the search, so procedures that call each other end the recursion. A name
        // that is not found stays marked too; the index does not change during the search.
        notes[i].flags |= 4;
        // A copy, because a parse that adds notes may move the vector's elements.
        std::string name = notes[i].name;
        if (pull_proc(name, &found) != nullptr) {
            // A procedure that is found brings its "_display" companion along if the bundle has
            // one; the answer is not needed.
            pull_proc(name + "_display", &found);
            if (name == "gui__Buttoninitialize")
                pull_proc("gui__CheckBoxGroupinitialize", &found);
            continue;
        }
        if (notes[i].flags & 8)
            continue;
        // A method: the class of the noting file, else its superclasses.
        bool hit = false;
        // The call stands to the left of ||, so every class of the file is tried even after a hit.
        for (const ca_class &c : file->classes)
            hit = pull_proc(c.name + "_" + name, &found) != nullptr || hit;
        // Only the superclasses listed for the file's own classes are tried, with no climb to
        // their superclasses in turn.
        if (!hit)
            for (const ca_class &c : file->classes)
                for (const std::string &s : c.supers)
                    pull_proc(s + "_" + name, &found);
    }
    // Left until all notes of this procedure are handled. The file is looked up again because
    // method names must be tried against the classes of the file that defines p.
    for (ca_proc *p : found) {
        ca_file *f = nullptr;
        lookup(p->name, &f);
        walk(f != nullptr ? f : file, p->notes);
    }
}

/* The procedure entry that receives a note from the file being parsed. */
ca_proc *noting_proc(const char *file)
{
    // Without a procedure at the head of procedure_list there is nothing to hang a note on, and
    // the callers drop the note when they get null.
    if (!active || procedure_list == nullptr)
        return nullptr;
    ca_file *f = nullptr;
    for (ca_file *e : files)
        if (file != nullptr && e->tree_name == file)
            f = e;
    if (f == nullptr)
        f = current;
    if (f == nullptr)
        return nullptr;
    for (ca_proc *p : f->procs)
        if (p->name == procedure_list->name)
            return p;
    return nullptr;
}

}  // namespace

bool ca_active() { return active; }
const char *ca_first_perifile() { return first_perifile.c_str(); }
void ca_set_parser(void (*parse)(const std::string &)) { parser = parse; }

// The first character of each line chooses its meaning. Lines about procedures, classes, packages,
// imports and links belong to the latest "f" line and are ignored before the first one.
int read_bndl_class(const char *path, int argc, char **argv)
{
    FILE *in = std::fopen(path, "r");
    std::string line;
    if (in == nullptr || !read_line(in, &line)) {
        std::fprintf(stderr, "ca-init: fgets error in %s.\n", path);
        if (in != nullptr)
            std::fclose(in);
        return -1;
    }
    if (line.compare(0, 10, "firstperi:") != 0) {
        std::fputs("ca-init: nak 1.\n", stderr);
        std::fclose(in);
        return -1;
    }
    first_perifile = line.substr(10);
    std::vector<std::string> peri;
    // Collects the command line from the first library file up to "-x". With the words "a lib1
    // lib2 -x b" and lib1 as the first file, peri holds lib1 and lib2.
    for (int i = 1; i < argc; i++)
        if (first_perifile == argv[i] || !peri.empty()) {
            if (std::strcmp(argv[i], "-x") == 0)
                break;
            peri.push_back(argv[i]);
        }
    ca_file *file = nullptr;
    int rc = 0;
    bool ended = false;
    while (read_line(in, &line)) {
        if (line.empty())
            continue;
        std::string v = after_colon(line);
        switch (line[0]) {
        case 'f': {
            // The text after the first word and its blanks is the tree name: "f:lib/a.qnt a.qnt"
            // gives open_name "lib/a.qnt" and tree_name "a.qnt".
            file = new ca_file();
            file->open_name = first_word(v);
            size_t at = v.find(file->open_name) + file->open_name.size();
            while (at < v.size() && (v[at] == ' ' || v[at] == '\t'))
                at++;
            file->tree_name = v.substr(at);
            for (const std::string &p : peri)
                if (p == file->open_name)
                    file->flags |= 1;
            files.insert(files.begin(), file);
            break;
        }
        case 'p':
            if (file != nullptr) {
                auto *p = new ca_proc();
                p->name = v;
                file->procs.push_back(p);
                auto &b = buckets[bucket_of(v)];
                b.insert(b.begin(), index_entry{file, p});
            }
            break;
        case 'C':
            if (file != nullptr)
                file->classes.push_back(ca_class{v, {}});
            break;
        case 's':
            if (file != nullptr && !file->classes.empty())
                file->classes.back().supers.push_back(v);
            break;
        case 'P':
            if (file != nullptr)
                file->package = v;
            break;
        case 'i':
            if (file != nullptr)
                file->imports.push_back(v);
            break;
        case 'l':
            if (file != nullptr)
                file->links.push_back(v);
            break;
        case 'b': bundles.push_back(ca_bundle{first_word(v), {}}); break;
        // A description takes several lines: this one, one that is skipped, the attribute line,
        // and the body up to "end". They are read here so that the outer switch never sees them;
        // running out of lines inside a description ends the process.
        case 'c': {
            ca_classdesc d;
            d.name = v.substr(0, v.find(':'));
            std::string skip, attrs;
            if (!read_line(in, &skip)) {
                std::fputs("fgets fail in read_bndl_class\n", stderr);
                std::exit(1);
            }
            if (!read_line(in, &attrs)) {
                std::fputs("fgets fail#2 in read_bndl_class\n", stderr);
                std::exit(1);
            }
            read_attributes(attrs, &d);
            for (;;) {
                std::string body;
                if (!read_line(in, &body)) {
                    std::fputs("fgets fail#3 in read_bndl_class\n", stderr);
                    std::exit(1);
                }
                if (body == "end")
                    break;
                d.lines.push_back(body);
            }
            // A class that comes before any "b" line goes into a bundle without a name.
            if (bundles.empty())
                bundles.push_back(ca_bundle{});
            bundles.back().classes.push_back(d);
            break;
        }
        case 'e': ended = true; break;
        default:
            std::printf("ca-init: nak buf: \"%s\"\n", line.c_str());
            rc = -1;
            ended = true;
            break;
        }
        if (ended)
            break;
    }
    if (!ended)
        std::fputs("ca-init: premature eof?", stdout);
    std::fclose(in);
    // The analysis is switched on only after the whole bundle is read. After an unknown line,
    // everything gathered so far is released.
    if (rc == 0)
        active = true;
    else
        ca_free();
    return rc;
}

// Parses a file outside the search, with its bundle entry as current so that notes find it. Flag 2
// is left alone, so without ca_mark_parsed a later pull_in would parse the file again.
void ca_parse_before(const char *name)
{
    ca_file *saved = current;
    current = file_by_open_name(name);
    if (parser != nullptr)
        parser(name);
    current = saved;
}

// Records a file parsed elsewhere, so that pull_in skips it and ca_resolve walks its procedures.
int ca_mark_parsed(const char *name)
{
    ca_file *f = file_by_open_name(name);
    if (f == nullptr) {
        std::printf("ca-mark-parsed: caf-get-by-name(%s) failure\n", name);
        return -1;
    }
    f->flags |= 2;
    parsed_count++;
    return 0;
}

// Expects the notes of main to exist already, since the file of main is not pulled in here. On
// success the bundle is released at the end, so later notes are ignored.
int ca_resolve()
{
    ca_file *main_file = nullptr;
    ca_proc *main_proc = nullptr;
    for (ca_file *f : files)
        for (ca_proc *p : f->procs)
            if (main_proc == nullptr && p->name == "main") {
                main_proc = p;
                main_file = f;
            }
    if (main_proc == nullptr) {
        std::puts("ca-resolve: procedure \"main\" not found");
        return -1;
    }
    for (ca_file *f : files) {
        const std::string &n = f->open_name;
        // The first file in the list whose name ends in these nine characters is parsed whether or
        // not a note asks for it.
        if (n.size() >= 9 && n.compare(n.size() - 9, 9, "posix.qnt") == 0) {
            pull_in(f);
            break;
        }
    }
    for (const ca_bundle &b : bundles)
        if (b.name == "gui") {
            // A bundle named "gui" turns inlining off and brings in a fixed set of procedures that
            // need no note.
            enable_inline = 0;
            for (const char *n : {"gui__Clipboardinitialize", "lang__Classinitialize", "lang__Methodinitialize",
                                  "util__Eventinitialize", "util__StringBuffinitialize"}) {
                ca_file *f = nullptr;
                if (lookup(n, &f) != nullptr)
                    pull_in(f);
            }
            for (ca_file *f : files)
                if (!(f->flags & 1))
                    for (const ca_class &c : f->classes) {
                        ca_file *pf = nullptr;
                        // Only notes that already exist are followed here; pf itself is not pulled
                        // in.
                        if (ca_proc *p = lookup(c.name + "_component_setup", &pf))
                            walk(pf, p->notes);
                    }
            break;
        }
    walk(main_file, main_proc->notes);
    // A parsed file counts as a whole, so all its procedures are walked, not just those reached
    // from main. If file 5 pulls in file 2, this pass has already gone by file 2, and another pass
    // is needed. It ends because each file is parsed at most once and resolved notes are skipped.
    do {
        parsed_new = false;
        for (size_t i = 0; i < files.size(); i++) {
            ca_file *f = files[i];
            if (f->flags & 2)
                for (ca_proc *p : f->procs)
                    walk(f, p->notes);
        }
    } while (parsed_new);
    if (verbosity >= 2) {
        for (ca_file *f : files)
            if (f->flags & 2)
                std::printf("Parsed %s as %s\n", f->open_name.c_str(), f->tree_name.c_str());
        std::printf("used %d of %d files\n", parsed_count, static_cast<int>(files.size()));
    }
    ca_free();
    return 0;
}

// The callee is the first kid of an N_Apply and the second kid of other calls. A field gives its
// field name and an identifier its symbol's name; a callee of another form cannot be named and is
// not noted.
void ca_note_call(const char *file, tree_node *node)
{
    if (!active)
        return;
    tree_node *callee = node->type == N_Apply ? kid(node, 0) : kid(node, 1);
    const char *name;
    if (callee->type == N_Field)
        name = kid(callee, 1)->slots[0].s;
    else if (callee->type == N_Id && callee->slots[0].p != nullptr)
        name = static_cast<local_sym *>(callee->slots[0].p)->name;
    else
        return;
    // Names found in db_functions are not looked for in the library.
    if (db_lookup(name, db_functions) != nullptr)
        return;
    if (ca_proc *p = noting_proc(file))
        p->notes.push_back(ca_note{name, 0, node});
}

void ca_note_name(const char *file, const char *name)
{
    // A local variable hides a global of the same name, so it must not pull in a file.
    if (!active || procedure_list == nullptr || db_lookup(name, db_functions) != nullptr || is_local(name))
        return;
    if (ca_proc *p = noting_proc(file))
        p->notes.push_back(ca_note{name, 8, nullptr});
}

// Clearing active makes the note functions do nothing from here on. The parser stays set.
void ca_free()
{
    for (ca_file *f : files) {
        for (ca_proc *p : f->procs)
            delete p;
        delete f;
    }
    files.clear();
    bundles.clear();
    for (auto &b : buckets)
        b.clear();
    current = nullptr;
    active = false;
}

}  // namespace qc
