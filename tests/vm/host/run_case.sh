#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the test guest on one case and reports the guest's verdict as the exit code:
# 0 the case passed, 1 it failed (or the guest never gave a verdict), 77 skipped because
# the packages the guest needs are missing.
#
#   run_case.sh <out-dir> <case>[:<argument>...] <program>...
#
# With BRELMOX_VM_HOSTROOT=1 the guest also gets the host's root directory, read-only over
# virtio-9p, and runs the case chrooted into it (see guest/init), so that programs too big for
# the initramfs (Wine) run from where the host has them installed.
#
# The guest's console goes to stdout and to a log file in <out-dir>. A hard time-out kills the
# emulator, so a stuck guest can never hang the test run.
set -uo pipefail

out=$1
case_name=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/make_initramfs.sh" "$out" "$@"
rc=$?
if ((rc == 77)); then
  echo "SKIPPED: the real-kernel test '$case_name' did not run (see the reason above)."
  exit 77
fi
((rc == 0)) || { echo "building the guest failed ($rc)"; exit 1; }

cpu=max
hostroot=()
append=""
if [[ ${BRELMOX_VM_HOSTROOT:-0} == 1 ]]; then
  qemu-system-x86_64 -device help 2>/dev/null | grep -q '"virtio-9p-device"' || {
    echo "SKIPPED: this QEMU cannot share a directory over virtio-9p"
    exit 77
  }
  hostroot=(-fsdev "local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap"
    -device "virtio-9p-device,fsdev=hostroot,mount_tag=hostroot")
  append=" brelmox.hostroot"
  # With SMAP on, the guest kernel oopsed in every Wine process: QEMU 7.2's emulation trips
  # it on a return to user mode.
  cpu=max,smap=off
fi
# A case may ask for another processor model or more memory (BRELMOX_VM_CPU, BRELMOX_VM_MEMORY).
cpu=${BRELMOX_VM_CPU:-$cpu}

log=$out/$(echo "$case_name" | tr ':/' '__').log
# No KVM here: the guest runs under emulation, so the limit is generous. The guest's clock
# counts emulated instructions (one per nanosecond) and skips ahead while the guest is idle:
# on a busy host a clock that followed real time made the kernel's timer calibration fail and
# the boot stall, and a stalled emulator looked to the guest like seconds passing at once,
# which would fire the updater's watchdog. Times measured in the guest are thus those of a
# machine that runs a billion instructions a second, whatever the host's load.
timeout --kill-after=10 "${BRELMOX_VM_TIMEOUT:-300}" \
  qemu-system-x86_64 -machine microvm -accel tcg -icount shift=0,sleep=off -cpu "$cpu" -m "${BRELMOX_VM_MEMORY:-512}" -smp 1 \
  -kernel "$out/vmlinux" -initrd "$out/initramfs.gz" "${hostroot[@]}" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 brelmox.case=$case_name$append" \
  -display none -monitor none -serial stdio -no-reboot </dev/null 2>&1 | tee "$log"
qemu_rc=${PIPESTATUS[0]}
if ((qemu_rc == 124 || qemu_rc == 137)); then
  echo "the guest did not finish in time and was killed"
  exit 1
fi
grep -q "^BRELMOX-VM-RESULT: $case_name PASS" "$log"
