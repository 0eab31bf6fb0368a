#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A zoom film of vortalis-render in parts on a Slurm cluster:
#
#   sbatch [SBATCH OPTIONS] scripts/slurm-film.sbatch PARTS FILM OPTIONS...
#
# makes the film that `vortalis-render OPTIONS -o FILM` makes, as a job
# array of PARTS tasks, task K making part K (--part K/PARTS, beside FILM),
# and a join into FILM that starts once every task has ended well
# (--dependency=afterok). This job itself only submits those two and ends.
# FILM's directory must be one that every node sees. Each task gets this
# job's processors (--cpus-per-task), memory (--mem) and partition, and
# computes on as many threads as it has processors; a task run again, or
# after an interruption, leaves a part that is there whole as it is, so
# `sbatch` of the same command again makes only the parts that are missing.
# A pattern of stills (FILM with a frame number) needs no join.
# VORTALIS_RENDER names the program when it is not vortalis-render on the
# PATH; docs/cluster.md tells what a part costs.
#SBATCH --job-name=vortalis-film
#SBATCH --cpus-per-task=2
#SBATCH --output=vortalis-film-%j.out
set -euo pipefail
render=${VORTALIS_RENDER:-vortalis-render}

# The part files of FILM, as vortalis-render names them: .part-K-of-N
# before the extension, K with the digits of N - 1.
part_names() {
  local parts=$1 film=$2 directory="" base stem extension k digits=$((parts - 1))
  [[ $film == */* ]] && directory=${film%/*}/
  base=${film##*/}
  stem=${base%.*}
  extension=.${base##*.}
  for ((k = 0; k < parts; k++)); do
    printf '%s%s.part-%0*d-of-%d%s\n' "$directory" "$stem" "${#digits}" "$k" "$parts" \
      "$extension"
  done
}

role=submit
case ${1:-} in part | join) role=$1 && shift ;; esac
if [[ $# -lt 3 && $role != join ]] || [[ $# -lt 2 ]]; then
  echo "usage: sbatch ${0##*/} PARTS FILM VORTALIS-RENDER-OPTIONS..." >&2
  exit 2
fi
parts=$1 film=$2
shift 2

case $role in
  submit)
    # The tasks and the join get what this job got.
    given=(--cpus-per-task="${SLURM_CPUS_PER_TASK:-1}")
    [[ -n ${SLURM_MEM_PER_NODE:-} ]] && given+=(--mem="$SLURM_MEM_PER_NODE")
    [[ -n ${SLURM_JOB_PARTITION:-} ]] && given+=(--partition="$SLURM_JOB_PARTITION")
    array=$(sbatch --parsable "${given[@]}" --array="0-$((parts - 1))" --job-name=vortalis-part \
      --output=vortalis-part-%A_%a.out "$0" part "$parts" "$film" "$@")
    array=${array%%;*}
    echo "parts: job array $array"
    [[ $film == *%* ]] && exit 0
    force=()
    for option in "$@"; do [[ $option == --force ]] && force=(--force); done
    join=$(sbatch --parsable "${given[@]}" --dependency="afterok:$array" --job-name=vortalis-join \
      --output=vortalis-join-%j.out "$0" join "$parts" "$film" "${force[@]}")
    echo "join: job ${join%%;*}"
    ;;
  part)
    exec "$render" --threads "${SLURM_CPUS_PER_TASK:-1}" -q "$@" \
      --part "$SLURM_ARRAY_TASK_ID/$parts" -o "$film"
    ;;
  join)
    mapfile -t names < <(part_names "$parts" "$film")
    exec "$render" --join "${names[@]}" -q "$@" -o "$film"
    ;;
esac
