/*
 * The standard dialogs, laid out with the dialog kit (wdialog.h): the
 * message box, the open and save dialogs, the colour dialog and the font
 * dialog.  Each starts from what the program gave and answers in the
 * texts the builtins return.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/builtin.h"
#include "runtime/graphics/wfont.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wdialog.h"

namespace {

// The button numbers that the handlers below compare with; a number that is neither these nor one
// a dialog gives its own items is ignored.
constexpr int Ok = 1, Cancel = 2;
constexpr int BtnW = 76;

// Line height of the "mono" face in pixels, never below 1 because row and button heights are
// computed from it; without the face it is 14.
int fh()
{
    const wface *f = wfont_face("mono");
    return f != nullptr ? std::max(wfont_height(f), 1) : 14;
}

// Text width in the same face; without it each byte counts 8 pixels, so "abc" is 24.
int tw(const std::string &s)
{
    const wface *f = wfont_face("mono");
    return f != nullptr ? wfont_textwidth(f, s.data(), s.size()) : int(s.size()) * 8;
}

int field_h()
{
    return fh() + 8;
}

// One and three quarter lines in whole pixels: a line height of 14 gives 98 / 4 = 24.
int button_h()
{
    return fh() * 7 / 4;
}

/* OK and Cancel at the bottom right. */
void ok_cancel(dialog *d, const char *ok)
{
    // The places come from d->w and d->h, so both must be final before this is called. With a
    // width of 460 the buttons start at 288 and 374, which leaves 10 pixels between them and 10 at
    // the right edge.
    int y = d->h - button_h() - 10;
    dlg_add(d, It_Button, d->w - 2 * BtnW - 20, y, BtnW, button_h(), ok, Ok);
    dlg_add(d, It_Button, d->w - BtnW - 10, y, BtnW, button_h(), "Cancel", Cancel);
}

std::vector<std::string> split_lines(const std::string &s)
{
    // There is at least one line, even for an empty text, and a newline at the end adds an empty
    // last line. "a\r\nb" gives "a" and "b".
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t nl = s.find('\n', start);
        std::string l = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
        if (nl == std::string::npos)
            return out;
        start = nl + 1;
    }
}

/* The integer of a field, clamped. */
int field_int(const std::string &s, int lo, int hi, int dflt)
{
    char *end;
    long v = std::strtol(s.c_str(), &end, 10);
    // Nothing numeric at the start gives the default, while text after the digits is ignored. The
    // clamp comes before the narrowing to int, so a huge number ends at a bound: for 0 to 255,
    // "12x" gives 12 and "300" gives 255.
    if (end == s.c_str())
        return dflt;
    return int(std::clamp(v, long(lo), long(hi)));
}

bool is_dir(const std::string &p)
{
    // stat follows symbolic links, so a link to a directory counts as a directory; a path that
    // can't be examined does not.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

std::string join(const std::string &dir, const std::string &name)
{
    // An absolute name replaces the directory altogether, which lets the user type a full path in
    // the file dialog. Otherwise one slash is put between them unless dir is empty or already ends
    // in one.
    if (!name.empty() && name[0] == '/')
        return name;
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

/* A directory's subdirectories (with "/") and then its files that match
   the pattern, each sorted. */
std::vector<std::string> listing(const std::string &dir, const std::string &pattern)
{
    std::vector<std::string> dirs, files;
    // A directory that can't be opened gives an empty list, not an error.
    if (DIR *dp = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(dp)) {
            std::string n = e->d_name;
            // Only "." is dropped: ".." stays and is listed as "../", the way up. Names with a
            // leading dot are hidden for files but shown for directories, and the pattern applies
            // to files alone.
            if (n == ".")
                continue;
            if (is_dir(join(dir, n)))
                dirs.push_back(n + "/");
            else if (n[0] != '.' && dlg_pattern_match(pattern, n))
                files.push_back(n);
        }
        closedir(dp);
    }
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    dirs.insert(dirs.end(), files.begin(), files.end());
    return dirs;
}

std::vector<std::string> font_families()
{
    // The set both sorts the families and drops repeats, as several fonts can share one family
    // name.
    std::set<std::string> names;
    FcPattern *pat = FcPatternCreate();
    FcObjectSet *os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fs = pat != nullptr && os != nullptr ? FcFontList(nullptr, pat, os) : nullptr;
    if (fs != nullptr) {
        for (int i = 0; i < fs->nfont; i++) {
            FcChar8 *fam = nullptr;
            // The string belongs to the font set, so it is copied into names before the set is
            // destroyed.
            if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) == FcResultMatch && fam != nullptr)
                names.insert(reinterpret_cast<const char *>(fam));
        }
        FcFontSetDestroy(fs);
    }
    if (os != nullptr)
        FcObjectSetDestroy(os);
    if (pat != nullptr)
        FcPatternDestroy(pat);
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

