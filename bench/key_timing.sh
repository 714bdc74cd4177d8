# What the terminal benches read from script(1)'s timing log (sourced): the time from a key to
# the last output that follows it within 200 ms (the page complete), and medians of such runs.

# key_to_output TIMING first|last prints "ms bytes": from the first (or the last) key the log
# holds to the last output that follows it within 200 ms, and the bytes written after it.
key_to_output() {
  awk -v which="$2" '$1 == "H" { next }
       { t += $2 }
       $1 == "I" && (which == "last" || !k) { k = t; last = 0; n = 0; next }
       $1 == "I" { next }
       k && $1 == "O" && t - last < 0.2 { last = t; n += $3 }
       k && !last && $1 == "O" { last = t; n += $3 }
       END { if (k && last) printf "%.2f %d\n", (last - k) * 1000, n }' "$1"
}

# median FILE: the median of its "ms bytes" lines, their largest, and the median's bytes.
median() { sort -n "$1" | awk '{ v[NR] = $1; b[NR] = $2 } END { printf "%.2f ms (max %.2f, %d runs; %d bytes written after the key)", v[int((NR + 1) / 2)], v[NR], NR, b[int((NR + 1) / 2)] }'; }
