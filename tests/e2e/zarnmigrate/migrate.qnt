# The bound tool converting a program's layout: to standard output, to a
# file named by -o (the same bytes), and in place when -o names the source,
# where a layout that cannot be converted leaves the source as it was and no
# temporary file behind.  The fixture exercises the whole conversion table
# (the module test e2e/zarnmigrate/convert shows it field by field).