bool nativeselectdialog(struct wbinding *w, msgbox_buttons set, const std::string &message, std::string *answer)
{
    static const struct {
        msgbox_buttons set;
        std::vector<std::pair<const char *, const char *>> buttons;   /* label, answer */
    } sets[] = {
        {Btn_Ok, {{"OK", "Okay"}}},
        {Btn_OkCancel, {{"OK", "Okay"}, {"Cancel", "Cancel"}}},
        {Btn_YesNo, {{"Yes", "Yes"}, {"No", "No"}}},
        {Btn_YesNoCancel, {{"Yes", "Yes"}, {"No", "No"}, {"Cancel", "Cancel"}}},
        {Btn_RetryCancel, {{"Retry", "Retry"}, {"Cancel", "Cancel"}}},
    };
    // Stays null for a set that is not in the table, and the caller then gets false with no dialog
    // shown.
    const std::vector<std::pair<const char *, const char *>> *buttons = nullptr;
    for (const auto &s : sets)
        if (s.set == set)
            buttons = &s.buttons;
    if (buttons == nullptr)
        return false;
    std::vector<std::string> lines = split_lines(message);
    int widest = 0;
    for (const std::string &l : lines)
        widest = std::max(widest, tw(l));
    int nb = int(buttons->size());
    dialog d;
    // The widest of three needs: the text with 56 pixels to its left and 14 to its right, the
    // button row, and a minimum of 240. Three buttons need 3 * 86 + 20 = 278.
    d.w = std::max({widest + 70, nb * (BtnW + 10) + 20, 240});
    // The text area is at least 32 high, so that the symbol's box fits beside a single line.
    d.h = 20 + std::max(int(lines.size()) * fh(), 32) + 20 + button_h() + 10;
    /* The symbol as a letter in a box. */
    char sym[2] = {select_symbol(message), 0};
    dlg_add(&d, It_Swatch, 12, 16, 32, 32, "", 0);
    d.items.back().colour = sym[0] == '!' ? 0xF0C000 : sym[0] == '?' ? 0x4080E0 : 0x60A060;
    // The letter is centred in the box: at 8 by 14 pixels it lands at 24, 25.
    dlg_add(&d, It_Label, 12 + (32 - tw(sym)) / 2, 16 + (32 - fh()) / 2, 32, fh(), sym);
    for (size_t k = 0; k < lines.size(); k++)
        dlg_add(&d, It_Label, 56, 18 + int(k) * fh(), d.w - 66, fh(), lines[k]);
    // The 10 added back is the gap after the last button, which is not part of the row. Three
    // buttons in a width of 278 start at 15 and leave 15 at the right.
    int x = (d.w - nb * (BtnW + 10) + 10) / 2, y = d.h - button_h() - 10;
    /* Buttons are numbered from 10, the first the default; Cancel keeps
       its number 2, as Escape presses it. */
    for (int k = 0; k < nb; k++) {
        bool cancel = std::string((*buttons)[size_t(k)].second) == "Cancel";
        dlg_add(&d, It_Button, x + k * (BtnW + 10), y, BtnW, button_h(), (*buttons)[size_t(k)].first,
                cancel ? Cancel : 10 + k);
    }
    d.defaultid = 10;
    int chosen = -1;
    d.button = [&](dialog &, int id) {
        // Taking 10 off the number gives the index into the button table. Cancel's 2 becomes -8,
        // so it is refused here and the function returns false with *answer untouched.
        chosen = id - 10;
        return chosen >= 0 && chosen < nb;
    };
    if (!dlg_run(w, &d, " ") || chosen < 0)
        return false;
    *answer = (*buttons)[size_t(chosen)].second;
    return true;
}

