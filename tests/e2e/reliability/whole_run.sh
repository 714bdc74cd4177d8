# A whole session over a document: the title, the pager from the first page to the last and
# back with every moving key, ESC, the farewell. Sourced; prints the simulator script.
# usage: whole_run_script PAGES
whole_run_script() {
  printf 'frames 30\nkey Down\nms 100\n'
  i=0
  while [ "$i" -lt "$1" ]; do printf 'key PgDn\nms 30\nkey Down\nms 30\n'; i=$((i + 1)); done
  printf 'key End\nms 30\nkey PgUp\nms 30\nkey Up\nms 30\nkey Home\nms 30\n'
  printf "key 'P'\nms 30\nkey 'Q'\nms 30\nkey 'O'\nms 30\nkey 'I'\nms 30\nkey 'H'\nms 30\nkey 'G'\nms 30\n"
  printf 'key Left\nkey F1\nkey Enter\nms 30\nsnap page\nkey Esc\nframes 40\nsnap farewell\nkey Enter\n'
}
