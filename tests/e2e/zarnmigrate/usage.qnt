# The bound tool itself: the usage lines without a source file (or with more
# than one), the option parser's refusal of an unknown option, and the form
# of the executable, the console virtual machine followed by the icode.