bool nativefiledialog(struct wbinding *w, const std::string &title, const std::string &name,
                      const std::vector<std::string> &filter, const std::string &dir, int index, bool save,
                      std::string *answer)
{
    std::string cwd;
    if (dir.empty()) {
        char buf[4096];
        cwd = getcwd(buf, sizeof buf) != nullptr ? buf : ".";
    } else {
        cwd = dir;
    }
    /* The filter's pairs: description, pattern. */
    std::vector<std::string> descs, patterns;
    // A description left without a pattern at the end is dropped: five strings make two pairs.
    for (size_t k = 0; k + 1 < filter.size(); k += 2) {
        descs.push_back(filter[k]);
        patterns.push_back(filter[k + 1]);
    }
    if (patterns.empty()) {
        descs.push_back("All Files(*.*)");
        patterns.push_back("*.*");
    }
    // The index counts from 1, and out of range values go to the nearest pair: with two pairs, 0
    // gives the first and 9 the second. The fallback pair above keeps the upper bound from falling
    // below zero.
    int current = std::clamp(index - 1, 0, int(patterns.size()) - 1);

    dialog d;
    d.w = 460;
    int rows = 10, lh = fh() + 2;
    int y = 10;
    int where = dlg_add(&d, It_Label, 10, y, d.w - 20, fh(), "Look in: " + cwd);
    y += fh() + 6;
    int list = dlg_add(&d, It_List, 10, y, d.w - 20, rows * lh + 4, "");
    y += rows * lh + 12;
    dlg_add(&d, It_Label, 10, y + 4, 120, fh(), "File name:");
    int field = dlg_add(&d, It_Field, 130, y, d.w - 140, field_h(), name);
    y += field_h() + 8;
    dlg_add(&d, It_Label, 10, y + 2, 120, fh(), "Files of type:");
    int types = dlg_add(&d, It_List, 130, y, d.w - 140, 3 * lh + 4, "");
    y += 3 * lh + 12;
    int note = dlg_add(&d, It_Label, 10, y, d.w - 20, fh(), "");
    y += fh() + 10;
    // The height is known only once all rows are placed, and ok_cancel needs it.
    d.h = y + button_h() + 10;
    ok_cancel(&d, save ? "Save" : "Open");
    d.items[size_t(types)].lines = descs;
    d.items[size_t(types)].sel = current;
    d.focus = field;
    eb_move_caret(&d.items[size_t(field)].field, EB_End, false);

    // Reads the directory again with the current pattern. Selection and scroll position are reset
    // because they index the old lines.
    auto refill = [&]() {
        d.items[size_t(list)].lines = listing(cwd, patterns[size_t(current)]);
        d.items[size_t(list)].sel = -1;
        d.items[size_t(list)].top = 0;
        dlg_set_text(&d, where, "Look in: " + cwd);
    };
    refill();
    // Moves to another directory. realpath resolves ".." and links, so "/home/x" with "../"
    // becomes "/home"; if it fails the joined path is kept. sub may refer to a line of the list
    // that refill replaces, so it is not used after p is built.
    auto enter = [&](const std::string &sub) {
        std::string p = join(cwd, sub);
        char *real = realpath(p.c_str(), nullptr);
        cwd = real != nullptr ? real : p;
        free(real);
        dlg_set_text(&d, field, "");
        dlg_set_text(&d, note, "");
        refill();
    };
    d.changed = [&](dialog &, int i) {
        if (i == list) {
            const ditem &l = d.items[size_t(list)];
            // Only files are copied to the name field; the slash at the end marks a directory,
            // which is entered with the OK button instead.
            if (l.sel >= 0 && l.sel < int(l.lines.size()) && l.lines[size_t(l.sel)].back() != '/')
                dlg_set_text(&d, field, l.lines[size_t(l.sel)]);
        } else if (i == types) {
            current = std::clamp(d.items[size_t(types)].sel, 0, int(patterns.size()) - 1);
            refill();
        }
    };
    std::string chosen;
    // Only a path that passes every test is accepted. An empty field enters the selected
    // directory, a typed directory is entered too, and a missing file is refused with a note when
    // opening but taken when saving.
    d.button = [&](dialog &, int id) {
        if (id != Ok)
            return false;
        std::string typed = dlg_text(&d, field);
        const ditem &l = d.items[size_t(list)];
        if (typed.empty()) {
            if (l.sel >= 0 && l.sel < int(l.lines.size()) && l.lines[size_t(l.sel)].back() == '/')
                enter(l.lines[size_t(l.sel)]);
            return false;
        }
        std::string path = join(cwd, typed);
        if (is_dir(path)) {
            enter(typed);
            return false;
        }
        if (!save && !exists(path)) {
            dlg_set_text(&d, note, "The file does not exist: " + typed);
            return false;
        }
        chosen = path;
        return true;
    };
    // chosen is set only when the handler accepts, and the answer is made with the pattern
    // selected at that moment.
    if (!dlg_run(w, &d, title.c_str()))
        return false;
    *answer = file_dialog_answer(chosen, patterns[size_t(current)]);
    return true;
}

