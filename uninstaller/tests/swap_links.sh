#!/bin/sh
# Moves links into place while a test's removal runs, on the test's request: Wine moves what a
# link leads to when a Windows program renames the link, so the test asks its shell step instead.
# A request is a file "<case>/move-request" whose lines are pairs of names in the case's folder,
# "from to"; they are moved in order, the request removed and "<case>/move-done" made. Runs until
# every case with a spare link has been served, or ten minutes have passed.
set -u
base=$1
pending=$(ls -d "$base"/*/spare 2>/dev/null | wc -l)
deadline=$(( $(date +%s) + 600 ))
while [ "$pending" -gt 0 ] && [ "$(date +%s)" -lt "$deadline" ] && [ -d "$base" ]; do
  for request in "$base"/*/move-request; do
    [ -f "$request" ] || continue
    case_dir=$(dirname "$request")
    while read -r from to; do
      [ -n "$from" ] && mv "$case_dir/$from" "$case_dir/$to"
    done < "$request"
    rm -f "$request"
    touch "$case_dir/move-done"
    pending=$((pending - 1))
  done
  sleep 0.1
done
