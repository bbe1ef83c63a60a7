/*
 * The text of an edit region: a byte buffer of lines separated by LF with
 * a caret, a selection and one level of undo, as the platform's multi-line
 * edit control keeps them.  It knows nothing of windows, so the editing
 * rules can be tested on their own; the edit region draws it and feeds it
 * keys.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WIDGETS_EDITBUF_H
#define VEQENT_RUNTIME_GRAPHICS_WIDGETS_EDITBUF_H

#include <cstddef>
#include <string>

struct editbuf {
    std::string text;
    size_t caret = 0;    /* 0 .. text.size() */
    size_t anchor = 0;   /* the selection's other end; == caret when none */
    bool modified = false;
    /* The one level of undo: the text and caret before the last change;
       undoing swaps them in, so a second undo redoes. */
    bool can_undo = false;
    std::string undo_text;
    size_t undo_caret = 0;
};

/* The selection's bounds, start <= end. */
size_t eb_sel_start(const editbuf *b);
size_t eb_sel_end(const editbuf *b);
std::string eb_selected(const editbuf *b);

/* Replace the whole text, as a program sets it: the caret goes to the
   start, the modified flag and the undo level are cleared. */
void eb_set_text(editbuf *b, const char *s, size_t n);

/* Replace the selection with n bytes (typing, paste), recording the undo
   level and setting the modified flag.  Inserting nothing over an empty
   selection changes nothing. */
void eb_replace(editbuf *b, const char *s, size_t n);
/* Backspace and Delete: the selection when there is one, else the byte
   before or after the caret. */
void eb_backspace(editbuf *b);
void eb_delete(editbuf *b);
/* Undo: false when there is nothing to undo. */
bool eb_undo(editbuf *b);

/* Select from start to end (clamped, 0-based); the caret ends at end. */
void eb_select(editbuf *b, size_t start, size_t end);

/* Caret moves; with extend the anchor stays (Shift held), else the
   selection collapses.  Up and down keep the column where the line is
   long enough. */
enum eb_move { EB_Left, EB_Right, EB_Up, EB_Down, EB_Home, EB_End, EB_DocHome, EB_DocEnd };
void eb_move_caret(editbuf *b, eb_move how, bool extend);

/* Line and column (0-based) of a position, and the position of a line and
   column (clamped to the line). */
void eb_line_col(const editbuf *b, size_t pos, size_t *line, size_t *col);
size_t eb_pos(const editbuf *b, size_t line, size_t col);
size_t eb_line_count(const editbuf *b);

#endif