bool nativecolordialog(struct wbinding *w, long r, long g, long b, std::string *out)
{
    dialog d;
    d.w = 380;
    d.h = 150 + button_h();
    /* The custom colours: a grey ramp from white down in steps of 16. */
    for (int k = 0; k < 16; k++) {
        // Swatches are numbered from 100 in a four by four grid, the range the button handler
        // tests for.
        dlg_add(&d, It_Swatch, 10 + (k % 4) * 26, 10 + (k / 4) * 26, 22, 22, "", 100 + k);
        d.items.back().colour = 0xFFFFFF - uint32_t(k) * 0x101010;
    }
    // The components come in as 16 bits and the dialog edits the high byte: 65535 shows as 255.
    int comp[3] = {int(r >> 8) & 0xFF, int(g >> 8) & 0xFF, int(b >> 8) & 0xFF};
    static const char *names[3] = {"Red:", "Green:", "Blue:"};
    int fields[3];
    for (int k = 0; k < 3; k++) {
        dlg_add(&d, It_Label, 126, 14 + k * (field_h() + 6), 60, fh(), names[k]);
        fields[k] = dlg_add(&d, It_Field, 186, 10 + k * (field_h() + 6), 56, field_h(), std::to_string(comp[k]));
    }
    int swatch = dlg_add(&d, It_Swatch, 256, 10, 112, 3 * (field_h() + 6) - 6, "", 0);
    ok_cancel(&d, "OK");
    // Packs the three fields into one colour with red highest: 255, 128, 0 gives 0xFF8000. A field
    // without a number counts as 0.
    auto show = [&]() {
        uint32_t c = 0;
        for (int k = 0; k < 3; k++)
            c = (c << 8) | uint32_t(field_int(dlg_text(&d, fields[k]), 0, 255, 0));
        d.items[size_t(swatch)].colour = c;
    };
    show();
    d.changed = [&](dialog &, int) { show(); };
    d.button = [&](dialog &, int id) {
        if (id >= 100 && id < 116) {
            // The same grey as the swatch's own colour: number 103 gives 255 - 48 = 207, which is
            // 0xCF in each component.
            int grey = 255 - (id - 100) * 16;
            for (int k = 0; k < 3; k++)
                dlg_set_text(&d, fields[k], std::to_string(grey));
            show();
            return false;
        }
        return id == Ok;
    };
    if (!dlg_run(w, &d, "Color"))
        return false;
    char buf[64];
    int c[3];
    for (int k = 0; k < 3; k++)
        c[k] = field_int(dlg_text(&d, fields[k]), 0, 255, 0) * 256 + 255;
    snprintf(buf, sizeof buf, "%d,%d,%d", c[0], c[1], c[2]);
    *out = buf;
    return true;
}

