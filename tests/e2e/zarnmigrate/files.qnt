# The bound tool on files: a source or an output that cannot be opened, a
# program without a layout copied byte for byte, and the layouts that cannot
# be converted, whose lines before the failure are in the output.
