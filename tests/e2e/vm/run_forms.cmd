# A bound program, an unbound icode file through its prologue, and the
# virtual machine named explicitly; a bound program passes options such as
# -V to the program.  Then the virtual machine without an icode file.
"$QENTT" -s run_forms.qnt || exit 1
./run_forms a b
./run_forms -V x
"$QENTT" -s -o run_forms.icx run_forms.qnt || exit 1
./run_forms.icx c d
"$VEQENTX" run_forms.icx e f
"$VEQENTX" -V run_forms.icx; echo "version check: $?"
"$VEQENTX"; echo "status: $?"