int nativefontdialog(struct wbinding *w, std::string *font, int flags, int size, std::string *colour)
{
    // The bits of flags that preset the two check boxes.
    constexpr int Bold = 0x800, Italic = 0x20;
    dialog d;
    d.w = 470;
    int lh = fh() + 2;
    int family = dlg_add(&d, It_Field, 10, 10, 220, field_h(), *font);
    int list = dlg_add(&d, It_List, 10, 16 + field_h(), 220, 10 * lh + 4, "");
    d.items[size_t(list)].lines = font_families();
    int x = 250, y = 10;
    dlg_add(&d, It_Label, x, y + 4, 70, fh(), "Size:");
    int sizef = dlg_add(&d, It_Field, x + 80, y, 60, field_h(), std::to_string(size > 0 ? size : 14));
    y += field_h() + 8;
    int bold = dlg_add(&d, It_Check, x, y, 150, fh(), "Bold");
    d.items[size_t(bold)].on = (flags & Bold) != 0;
    y += fh() + 8;
    int italic = dlg_add(&d, It_Check, x, y, 150, fh(), "Italic");
    d.items[size_t(italic)].on = (flags & Italic) != 0;
    y += fh() + 8;
    dlg_add(&d, It_Label, x, y + 4, 70, fh(), "Colour:");
    int colourf = dlg_add(&d, It_Field, x + 80, y, 120, field_h(), "0,0,0");
    // The preview starts 10 pixels below the end of the family list.
    int py = 16 + field_h() + 10 * lh + 14;
    int preview = dlg_add(&d, It_Preview, 10, py, d.w - 20, 56, "AaBbYyZz 0123");
    d.h = py + 56 + 16 + button_h() + 10;
    ok_cancel(&d, "OK");
    d.focus = family;

    // Builds the font name used by both the preview and the answer, such as "mono,14,italic,bold".
    // The size is held to 1 to 999, and is 14 when the field has no number.
    auto font_text = [&]() {
        std::string t = dlg_text(&d, family) + "," +
                        std::to_string(field_int(dlg_text(&d, sizef), 1, 999, 14));
        if (d.items[size_t(italic)].on)
            t += ",italic";
        if (d.items[size_t(bold)].on)
            t += ",bold";
        return t;
    };
    auto colour_of = [&](int c[3]) {
        std::string s = dlg_text(&d, colourf);
        c[0] = c[1] = c[2] = 0;
        // Fewer than three numbers give black as a whole, so a half typed "10,20" does not show as
        // 10, 20, 0.
        if (sscanf(s.c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]) < 3)
            c[0] = c[1] = c[2] = 0;
        for (int k = 0; k < 3; k++)
            c[k] = std::clamp(c[k], 0, 255);
    };
    auto show = [&]() {
        int c[3];
        colour_of(c);
        d.items[size_t(preview)].face = wfont_face(font_text().c_str());
        d.items[size_t(preview)].colour = uint32_t(c[0] << 16 | c[1] << 8 | c[2]);
    };
    show();
    // A family picked in the list is copied to the field first, since show reads the field; every
    // other change just refreshes the preview.
    d.changed = [&](dialog &, int i) {
        const ditem &l = d.items[size_t(list)];
        if (i == list && l.sel >= 0 && l.sel < int(l.lines.size()))
            dlg_set_text(&d, family, l.lines[size_t(l.sel)]);
        show();
    };
    d.button = [&](dialog &, int id) { return id == Ok; };
    // Without an acceptance *font and *colour keep what the caller had in them.
    if (!dlg_run(w, &d, "Font"))
        return Failed;
    *font = font_text();
    int c[3];
    colour_of(c);
    char buf[64];
    // Written from the clamped numbers, not the typed text: "300,5,0" answers "255,5,0".
    snprintf(buf, sizeof buf, "%d,%d,%d", c[0], c[1], c[2]);
    *colour = buf;
    return Succeeded;
}
