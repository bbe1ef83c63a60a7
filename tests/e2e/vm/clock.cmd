# Digits vary with the time of day; the shapes, the zone's name and the sign
# of its offset must not (west of Greenwich is behind UTC, so negative).
"$QENTT" -s clock.qnt || exit 1
for tz in UTC0 EST5 JST-9; do
  echo "== TZ=$tz"
  TZ=$tz ./clock | sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/HH:MM:SS/; s/^[A-Z][a-z]+day, [A-Z][a-z]+ [0-9]{1,2}, [0-9]{4}  ([0-9]|1[0-2]):[0-5][0-9] [ap]m$/DATELINE/; s|^[0-9]{4}/[0-9]{2}/[0-9]{2}$|YYYY/MM/DD|'
done
