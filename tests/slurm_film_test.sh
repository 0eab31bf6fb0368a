#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A film of 4 parts made by Slurm: a one-node cluster of the test's own
# (tests/slurm_cluster.sh) runs scripts/slurm-film.sbatch as a user submits
# it, the parts as a job array and the join as a job that depends on it, and
# the film is compared frame for frame with the whole film (at --crf 0,
# where the coding loses nothing). The test ends by itself within its own
# limit, naming what it was waiting for, and stops the cluster whatever
# happens. Skipped, with its reason, where it cannot run as root.
# Usage: slurm_film_test.sh VORTALIS-RENDER FILMCOMPARE SOURCE-DIR
set -euo pipefail
render=$(realpath "$1") compare=$(realpath "$2") source=$(realpath "$3")
scratch=$(mktemp -d)
# shellcheck source=tests/slurm_cluster.sh
. "$source/tests/slurm_cluster.sh"
trap 'cluster_stop; rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM
started=0
cluster_start "$scratch/cluster" || started=$?
[ "$started" -eq 0 ] || exit "$started"

fail() {
  echo "FAIL: $*"
  squeue 2>&1 | sed 's/^/  /'
  for log in "$scratch"/films/*.out "$scratch"/cluster/log/slurm*.log; do
    [ -s "$log" ] && tail -n 5 "$log" | sed "s|^|  ${log##*/}: |"
  done
  exit 1
}

film=(--formula a --zoom-to -0.7945 0.0016 -0.00045 0.0012 --frames 24 --size 64x48 --crf 0)
mkdir "$scratch/films"
export VORTALIS_RENDER=$render
timeout 60 sbatch --quiet --chdir="$scratch/films" --cpus-per-task=1 \
  "$source/scripts/slurm-film.sbatch" 4 zoom.mp4 "${film[@]}" || fail "sbatch failed"
# The submitting job has run once it has told the join's job, and the jobs
# have all ended once the queue is empty.
await "grep -q '^join: job' '$scratch'/films/vortalis-film-*.out && [ -z \"\$(squeue -h)\" ]" 1200 ||
  fail "slurm_film HUNG: still waiting for the jobs after 120 s"
[ -s "$scratch/films/zoom.mp4" ] || fail "the join made no film"
for k in 0 1 2 3; do
  [ -s "$scratch/films/zoom.part-$k-of-4.mp4" ] || fail "no part $k"
done
for log in "$scratch"/films/vortalis-part-*.out "$scratch"/films/vortalis-join-*.out; do
  [ ! -s "$log" ] || fail "${log##*/} is not empty"
done
"$render" "${film[@]}" -q -o "$scratch/whole.mp4"
"$compare" "$scratch/films/zoom.mp4" "$scratch/whole.mp4" || fail "the joined film is not the whole film"
