/*
 * The rules of controls that hold without a window: the edit region's
 * editing and undo, the message box's button sets and the file dialog's
 * extension rule and patterns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/graphics/widgets/editbuf.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wdialog.h"

namespace {

editbuf typed(const char *s)
{
    editbuf b;
    eb_replace(&b, s, std::strlen(s));
    return b;
}

TEST(EditBuf, TypingDeletingAndOneLevelOfUndo)
{
    editbuf b = typed("ab");
    eb_backspace(&b);
    eb_replace(&b, "c", 1);
    EXPECT_EQ(b.text, "ac");
    EXPECT_TRUE(b.modified);
    ASSERT_TRUE(eb_undo(&b));
    EXPECT_EQ(b.text, "a");
    /* Undo again takes the undo back, as the platform's control does. */
    ASSERT_TRUE(eb_undo(&b));
    EXPECT_EQ(b.text, "ac");
    eb_set_text(&b, "new", 3);
    EXPECT_FALSE(b.modified);
    EXPECT_FALSE(eb_undo(&b));
    EXPECT_EQ(b.caret, 0u);
}

TEST(EditBuf, SelectionsReplaceAndCaretMoves)
{
    editbuf b = typed("one\ntwo lines\nx");
    eb_select(&b, 4, 7);
    EXPECT_EQ(eb_selected(&b), "two");
    eb_replace(&b, "2", 1);
    EXPECT_EQ(b.text, "one\n2 lines\nx");
    /* Shift with arrows extends from the anchor; without Shift the
       selection collapses. */
    eb_select(&b, 0, 0);
    eb_move_caret(&b, EB_End, true);
    EXPECT_EQ(eb_selected(&b), "one");
    eb_move_caret(&b, EB_Left, false);
    EXPECT_EQ(b.caret, 0u);
    EXPECT_EQ(b.anchor, 0u);
    eb_select(&b, 7, 7);
    eb_move_caret(&b, EB_Down, false);   /* "x" is shorter: its end */
    EXPECT_EQ(b.caret, b.text.size());
    eb_move_caret(&b, EB_Up, false);
    size_t line, col;
    eb_line_col(&b, b.caret, &line, &col);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(col, 1u);
    eb_select(&b, 0, 100);   /* clamped */
    EXPECT_EQ(eb_sel_end(&b), b.text.size());
    eb_delete(&b);
    EXPECT_EQ(b.text, "");
    eb_backspace(&b);        /* nothing before the caret: no change */
    EXPECT_EQ(b.text, "");
}

TEST(MessageBox, ButtonSets)
{
    struct Case {
        std::vector<std::string> names;
        msgbox_buttons set;
    } cases[] = {
        {{}, Btn_Ok},
        {{"OK"}, Btn_Ok},
        {{"Okay", "cancel"}, Btn_OkCancel},
        {{"Yes", "No"}, Btn_YesNo},
        {{"no"}, Btn_YesNo},
        {{"Yes", "No", "Cancel"}, Btn_YesNoCancel},
        {{"Retry", "Cancel"}, Btn_RetryCancel},
        {{"Cancel"}, Btn_Ok},
        {{"Retry"}, Btn_None},
        {{"Ok", "Retry"}, Btn_None},
        {{"Ok", "Yes"}, Btn_None},
        {{"Yes", "Retry", "Cancel"}, Btn_None},
        {{"Maybe"}, Btn_None},
        {{"CANCELLATION"}, Btn_None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(select_button_set(c.names), c.set) << (c.names.empty() ? "none" : c.names[0]);
    EXPECT_EQ(select_symbol("Really?!"), '!');
    EXPECT_EQ(select_symbol("Save?"), '?');
    EXPECT_EQ(select_symbol("Done."), 'i');
}

TEST(FileDialog, ExtensionOfTheSelectedPattern)
{
    EXPECT_EQ(file_dialog_answer("/d/notes", "*.txt"), "/d/notes.txt");
    EXPECT_EQ(file_dialog_answer("/d/notes.md", "*.txt"), "/d/notes.md");
    EXPECT_EQ(file_dialog_answer("/a.b/notes", "*.txt;*.text"), "/a.b/notes.txt");
    /* A pattern without a '.' leaves the name as chosen. */
    EXPECT_EQ(file_dialog_answer("/d/notes", "*"), "/d/notes");
    EXPECT_EQ(file_dialog_answer("/d/notes", "*.*"), "/d/notes");
}

/* The directory list shows the names one of the selected patterns
   matches; "*.*" is every name, a dot or not. */
TEST(FileDialog, PatternsOfTheFilter)
{
    const struct {
        const char *patterns, *name;
        bool match;
    } cases[] = {
        {"*.txt", "notes.txt", true},     {"*.txt", "notes.TXT", false}, {"*.txt", "notes", false},
        {"*.txt;*.md", "read.md", true},  {"*.txt; *.md", "read.md", true}, {"*.*", "Makefile", true},
        {"*", "x.y", true},               {"a?c", "abc", true},          {"", "abc", false},
        {"*.txt;", "a.txt", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dlg_pattern_match(c.patterns, c.name), c.match) << c.patterns << " " << c.name;
}

} // namespace
