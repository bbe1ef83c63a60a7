/*
 * The edit region's text model (editbuf.h).
 */
#include <algorithm>

#include "runtime/graphics/widgets/editbuf.h"

size_t eb_sel_start(const editbuf *b)
{
    return std::min(b->caret, b->anchor);
}

size_t eb_sel_end(const editbuf *b)
{
    return std::max(b->caret, b->anchor);
}

std::string eb_selected(const editbuf *b)
{
    return b->text.substr(eb_sel_start(b), eb_sel_end(b) - eb_sel_start(b));
}

// Does not go through remember(), so undo cannot bring back the text that was here before the
// program set a new one.
void eb_set_text(editbuf *b, const char *s, size_t n)
{
    b->text.assign(s, n);
    b->caret = b->anchor = 0;
    b->modified = false;
    b->can_undo = false;
    b->undo_text.clear();
}

static void remember(editbuf *b)
{
    b->undo_text = b->text;
    b->undo_caret = b->caret;
    b->can_undo = true;
}

void eb_replace(editbuf *b, const char *s, size_t n)
{
    size_t start = eb_sel_start(b), end = eb_sel_end(b);
    // Leaving before remember() keeps a key that changes nothing from overwriting the single undo
    // level or setting the modified flag.
    if (n == 0 && start == end)
        return;
    // Has to run while text and caret still hold the old state: typing "c" at the end of "ab"
    // stores "ab" with caret 2.
    remember(b);
    b->text.replace(start, end - start, s, n);
    b->caret = b->anchor = start + n;
    b->modified = true;
}

void eb_backspace(editbuf *b)
{
    if (b->caret == b->anchor) {
        if (b->caret == 0)
            return;
        // Selecting the byte before the caret lets eb_replace remove it. The caret itself has not
        // moved yet, so undo puts it back where it was.
        b->anchor = b->caret - 1;
    }
    eb_replace(b, "", 0);
}

void eb_delete(editbuf *b)
{
    if (b->caret == b->anchor) {
        if (b->caret >= b->text.size())
            return;
        b->anchor = b->caret + 1;
    }
    eb_replace(b, "", 0);
}

bool eb_undo(editbuf *b)
{
    if (!b->can_undo)
        return false;
    std::swap(b->text, b->undo_text);
    std::swap(b->caret, b->undo_caret);
    b->caret = std::min(b->caret, b->text.size());
    // Only the caret is kept with the undo text, so a selection that the change replaced comes
    // back unselected.
    b->anchor = b->caret;
    b->modified = true;
    return true;
}

void eb_select(editbuf *b, size_t start, size_t end)
{
    b->anchor = std::min(start, b->text.size());
    b->caret = std::min(end, b->text.size());
}

size_t eb_line_count(const editbuf *b)
{
    // An empty text has one line, and "a\n" has two, the second empty.
    return size_t(std::count(b->text.begin(), b->text.end(), '\n')) + 1;
}

// In "ab\ncd" position 4 lies past the LF at 2, so the line is 1, its start 3 and the column 1.
void eb_line_col(const editbuf *b, size_t pos, size_t *line, size_t *col)
{
    pos = std::min(pos, b->text.size());
    size_t l = 0, start = 0;
    for (size_t i = 0; i < pos; i++)
        if (b->text[i] == '\n') {
            l++;
            start = i + 1;
        }
    *line = l;
    *col = pos - start;
}

size_t eb_pos(const editbuf *b, size_t line, size_t col)
{
    size_t start = 0;
    for (size_t l = 0; l < line; l++) {
        size_t nl = b->text.find('\n', start);
        if (nl == std::string::npos)
            return b->text.size();
        start = nl + 1;
    }
    size_t end = b->text.find('\n', start);
    if (end == std::string::npos)
        end = b->text.size();
    return std::min(start + col, end);
}

void eb_move_caret(editbuf *b, eb_move how, bool extend)
{
    size_t line, col, p = b->caret;
    eb_line_col(b, p, &line, &col);
    switch (how) {
    case EB_Left:
        /* Without Shift an arrow first collapses a selection to its end. */
        if (!extend && b->caret != b->anchor)
            p = eb_sel_start(b);
        else if (p > 0)
            p--;
        break;
    case EB_Right:
        if (!extend && b->caret != b->anchor)
            p = eb_sel_end(b);
        else if (p < b->text.size())
            p++;
        break;
    case EB_Up:
        p = line == 0 ? 0 : eb_pos(b, line - 1, col);
        break;
    case EB_Down:
        p = line + 1 >= eb_line_count(b) ? b->text.size() : eb_pos(b, line + 1, col);
        break;
    case EB_Home:
        p = eb_pos(b, line, 0);
        break;
    case EB_End:
        // A column past any line's end, which eb_pos clamps. Half of npos is used because npos
        // itself would wrap when added to the line's start.
        p = eb_pos(b, line, std::string::npos / 2);
        break;
    case EB_DocHome:
        p = 0;
        break;
    case EB_DocEnd:
        p = b->text.size();
        break;
    }
    b->caret = p;
    if (!extend)
        b->anchor = p;
}
