# SPDX-License-Identifier: GPL-3.0-or-later
# A one-node Slurm cluster of a test's own, sourced by the test: munged,
# slurmctld and slurmd run as root in the foreground, children of the test,
# with their configuration, key, sockets, state, logs and spool in the
# scratch directory $cluster and ports of their own, so that they touch
# nothing of the machine's; cluster_stop ends them again.
#
#   cluster_start DIR   starts it in DIR (made empty); returns 77 with the
#                       reason on standard output when it cannot run here
#   cluster_stop        ends its daemons, and the jobs' processes with them
#
# With it up, SLURM_CONF (exported) points sbatch, squeue and the rest at it.

cluster_pids=""

# A TCP port on the loopback that nothing listens on.
free_port() {
  while :; do
    port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
    (: </dev/tcp/127.0.0.1/$port) 2>/dev/null || { echo "$port"; return; }
  done
}

# Waits up to $2 tenths of a second for command $1 to succeed.
await() {
  for _ in $(seq "$2"); do
    eval "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

cluster_start() {
  cluster=$1
  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: a Slurm cluster of the test's own runs as root, and this is $(id -un)"
    return 77
  fi
  for tool in munged slurmctld slurmd sbatch squeue scontrol; do
    command -v "$tool" >/dev/null || {
      echo "SKIP: $tool is not installed (Debian's slurm-wlm and munge)"
      return 77
    }
  done
  mkdir -p "$cluster/state" "$cluster/spool" "$cluster/log"
  chmod 0700 "$cluster"
  head -c 1024 /dev/urandom >"$cluster/munge.key"
  chmod 0400 "$cluster/munge.key"
  munged --foreground --force --key-file="$cluster/munge.key" --socket="$cluster/munge.socket" \
    --pid-file="$cluster/munged.pid" --log-file="$cluster/log/munged.log" \
    --seed-file="$cluster/munged.seed" >"$cluster/log/munged.out" 2>&1 &
  cluster_pids="$!"
  await "[ -S '$cluster/munge.socket' ]" 100 || { echo "munged did not start"; return 1; }

  host=$(hostname -s)
  cpus=$(nproc)
  memory_mb=$(($(sed -n 's/^MemTotal: *\([0-9]*\) kB/\1/p' /proc/meminfo) / 1024))
  cat >"$cluster/slurm.conf" <<CONF
ClusterName=vortalis-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/log/slurmctld.log
SlurmdLogFile=$cluster/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
DependencyParameters=kill_invalid_depend
ReturnToService=2
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory_mb State=UNKNOWN
PartitionName=films Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$cluster/slurm.conf"
  slurmctld -D -i >"$cluster/log/slurmctld.out" 2>&1 &
  cluster_pids="$cluster_pids $!"
  slurmd -D >"$cluster/log/slurmd.out" 2>&1 &
  cluster_pids="$cluster_pids $!"
  if ! await "sinfo -h -o %t | grep -qx idle" 300; then
    echo "the cluster did not come up:"
    tail -n 5 "$cluster"/log/*.log "$cluster"/log/*.out
    return 1
  fi
}

cluster_stop() {
  [ -n "$cluster_pids" ] || return 0
  # The node idle again: the jobs' step daemons have reported and ended.
  await "sinfo -h -o %t | grep -qx idle" 50 || true
  # shellcheck disable=SC2086
  kill -TERM $cluster_pids 2>/dev/null || true
  # shellcheck disable=SC2086
  await "! kill -0 $cluster_pids" 50 || kill -KILL $cluster_pids 2>/dev/null || true
  # shellcheck disable=SC2086
  wait $cluster_pids 2>/dev/null || true
  cluster_pids=""
}
