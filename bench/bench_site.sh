# Sourced by the benchmarks: makes sure the workspace with a site "Bench" of $rows hits over
# $days days exists (built once, kept in the build folder) and sets $q (the program) and $ws.
# Needs $dir (the build folder), $rows and $days.
cmake --build "$dir" --target report_bench quillorbit >/dev/null
gen=$(find "$dir" -name report_bench -type f -perm -u+x | head -n1)
q="$dir/bin/quillorbit"
ws=$(realpath "$dir")/bench-data/report-$rows-$days
if [ ! -f "$ws/.complete" ]; then
  echo "building a workspace with a site of $rows hits over $days days in $ws (once)..."
  rm -rf "$ws"
  "$q" --workspace "$ws" sites add Bench --http www.bench.example --ftp ftp.bench.example \
    --user bench --format common </dev/null >/dev/null
  "$gen" "$ws/Data/Bench" "$rows" "$days"
  touch "$ws/.complete"
fi
