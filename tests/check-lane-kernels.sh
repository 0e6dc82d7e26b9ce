#!/bin/sh
# The lane kernels compiled for AVX2 and AVX-512, and the tests' probes compiled beside them,
# keep their code to themselves: a function one of them defines with external linkage (an
# inline library function compiled there, say) could be the copy the linker keeps for every
# caller, and would then stop a processor without those instructions. So each such object may
# define nothing global but its own table.
#   check-lane-kernels.sh OBJECT...
status=0

for object in "$@"; do
    unexpected=$(nm -C --defined-only "$object" \
        | awk '$2 ~ /^[A-Zuv]$/ && $3 !~ /^(sse2|avx2|avx512)(LaneKernels|KernelProbes)$/ && $3 != "DW.ref.__gxx_personality_v0"')

    if [ -n "$unexpected" ]; then
        echo "$object defines code or data other objects could share:"
        echo "$unexpected"
        status=1
    fi
done

[ $status -eq 0 ] && echo "every kernel object defines only its own table"
exit $status
