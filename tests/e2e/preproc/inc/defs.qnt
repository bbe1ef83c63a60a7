$define DEFVAL 7
# defs end without a newline