#!/usr/bin/env bash
# Fuzz smoke test of the image readers: mutants of one small file of each
# format (a fixed seed, a bounded count) are each read by ReadImage onto a
# window of the null back end.  Every read must succeed or fail; a crash, a
# hang or a sanitizer report fails the test.  Run it in the sanitizer build.
#
#   image_fuzz.sh BINDIR SRCDIR
set -u
bin=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vqimgfuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} VEQENT_WINSYS=null
mkdir seeds mutants
python3 "$src/tests/e2e/window/imgfixtures.py" seeds seeds || exit 1
cat >mkseeds.qnt <<'END'
# The seeds our writers make, from the fixture script's PNG.
procedure main()
   w := open("seeds", "g") | stop("open failed")
   ReadImage(w, "seeds/grad.png") | stop("no seed png")
   every f := "seeds/grad.gif" | "seeds/grad.jpg" | "seeds/grad.bmp" do
      WriteImage(w, f, 0, 0, 12, 9) | stop("cannot write ", f)
   close(w)
end
END
cat >readall.qnt <<'END'
# Reads every file listed; counts what was read and what failed.
procedure main(args)
   w := open("fuzz", "g") | stop("open failed")
   nread := nfailed := 0
   f := open(args[1]) | stop("no list")
   while name := read(f) do
      (ReadImage(w, args[2] || name, 3, 3), nread +:= 1) | (nfailed +:= 1)
   write(nread + nfailed, " files")
   close(w)
end
END
"$bin/qentt" -s mkseeds.qnt && "$bin/qentt" -s readall.qnt || exit 1
timeout -k 5 120 ./mkseeds || exit 1
python3 "$src/tests/scripts/image_fuzz.py" seeds mutants "${IMAGE_FUZZ_COUNT:-200}" || exit 1
timeout -k 5 300 ./readall mutants/list mutants/ 2>err.txt
rc=$?
if [ $rc -ne 0 ] || grep -q "runtime error\|Sanitizer" err.txt; then
  echo "reading the mutants failed (status $rc)"
  head -40 err.txt
  exit 1
fi
echo "no crash"
